#include "installer/car_folder.h"

#include "package/file_helpers.h"
#include "package/mod_state.h"

namespace {

GamePaths CarGamePaths()
{
    return {modState.globalMemoryFilePath, modState.carFolderPath, modState.uninstallBackupPath};
}

std::string WorkRecordPath() { return WorkRecordPathOf(modState.carFolderPath); }

// The work record is there, whole or cut short by a power cut.
bool WorkRecordThere()
{
    const std::string path = WorkRecordPath();
    if (!IsFile(path))
        return false;
    const std::int64_t length = GetFileLength(path);
    if (length < 0 || length > static_cast<std::int64_t>(WorkRecordText().size()))
        return false;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    return (length == 0 || ReadFileRange(reinterpret_cast<std::uint8_t*>(&bytes[0]), path,
                                         static_cast<std::uint32_t>(length), 0)) &&
           IsWorkRecord(bytes);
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

std::string CarFilePath(const char* name) { return modState.carFolderPath + name; }

bool InstallPending()
{
    for (const char* name : kAssetFiles)
        if (IsFile(BackupPathOf(CarFilePath(name))))
            return true;
    return false;
}

bool IsOwnLeftover(const std::string& path) { return IsFile(path) && WorkRecordThere(); }

std::string FindPlayersFile()
{
    // The program writes the uninstall backup whole or not at all: a file of another length
    // under its name is no record of the program's.
    const std::string& saved = modState.uninstallBackupPath;
    if (modState.hasConfig && IsFile(saved) &&
        GetFileLength(saved) != static_cast<std::int64_t>(kCarConfigRecordSize))
        return saved;
    const std::string record = WorkRecordPath();
    if (WorkRecordThere())
        return std::string();
    if (IsFile(record))
        return record;
    for (const std::string& path : OwnFilePathsOf(CarGamePaths()))
        if (IsFile(path))
            return path;
    return std::string();
}

std::string FindLink()
{
    const std::vector<std::string> paths = GamePathsInUse();
    // The global memory file is written in place, never moved or replaced.
    for (auto path = paths.begin() + 1; path != paths.end(); ++path)
        if (PathExists(*path) && IsLink(*path))
            return *path;
    return std::string();
}

bool SaveWorkRecord()
{
    const std::string path = WorkRecordPath();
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

void ClearLeftovers()
{
    if (!WorkRecordThere())
        return;
    for (const char* name : kAssetFiles)
        ClearLeftoversOf(CarFilePath(name));
    ClearLeftoversOf(modState.uninstallBackupPath);
    RemoveFile(WorkRecordPath());
}

std::vector<std::string> GamePathsInUse() { return PathsInUse(CarGamePaths()); }
