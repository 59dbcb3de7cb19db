#include "installer/car_folder.h"

#include "win32/file_helpers.h"

namespace {

// True when there was something to put right.
bool ClearLeftoversOf(const std::string& path)
{
    const LeftoverSteps steps = LeftoverStepsOf(path, WindowsGameFolder());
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
    for (const std::string& path : PathsWithLeftovers(paths))
        cleared = ClearLeftoversOf(path) || cleared;
    // The work record goes only once the files it speaks for are gone from the disk, and is
    // gone from it before the command says how it went: a record left behind would make
    // leftovers of the player's files.
    if (cleared)
        FlushFolder(paths.carFolder);
    RemoveFile(WorkRecordPathOf(paths.carFolder));
    FlushFolder(paths.carFolder);
}
