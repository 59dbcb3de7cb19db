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
    return PathsInUse(
            {modState.globalMemoryFilePath, modState.carFolderPath, modState.uninstallBackupPath});
}
