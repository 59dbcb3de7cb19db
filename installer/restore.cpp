#include "installer/restore.h"

#include <windows.h>

#include "gamedata/global_memory_file.h"
#include "installer/install.h"
#include "package/file_helpers.h"
#include "package/message_box.h"
#include "package/mod_state.h"

namespace {

// Puts the car's saved record back into the game file. A missing or short backup is reported
// and the asset files are still restored; false only when the game file takes no record.
bool RestoreCarRecord()
{
    const std::string& path = modState.uninstallBackupPath;
    if (!RequireFile(path)) {
        ShowMessage(modState.ownerWindow,
                    "Car configuration backup not found. Probably the mod was installed using "
                    "earlier version.",
                    "");
        return true;
    }
    CarConfigRecord saved = {};
    if (!ReadFileRange(RecordBytes(saved), path, kCarConfigRecordSize, 0)) {
        ShowMessage(modState.ownerWindow, "Failed to load data from file: " + path, "");
        return true;
    }
    if (!CheckCarRecord())
        return false;
    if (WriteCarRecord(saved))
        return true;
    ShowMessage(modState.ownerWindow,
                "Uninstallation failed. Cannot write car record to: " +
                        modState.globalMemoryFilePath,
                "");
    return false;
}

} // namespace

bool RestoreOriginal()
{
    if (modState.gameFolder.empty())
        modState.gameFolder = AskForGameFolder();
    DeriveGamePaths();
    if (!CheckInstallTargets())
        return false;
    if (modState.hasConfig && !RestoreCarRecord())
        return false;
    if (!RestoreBackupFile("GEOMETRY.BIN") || !RestoreBackupFile("TEXTURES.BIN"))
        return false;
    ShowMessage(modState.ownerWindow, "Mod uninstalled successfully.", "");
    return true;
}

bool RestoreBackupFile(const std::string& fileName)
{
    const std::string target = modState.carFolderPath + fileName;
    const std::string source = target + ".BAK";
    if (MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE)
        return true;
    ShowMessage(modState.ownerWindow,
                "Uninstallation failed. Cannot move filee: " + source + " to " + target, "");
    return false;
}
