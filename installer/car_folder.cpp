#include "installer/car_folder.h"

#include <memory>

#include "win32/file_helpers.h"

namespace {

// Keeps the first leftover that a step could not put right, with the system's reason.
void KeepFailure(bool done, const std::string& leftover, FileOutcome& failure)
{
    if (!done && failure.path.empty())
        failure = {lastFileOutcome.error, leftover};
}

// True when there was something to put right.
bool ClearLeftoversOf(const std::string& path, const GameFolderQuery& query, FileOutcome& failure)
{
    const LeftoverSteps steps = LeftoverStepsOf(path, query);
    if (steps.removeStaged)
        KeepFailure(RemoveFile(StagingPathOf(path)), StagingPathOf(path), failure);
    if (steps.aside == AsideStep::Remove)
        KeepFailure(RemoveFile(AsidePathOf(path)), AsidePathOf(path), failure);
    else if (steps.aside == AsideStep::PutBack)
        KeepFailure(MoveFileTo(AsidePathOf(path), path, false), AsidePathOf(path), failure);
    return steps.removeStaged || steps.aside != AsideStep::None;
}

bool ReadStart(const std::string& path, std::size_t capacity, std::string& bytes)
{
    bytes.assign(capacity, '\0');
    std::size_t got = 0;
    const bool read = ReadFileStart(reinterpret_cast<std::uint8_t*>(&bytes[0]), path, capacity,
                                    got) == StartRead::Read;
    // Cut to what was read, since IsWorkRecord judges by length too.
    bytes.resize(got);
    return read;
}

} // namespace

const GameFolderQuery& WindowsGameFolder()
{
    static const GameFolderQuery query = {
            IsFile, [](const std::string& path) { return PathExists(path) && IsLink(path); },
            GetFileLength, ReadStart};
    return query;
}

GameFolderQuery ListedGameFolder(const GamePaths& paths)
{
    const auto listing = std::make_shared<const FolderListing>(ListFolder(paths.carFolder));
    const std::string folder = paths.carFolder;
    const auto listedAbsent = [listing, folder](const std::string& path) {
        return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
               path.find('\\', folder.size()) == std::string::npos &&
               !MayHold(*listing, path.substr(folder.size()));
    };
    GameFolderQuery query = WindowsGameFolder();
    query.isFile = [listedAbsent](const std::string& path) {
        return !listedAbsent(path) && WindowsGameFolder().isFile(path);
    };
    query.isLink = [listedAbsent](const std::string& path) {
        return !listedAbsent(path) && WindowsGameFolder().isLink(path);
    };
    return query;
}

std::string CarFilePath(const GamePaths& paths, const char* name) { return paths.carFolder + name; }

bool SaveWorkRecord(const GamePaths& paths)
{
    const std::string path = WorkRecordPathOf(paths.carFolder);
    std::FILE* file = OpenStream(path, "wb");
    if (file == nullptr)
        return false;
    const std::string text = WorkRecordText();
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = FlushStream(file);
    if (std::fclose(file) == 0 && written && flushed)
        return true;
    const FileOutcome failure = lastFileOutcome;
    RemoveFile(path);
    lastFileOutcome = failure;
    return false;
}

FileOutcome ClearLeftovers(const GamePaths& paths)
{
    if (WorkRecordThere(paths, WindowsGameFolder()))
        return ClearOwnLeftovers(paths);
    return FileOutcome();
}

FileOutcome ClearOwnLeftovers(const GamePaths& paths)
{
    FileOutcome failure;
    bool cleared = false;
    // Each path's questions are answered before its leftovers go, and no path's leftovers are
    // another's names, so one listing serves them all.
    const GameFolderQuery query = ListedGameFolder(paths);
    for (const std::string& path : PathsWithLeftovers(paths))
        cleared = ClearLeftoversOf(path, query, failure) || cleared;
    // The work record goes only once the files it speaks for are gone from the disk, and is
    // gone from it before the command says how it went: a record left behind after them would
    // make leftovers of the player's files.
    if (cleared)
        FlushFolder(paths.carFolder);
    // A leftover that stayed keeps the record, which lets the next command clear it.
    if (!failure.path.empty())
        return failure;
    const std::string record = WorkRecordPathOf(paths.carFolder);
    KeepFailure(RemoveFile(record), record, failure);
    FlushFolder(paths.carFolder);
    return failure;
}

std::string WithLeftover(const std::string& text, const FileOutcome& leftover)
{
    if (leftover.path.empty())
        return text;
    return text + "\r\n" + WithReason(LeftoverNotClearedText(leftover.path), leftover);
}
