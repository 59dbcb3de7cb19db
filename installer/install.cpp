#include "installer/install.h"

#include <vector>

#include "gamedata/global_memory_file.h"
#include "installer/car_folder.h"
#include "installer/uninstall_backup.h"
#include "package/executable_folder.h"
#include "package/file_helpers.h"
#include "package/folder_dialog.h"
#include "package/message_box.h"
#include "package/mod_state.h"
#include "startup/mod_package.h"

namespace {

// A file that this install put in place, and where the file it displaced went (empty when the
// name was free).
struct PlacedFile {
    std::string target;
    std::string displaced;
};

// What this install has changed so far, oldest first, so that a failure can put it back.
struct InstallChanges {
    std::vector<PlacedFile> files;
    bool recordWritten = false;
};

// The game's side of one install, gathered before anything changes.
struct InstallPlan {
    RecordPlace place;
    CarConfigRecord currentRecord = {}; // all three blocks, as the game holds them now
    bool saveBackup = false;
    CarConfigRecord backup = {};
    CarConfigRecord record = {}; // what the install writes into the game
    std::size_t blocks = 0;      // of `record`; 0: the game's record stays as it is
};

std::string ModFilePath(const char* name) { return modState.modFolder + name; }

std::string CannotCopy(const char* name)
{
    return CannotCopyText(ModFilePath(name), CarFilePath(name));
}

// A file that refuses writing (read-only, or held by another program) is not replaced, just as
// a copy onto it would fail.
bool CanWriteFile(const std::string& path) { return OpensAs(path, "r+b"); }

// The car's record as the game holds it now, what the uninstall backup must hold and what the
// install writes. A mod without configuration writes the record only over an install not yet
// restored that saved one.
bool PlanRecord(InstallPlan& plan)
{
    CarConfigRecord saved = {};
    const bool pending = InstallPending() && LoadUninstallBackup(saved);
    if (!modState.hasConfig) {
        if (!pending)
            return true;
        if (!CheckCarRecord(plan.place))
            return false;
    }
    if (!ReadCarRecord(plan.place, plan.currentRecord, kAllRecordBlocks)) {
        Tell(CannotReadRecordText(modState.globalMemoryFilePath));
        return false;
    }
    if (modState.hasConfig)
        plan.saveBackup = BackupRecordFor(plan.currentRecord, GetExtraSwitch(modState.carConfig),
                                          pending ? &saved : nullptr, plan.backup);
    const CarConfigRecord* original = !pending ? nullptr : plan.saveBackup ? &plan.backup : &saved;
    plan.blocks = RecordToInstall(modState.hasConfig ? &modState.carConfig : nullptr, original,
                                  plan.record);
    return true;
}

// The one long step, made beside the car's files before any of them changes. Each copy is on
// the disk before it takes the car file's name, so that the name never holds a file whose bytes
// a power cut could take.
bool StageModFiles()
{
    for (const char* name : kAssetFiles) {
        const std::string staged = StagingPathOf(CarFilePath(name));
        if (!CopyFileTo(ModFilePath(name), staged, true) ||
            GetFileLength(staged) != GetFileLength(ModFilePath(name)) || !FlushFile(staged)) {
            ClearLeftovers();
            Tell(CannotCopy(name));
            return false;
        }
    }
    return true;
}

// Moves what stands at `target` to `aside`, then `staged` into its place.
bool PlaceFile(const std::string& staged, const std::string& target, const std::string& aside,
               InstallChanges& changes)
{
    if (IsFile(target)) {
        if (!MoveFileTo(target, aside, false))
            return false;
        changes.files.push_back({target, aside});
    } else {
        changes.files.push_back({target, std::string()});
    }
    // The new name on the disk before the next step relies on it.
    return MoveFileTo(staged, target, false) && FlushFile(target);
}

// The first install keeps the car's own file as its backup; a later one sets the earlier
// mod's file aside until this install is whole. The failing step's message, or empty.
std::string ReplaceAssetFile(const char* name, InstallChanges& changes)
{
    const std::string target = CarFilePath(name);
    const std::string backup = BackupPathOf(target);
    const bool firstInstall = !IsFile(backup);
    if (!CanWriteFile(target))
        return CannotCopy(name);
    if (firstInstall && PathExists(backup))
        return CannotBackUpText(target, backup);
    if (!PlaceFile(StagingPathOf(target), target, firstInstall ? backup : AsidePathOf(target),
                   changes))
        return CannotCopy(name);
    return std::string();
}

bool SaveUninstallBackup(const CarConfigRecord& backup, InstallChanges& changes)
{
    const std::string& path = modState.uninstallBackupPath;
    if (IsFile(path)) {
        if (!MoveFileTo(path, AsidePathOf(path), false))
            return false;
        changes.files.push_back({path, AsidePathOf(path)});
    } else {
        changes.files.push_back({path, std::string()});
    }
    return SaveRecordFile(path, RecordBytes(backup));
}

// The changing steps, each recorded as it is made. The failing step's message, or empty.
std::string ApplyInstall(const InstallPlan& plan, InstallChanges& changes)
{
    // The saved record first: a backup of the car's files is then always beside the record
    // that belongs to the same install.
    if (plan.saveBackup && !SaveUninstallBackup(plan.backup, changes))
        return "Failed to save data to file: " + modState.uninstallBackupPath;
    for (const char* name : kAssetFiles) {
        const std::string failure = ReplaceAssetFile(name, changes);
        if (!failure.empty())
            return failure;
    }
    if (plan.blocks == 0)
        return std::string();
    changes.recordWritten = true;
    if (!WriteCarRecord(plan.place, plan.record, plan.blocks))
        return "Installation failed. Cannot write car record to: " + modState.globalMemoryFilePath;
    return std::string();
}

// Puts back what the install changed, newest first. Stops at the first thing that cannot be
// put back, so that what is left is an install that Restore original can undo, and returns
// its path (empty when everything is back).
std::string UndoInstall(const InstallPlan& plan, const InstallChanges& changes)
{
    if (changes.recordWritten && !WriteCarRecord(plan.place, plan.currentRecord, plan.blocks))
        return modState.globalMemoryFilePath;
    for (auto placed = changes.files.rbegin(); placed != changes.files.rend(); ++placed) {
        const bool back = placed->displaced.empty()
                                  ? RemoveFile(placed->target)
                                  : MoveFileTo(placed->displaced, placed->target, true);
        if (!back)
            return placed->target;
    }
    return std::string();
}

// Without a name, `car_folder` would make the CARS folder itself the car's folder.
bool CheckCarFolderNamed()
{
    if (!modState.info.car_folder.empty())
        return true;
    Tell(CarFolderEmptyText());
    return false;
}

// A path beyond the platform's limit may be accepted by one file call and refused by the
// next, leaving an install that cannot be undone.
bool CheckPathLengths()
{
    const std::string tooLong = FindPathTooLong(GamePathsInUse());
    if (tooLong.empty())
        return true;
    Tell(PathTooLongText(tooLong));
    return false;
}

// Restore also takes a car file that an interrupted command left missing, as long as there is
// a file to put in its place.
bool RequireCarFile(const char* name, GameCommand command)
{
    const std::string path = CarFilePath(name);
    if (command == GameCommand::Restore && !IsFile(path) &&
        (IsFile(BackupPathOf(path)) || IsOwnLeftover(AsidePathOf(path))))
        return true;
    return RequireFile(path);
}

// Moving a link would move the file it points to, wherever that is. Install also needs the
// names of its own files, and never takes one from a file of the player's; Restore makes none
// of them and leaves such a file alone.
bool CheckCarFolderFiles(GameCommand command)
{
    const std::string link = FindLink();
    if (!link.empty()) {
        Tell(LinkText(link));
        return false;
    }
    const std::string players = command == GameCommand::Install ? FindPlayersFile() : "";
    if (players.empty())
        return true;
    Tell(NotOwnFileText(players));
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
    if (!CheckInstallTargets(GameCommand::Install))
        return false;
    InstallPlan plan;
    if (modState.hasConfig && !CheckCarRecord(plan.place))
        return false;
    ClearLeftovers();
    if (!PlanRecord(plan))
        return false;
    if (!SaveWorkRecord()) {
        Tell("Failed to save data to file: " + WorkRecordPathOf(modState.carFolderPath));
        return false;
    }
    if (!StageModFiles())
        return false;

    InstallChanges changes;
    const std::string failure = ApplyInstall(plan, changes);
    if (!failure.empty()) {
        const std::string stuck = UndoInstall(plan, changes);
        ClearLeftovers();
        Tell(failure);
        if (!stuck.empty())
            Tell("Cannot put back file: " + stuck + "\r\nRun Restore original.");
        return false;
    }
    ClearLeftovers();
    Tell("Mod installed successfully.");
    return true;
}

void DeriveGamePaths()
{
    const GamePaths paths = GamePathsFor(modState.gameFolder, modState.info.car_folder, '\\');
    modState.globalMemoryFilePath = paths.globalMemoryFile;
    modState.carFolderPath = paths.carFolder;
    modState.modFolder = GetModFolder();
    modState.uninstallBackupPath = paths.uninstallBackup;
}

bool CheckInstallTargets(GameCommand command)
{
    if (modState.gameFolder.empty()) {
        Tell("Installation canceled.");
        return false;
    }
    if (!CheckCarFolderNamed() || !CheckPathLengths() ||
        !RequireFile(modState.globalMemoryFilePath))
        return false;
    for (const char* name : kAssetFiles)
        if (!RequireCarFile(name, command))
            return false;
    return CheckModPackage() && CheckCarFolderFiles(command);
}
