#include "installer/car_folder.h"

#include <memory>

#include "win32/file_helpers.h"

namespace {

// True when there was something to put right.
bool ClearLeftoversOf(const std::string& path, const GameFolderQuery& query)
{
    const LeftoverSteps steps = LeftoverStepsOf(path, query);
    if (steps.removeStaged)
        RemoveFile(StagingPathOf(path));
    if (steps.aside == AsideStep::Remove)
        RemoveFile(AsidePathOf(path));
    else if (steps.aside == AsideStep::PutBack)
        MoveFileTo(AsidePathOf(path), path, false);
    return steps.removeStaged || steps.aside != AsideStep::None;
}

bool ReadStart(const std::string& path, std::size_t capacity, std::string& bytes)
{
    bytes.assign(capacity, '\0');
    std::size_t got = 0;
    const bool read = ReadFileStart(reinterpret_cast<std::uint8_t*>(&bytes[0]), path, capacity,
                                    got) == StartRead::Read;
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

bool IsOwnLeftover(const GamePaths& paths, const std::string& path)
{
    return IsFile(path) && WorkRecordThere(paths, WindowsGameFolder());
}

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

void ClearLeftovers(const GamePaths& paths)
{
    if (WorkRecordThere(paths, WindowsGameFolder()))
        ClearOwnLeftovers(paths);
}

void ClearOwnLeftovers(const GamePaths& paths)
{
    bool cleared = false;
    // Each path's questions are answered before its leftovers go, and no path's leftovers are
    // another's names, so one listing serves them all.
    const GameFolderQuery query = ListedGameFolder(paths);
    for (const std::string& path : PathsWithLeftovers(paths))
        cleared = ClearLeftoversOf(path, query) || cleared;
    // The work record goes only once the files it speaks for are gone from the disk, and is
    // gone from it before the command says how it went: a record left behind would make
    // leftovers of the player's files.
    if (cleared)
        FlushFolder(paths.carFolder);
    RemoveFile(WorkRecordPathOf(paths.carFolder));
    FlushFolder(paths.carFolder);
}
