#include "installer/restore.h"

#include "gamedata/global_memory_file.h"
#include "installer/car_folder.h"
#include "installer/install.h"
#include "installer/uninstall_backup.h"
#include "package/file_helpers.h"
#include "package/message_box.h"
#include "package/mod_state.h"

namespace {

// Puts the car's saved record back into the game file, once the uninstall backup is found
// whole. A mod with a configuration reports a missing or short backup, and the asset files are
// still restored; one without configuration writes a whole saved record back too, since a mod
// with one was installed before it. Only a record that belongs to an install not yet restored
// is written: one that a finished restore left behind is older than what the game may hold
// now. False only when the game file takes no record.
bool RestoreCarRecord()
{
    const bool pending = InstallPending();
    CarConfigRecord saved = {};
    if (!modState.hasConfig && !(pending && LoadUninstallBackup(saved)))
        return true;
    const std::string& path = modState.uninstallBackupPath;
    if (!RequireFile(path)) {
        Tell("Car configuration backup not found. Probably the mod was installed using earlier "
             "version.");
        return true;
    }
    if (!ReadFileRange(RecordBytes(saved), path, kCarConfigRecordSize, 0)) {
        Tell("Failed to load data from file: " + path);
        return true;
    }
    if (!pending)
        return true;
    RecordPlace place;
    if (!CheckCarRecord(place))
        return false;
    // The saved record says which blocks it holds; the mod's own switch may differ from the
    // one of the install that saved it.
    if (WriteCarRecord(place, saved, BlocksHeldBy(saved)))
        return true;
    Tell("Uninstallation failed. Cannot write car record to: " + modState.globalMemoryFilePath);
    return false;
}

// Each backup still there goes back; one that an interrupted restore already moved back is no
// error. Only when there is none at all does the first move report it.
bool RestoreAssetFiles()
{
    bool anyBackup = false;
    for (const char* name : kAssetFiles) {
        if (!IsFile(BackupPathOf(CarFilePath(name))))
            continue;
        anyBackup = true;
        if (!RestoreBackupFile(name))
            return false;
    }
    return anyBackup || RestoreBackupFile(kAssetFiles[0]);
}

} // namespace

bool RestoreOriginal()
{
    if (modState.gameFolder.empty())
        modState.gameFolder = AskForGameFolder();
    DeriveGamePaths();
    if (!CheckInstallTargets(GameCommand::Restore))
        return false;
    ClearLeftovers();
    if (!RestoreCarRecord())
        return false;
    if (!RestoreAssetFiles())
        return false;
    Tell("Mod uninstalled successfully.");
    return true;
}

bool RestoreBackupFile(const std::string& fileName)
{
    const std::string target = modState.carFolderPath + fileName;
    const std::string source = BackupPathOf(target);
    // A move is done once it is on the disk.
    if (MoveFileTo(source, target, true) && FlushFile(target))
        return true;
    Tell("Uninstallation failed. Cannot move filee: " + source + " to " + target);
    return false;
}
