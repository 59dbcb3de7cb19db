#include "installer/restore.h"

#include "common/file_access.h"
#include "installer/car_folder.h"
#include "installer/game_folder.h"
#include "installer/uninstall_backup.h"
#include "readers/global_memory_file.h"
#include "win32/file_helpers.h"
#include "win32/message_box.h"
#include "win32/mod_state.h"

namespace {

// Puts the car's saved record back into the game file, once the uninstall backup is found
// whole. A mod with a configuration reports a missing or short backup, and the asset files are
// still restored; one without configuration writes a whole saved record back too, since a mod
// with one was installed before it. Only a record that belongs to an install not yet restored
// is written: one that a finished restore left behind is older than what the game may hold
// now. False only when the game file takes no record. The backup may be a leftover that stayed
// aside.
bool RestoreCarRecord(const GamePaths& paths, const CommandMod& mod, const FileOutcome& leftover,
                      HeldGlobalMemoryFile& gameFile)
{
    const bool hasConfig = mod.record != nullptr;
    const bool pending = SavedRecordPending(paths, WindowsGameFolder());
    CarConfigRecord saved = {};
    const SavedRecordRead read =
            hasConfig || pending ? ReadUninstallBackup(paths, saved) : SavedRecordRead{};
    if (!hasConfig && !read.whole)
        return true;
    const std::string& path = paths.uninstallBackup;
    if (!read.opened) {
        // The game file is not held while the user reads a box.
        CloseGlobalMemoryFile(gameFile);
        Tell(WithLeftover(WithReason(CannotOpenText(path)), leftover));
        Tell(NoUninstallBackupText());
        return true;
    }
    if (!read.record) {
        CloseGlobalMemoryFile(gameFile);
        Tell(WithLeftover(CannotLoadText(path), leftover));
        return true;
    }
    if (!pending)
        return true;
    RecordPlace place;
    if (!CheckCarRecord(gameFile, mod.car, place))
        return false;
    // The saved record says which blocks it holds; the mod's own switch may differ from the
    // one of the install that saved it.
    const bool written = WriteCarRecord(gameFile, place, saved, BlocksHeldBy(saved));
    CloseGlobalMemoryFile(gameFile);
    if (written)
        return true;
    Tell(CannotRestoreRecordText(paths.globalMemoryFile));
    return false;
}

// Each backup still there goes back; one that an interrupted restore already moved back is no
// error. Only when there is none at all does the first move report it.
bool RestoreAssetFiles(const GamePaths& paths)
{
    const char* moved = nullptr;
    for (const char* name : kAssetFiles) {
        if (!IsFile(BackupPathOf(CarFilePath(paths, name))))
            continue;
        if (!RestoreBackupFile(paths, name))
            return false;
        moved = name;
    }
    if (moved == nullptr) {
        if (!RestoreBackupFile(paths, kAssetFiles[0]))
            return false;
        moved = kAssetFiles[0];
    }
    // The moves are done once they are on the disk, all by one flush of the folder: no move
    // relies on another. The backups' bytes are the car's own, on the disk long since, and a
    // file's flush would need its read-only mark taken off for the moment.
    if (FlushFolder(paths.carFolder))
        return true;
    const std::string target = CarFilePath(paths, moved);
    Tell(WithReason(CannotMoveBackText(BackupPathOf(target), target)));
    return false;
}

} // namespace

bool RestoreOriginal()
{
    if (modState.gameFolder.empty())
        modState.gameFolder = AskForGameFolder(modState.ownerWindow);
    const FolderPathsHeld folders;
    const CommandTarget target = CommandTargetOf(modState);
    CheckedTargets checked(target);
    if (!CheckInstallTargets(GameCommand::Restore, target, checked))
        return false;
    const GamePaths& paths = target.paths;
    const FileOutcome leftover = ClearLeftovers(paths);
    const bool recordBack = RestoreCarRecord(paths, target.mod, leftover, checked.gameFile);
    CloseGlobalMemoryFile(checked.gameFile);
    if (!recordBack)
        return false;
    if (!RestoreAssetFiles(paths))
        return false;
    // The car's files are its own again: a backup made from here on is no install's. A record
    // left behind costs nothing, since it names no backup that is there.
    if (RemoveFile(InstallRecordPathOf(paths.carFolder)))
        FlushFolder(paths.carFolder);
    Tell(UninstalledText(target.gameFolder));
    return true;
}

bool RestoreBackupFile(const GamePaths& paths, const std::string& fileName)
{
    const std::string target = paths.carFolder + fileName;
    const std::string source = BackupPathOf(target);
    if (MoveFileTo(source, target, true))
        return true;
    Tell(WithReason(CannotMoveBackText(source, target)));
    return false;
}
