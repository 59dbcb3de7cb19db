#include "installer/car_folder.h"

#include "package/file_helpers.h"
#include "package/mod_state.h"

namespace {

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

std::string BackupPathOf(const std::string& path) { return path + ".BAK"; }

std::string AsidePathOf(const std::string& path) { return path + ".OLD"; }

bool InstallPending()
{
    for (const char* name : kAssetFiles)
        if (IsFile(BackupPathOf(CarFilePath(name))))
            return true;
    return false;
}

void ClearLeftovers()
{
    for (const char* name : kAssetFiles)
        ClearLeftoversOf(CarFilePath(name));
    ClearLeftoversOf(modState.uninstallBackupPath);
}

std::vector<std::string> GamePathsInUse()
{
    std::vector<std::string> paths = {modState.globalMemoryFilePath};
    const auto addWithNeighbours = [&](const std::string& path) {
        paths.insert(paths.end(), {path, StagingPathOf(path), AsidePathOf(path)});
    };
    for (const char* name : kAssetFiles) {
        addWithNeighbours(CarFilePath(name));
        paths.push_back(BackupPathOf(CarFilePath(name)));
    }
    addWithNeighbours(modState.uninstallBackupPath);
    return paths;
}
