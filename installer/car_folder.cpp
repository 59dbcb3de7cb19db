#include "installer/car_folder.h"

#include "package/file_helpers.h"
#include "package/mod_state.h"

namespace {

// The work record is there, whole or cut short by a power cut.
bool WorkRecordThere(const GamePaths& paths)
{
    const std::string path = WorkRecordPathOf(paths.carFolder);
    if (!IsFile(path))
        return false;
    // One byte more than the record, so that a longer file is seen as one.
    std::string bytes(WorkRecordText().size() + 1, '\0');
    std::size_t got = 0;
    return ReadFileStart(reinterpret_cast<std::uint8_t*>(&bytes[0]), path, bytes.size(), got) ==
                   StartRead::Read &&
           IsWorkRecord(bytes.substr(0, got));
}

void ClearLeftoversOf(const std::string& path)
{
    RemoveFile(StagingPathOf(path));
    const std::string aside = AsidePathOf(path);
    if (!IsFile(aside))
        return;
    if (IsFile(path))
        RemoveFile(aside);
    else
        MoveFileTo(aside, path, false);
}

} // namespace

std::string CarFilePath(const GamePaths& paths, const char* name) { return paths.carFolder + name; }

bool InstallPending(const GamePaths& paths)
{
    for (const char* name : kAssetFiles)
        if (IsFile(BackupPathOf(CarFilePath(paths, name))))
            return true;
    return false;
}

bool IsOwnLeftover(const GamePaths& paths, const std::string& path)
{
    return IsFile(path) && WorkRecordThere(paths);
}

std::string FindPlayersFile(const GamePaths& paths)
{
    // The program writes the uninstall backup whole or not at all: a file of another length
    // under its name is no record of the program's.
    const std::string& saved = paths.uninstallBackup;
    if (modState.hasConfig && IsFile(saved) &&
        GetFileLength(saved) != static_cast<std::int64_t>(kCarConfigRecordSize))
        return saved;
    const std::string record = WorkRecordPathOf(paths.carFolder);
    if (WorkRecordThere(paths))
        return std::string();
    if (IsFile(record))
        return record;
    for (const std::string& path : OwnFilePathsOf(paths))
        if (IsFile(path))
            return path;
    return std::string();
}

std::string FindLink(const GamePaths& paths)
{
    const std::vector<std::string> inUse = PathsInUse(paths);
    // The global memory file is written in place, never moved or replaced.
    for (auto path = inUse.begin() + 1; path != inUse.end(); ++path)
        if (PathExists(*path) && IsLink(*path))
            return *path;
    return std::string();
}

bool SaveWorkRecord(const GamePaths& paths)
{
    const std::string path = WorkRecordPathOf(paths.carFolder);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const std::string text = WorkRecordText();
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = FlushStream(file);
    if (std::fclose(file) == 0 && written && flushed)
        return true;
    RemoveFile(path);
    return false;
}

void ClearLeftovers(const GamePaths& paths)
{
    if (WorkRecordThere(paths))
        ClearOwnLeftovers(paths);
}

void ClearOwnLeftovers(const GamePaths& paths)
{
    for (const char* name : kAssetFiles)
        ClearLeftoversOf(CarFilePath(paths, name));
    ClearLeftoversOf(paths.uninstallBackup);
    RemoveFile(WorkRecordPathOf(paths.carFolder));
}
