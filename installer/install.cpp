#include "installer/install.h"

#include <cstring>

#include "gamedata/global_memory_file.h"
#include "package/file_helpers.h"
#include "package/message_box.h"
#include "package/mod_package.h"
#include "package/mod_state.h"

namespace {

const char* const kAssetFiles[] = {"GEOMETRY.BIN", "TEXTURES.BIN"};

bool AssetBackupsExist()
{
    for (const char* name : kAssetFiles)
        if (!CanOpenFile(modState.carFolderPath + name + ".BAK"))
            return false;
    return true;
}

// An existing backup is kept: it holds the car's file from before the first install. Without
// one the car's file must not be replaced.
bool BackUpAssetFile(const std::string& name)
{
    const std::string source = modState.carFolderPath + name;
    const std::string target = source + ".BAK";
    CopyFileTo(source, target, false);
    if (CanOpenFile(target))
        return true;
    ShowMessage(modState.ownerWindow,
                "Installation failed. Cannot back up: " + source + " to: " + target, "");
    return false;
}

// Saves the car's record as it is now, unless an install that was never restored has already
// saved the record from before it: the game file now holds that install's record, not the
// car's own.
bool SaveUninstallBackup(bool installedBefore)
{
    const std::string& path = modState.uninstallBackupPath;
    if (installedBefore &&
        GetFileLength(path) == static_cast<std::int32_t>(kCarConfigRecordSize))
        return true;
    CarConfigRecord current = {};
    if (!ReadCarRecord(current))
        return false;
    std::memcpy(current.extraSwitch, modState.carConfig.extraSwitch, sizeof current.extraSwitch);
    if (SaveRecordFile(path, RecordBytes(current)))
        return true;
    ShowMessage(modState.ownerWindow, "Failed to save data to file: " + path, "");
    return false;
}

} // namespace

std::string AskForGameFolder()
{
    return BrowseForGameFolder(modState.ownerWindow, "Locate Tarvex:Drovan main folder", 0);
}

bool InstallMod()
{
    modState.gameFolder = AskForGameFolder();
    DeriveGamePaths();
    if (!CheckInstallTargets())
        return false;
    if (modState.hasConfig && !CheckCarRecord())
        return false;
    const bool installedBefore = AssetBackupsExist();
    for (const char* name : kAssetFiles)
        if (!BackUpAssetFile(name))
            return false;
    for (const char* name : kAssetFiles)
        if (!InstallModFile(modState.modFolder + name, modState.carFolderPath + name))
            return false;
    if (modState.hasConfig) {
        if (!SaveUninstallBackup(installedBefore))
            return false;
        if (!WriteCarRecord(modState.carConfig))
            return false;
    }
    ShowMessage(modState.ownerWindow, "Mod installed successfully.", "");
    return true;
}

void DeriveGamePaths()
{
    modState.globalMemoryFilePath = modState.gameFolder + "GLOBAL\\GLOBALMEMORYFILE.BIN";
    modState.carFolderPath = modState.gameFolder + "CARS\\" + modState.info.car_folder + "\\";
    modState.modFolder = GetExecutableFolder() + "MOD\\";
    modState.uninstallBackupPath = modState.carFolderPath + "CARSETUP_UNINSTALL";
}

bool CheckInstallTargets()
{
    if (modState.gameFolder.empty()) {
        ShowMessage(modState.ownerWindow, "Installation canceled.", "");
        return false;
    }
    return RequireFile(modState.globalMemoryFilePath) &&
           RequireFile(modState.carFolderPath + "GEOMETRY.BIN") &&
           RequireFile(modState.carFolderPath + "TEXTURES.BIN") && CheckModPackage();
}

bool InstallModFile(const std::string& source, const std::string& target)
{
    if (CopyFileTo(source, target, true))
        return true;
    ShowMessage(modState.ownerWindow,
                "Installation failed. Cannot copy from: " + source + " to: " + target, "");
    return false;
}
