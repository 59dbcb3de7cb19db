#include "installer/install.h"

#include <functional>
#include <vector>

#include "installer/car_folder.h"
#include "installer/game_folder.h"
#include "installer/uninstall_backup.h"
#include "readers/global_memory_file.h"
#include "win32/file_helpers.h"
#include "win32/message_box.h"
#include "win32/mod_state.h"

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
    RecordChanges recordChanges;        // to the uninstall backup and the game
    bool savedRecordKept = false; // the uninstall backup belongs to this install once it is whole
    InstallRecordRead recorded = InstallRecordRead::None; // the install record as it stands
};

std::string CannotCopy(const GamePaths& paths, const CommandMod& mod, const char* name)
{
    return CannotCopyText(mod.folder + name, CarFilePath(paths, name));
}

// The car's record as the game holds it now, what the uninstall backup must hold and what the
// install writes, read through the game file as the checks hold it. A mod without
// configuration writes the record only over an install not yet restored that saved one.
bool PlanCarRecord(const GamePaths& paths, const CommandMod& mod, HeldGlobalMemoryFile& gameFile,
                   InstallPlan& plan)
{
    CarConfigRecord saved = {};
    const GameFolderQuery query = ListedGameFolder(paths);
    const bool pending = SavedRecordPending(paths, query) && LoadUninstallBackup(paths, saved);
    plan.recorded = ReadInstallRecord(paths, query);
    plan.savedRecordKept = pending;
    if (mod.record == nullptr) {
        if (!pending)
            return true;
        if (!CheckCarRecord(gameFile, mod.car, plan.place))
            return false;
    }
    if (!ReadCarRecord(gameFile, plan.place, plan.currentRecord, kAllRecordBlocks)) {
        CloseGlobalMemoryFile(gameFile);
        Tell(CannotReadRecordText(paths.globalMemoryFile));
        return false;
    }
    // The uninstall backup as it stands: the pending install's, or one that a finished restore
    // left.
    CarConfigRecord standing = {};
    const bool standsWhole =
            pending || (mod.record != nullptr && query.isFile(paths.uninstallBackup) &&
                        LoadUninstallBackup(paths, standing));
    plan.recordChanges =
            PlanRecordChanges(plan.currentRecord, mod.record, pending ? &saved : nullptr,
                              !standsWhole ? nullptr
                              : pending    ? &saved
                                           : &standing);
    plan.savedRecordKept = plan.savedRecordKept || mod.record != nullptr;
    return true;
}

// The one long step, made beside the car's files before any of them changes. Each copy is on
// the disk before it takes the car file's name, so that the name never holds a file whose bytes
// a power cut could take. The flush of each copy also tells its length on the disk, which must
// be the mod file's: a full disk may cut a copy short without a word. A copy may trip on a
// leftover that stayed.
bool StageModFiles(const GamePaths& paths, const CommandMod& mod, const FileOutcome& leftover)
{
    for (std::size_t i = 0; i < std::size(kAssetFiles); ++i) {
        const char* name = kAssetFiles[i];
        const std::string source = mod.folder + name;
        const std::string staged = StagingPathOf(CarFilePath(paths, name));
        std::int64_t length = -1;
        if (!CopyFileTo(source, staged, true) || !FlushFile(staged, &length) ||
            length != RecordedFileLength(source)) {
            const std::string failure = WithReason(CannotCopy(paths, mod, name));
            ClearOwnLeftovers(paths);
            Tell(WithLeftover(failure, leftover));
            return false;
        }
    }
    return true;
}

// The first install keeps the car's own file as its backup; a later one sets the earlier
// mod's file aside until this install is whole. A car file that did not take writing when it
// was checked is not replaced. The failing step's message, or empty.
std::string SetAsideAssetFile(const GamePaths& paths, const CommandMod& mod, const char* name,
                              bool writable, InstallChanges& changes)
{
    const std::string target = CarFilePath(paths, name);
    const std::string backup = BackupPathOf(target);
    const bool firstInstall = !IsFile(backup);
    if (!writable)
        return CannotCopy(paths, mod, name);
    if (firstInstall && PathExists(backup))
        return CannotBackUpText(target, backup);
    if (!IsFile(target)) {
        changes.files.push_back({target, std::string()});
        return std::string();
    }
    if (!MoveFileTo(target, firstInstall ? backup : AsidePathOf(target), false))
        return WithReason(CannotCopy(paths, mod, name));
    changes.files.push_back({target, firstInstall ? backup : AsidePathOf(target)});
    return std::string();
}

// Writes one of the program's own files whole in the car's folder through `save`, setting aside
// the one that stands under its name until the install is whole. Its name reaches the disk with
// the caller's flush of the folder.
bool ReplaceOwnFile(const GamePaths& paths, const std::string& path,
                    const std::function<bool()>& save, InstallChanges& changes)
{
    if (IsFile(path)) {
        // As for a car file: set aside on the disk before its name is taken.
        if (!MoveFileTo(path, AsidePathOf(path), false))
            return false;
        changes.files.push_back({path, AsidePathOf(path)});
        if (!FlushFolder(paths.carFolder))
            return false;
    } else {
        changes.files.push_back({path, std::string()});
    }
    return save();
}

// The install record on the disk before the first backup that it names, unless it already says
// what this install would write.
bool SaveInstallRecord(const GamePaths& paths, const InstallPlan& plan, InstallChanges& changes)
{
    const InstallRecordRead wanted = plan.savedRecordKept ? InstallRecordRead::WithSavedRecord
                                                          : InstallRecordRead::WithoutSavedRecord;
    if (plan.recorded == wanted)
        return true;
    const std::string path = InstallRecordPathOf(paths.carFolder);
    const std::string text = InstallRecordText(plan.savedRecordKept);
    return ReplaceOwnFile(
            paths, path,
            [&] {
                return SaveOwnFile(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                                   text.size());
            },
            changes);
}

// The changing steps, each recorded as it is made. The failing step's message, or empty.
std::string ApplyInstall(const GamePaths& paths, const CommandMod& mod, CheckedTargets& checked,
                         const InstallPlan& plan, InstallChanges& changes)
{
    // The saved record first: a backup of the car's files is then always beside the record
    // that belongs to the same install.
    if (plan.recordChanges.saveBackup &&
        !ReplaceOwnFile(
                paths, paths.uninstallBackup,
                [&] { return SaveUninstallBackup(paths, plan.recordChanges.backup); }, changes))
        return WithReason(CannotSaveText(paths.uninstallBackup));
    if (!SaveInstallRecord(paths, plan, changes))
        return WithReason(CannotSaveText(InstallRecordPathOf(paths.carFolder)));
    // Both under their names on the disk, by one flush, before any car file takes the name of
    // a backup.
    if (!changes.files.empty() && !FlushFolder(paths.carFolder))
        return WithReason(CannotSaveText(changes.files.back().target));
    for (std::size_t i = 0; i < std::size(kAssetFiles); ++i) {
        const std::string failure =
                SetAsideAssetFile(paths, mod, kAssetFiles[i], checked.carFileWritable[i], changes);
        if (!failure.empty())
            return failure;
    }
    // The car's files under their backup names on the disk, by one flush, before their own
    // names are taken: else a cut could leave an old name on the disk given to a staged copy,
    // and the car's file without any name.
    if (!FlushFolder(paths.carFolder))
        return WithReason(CannotCopy(paths, mod, kAssetFiles[std::size(kAssetFiles) - 1]));
    for (const char* name : kAssetFiles)
        if (!MoveFileTo(StagingPathOf(CarFilePath(paths, name)), CarFilePath(paths, name), false))
            return WithReason(CannotCopy(paths, mod, name));
    // The car's files under their new names on the disk, before the record that relies on
    // them is written or the box says that they are in place.
    if (!FlushFolder(paths.carFolder))
        return CannotCopy(paths, mod, kAssetFiles[std::size(kAssetFiles) - 1]);
    if (plan.recordChanges.blocks == 0)
        return std::string();
    changes.recordWritten = true;
    if (!WriteCarRecord(checked.gameFile, plan.place, plan.recordChanges.record,
                        plan.recordChanges.blocks))
        return CannotWriteRecordText(paths.globalMemoryFile);
    return std::string();
}

// Puts back what the install changed, newest first. Stops at the first thing that cannot be
// put back, so that what is left is an install that Restore original can undo, and returns
// its path (empty when everything is back).
std::string UndoInstall(HeldGlobalMemoryFile& gameFile, const InstallPlan& plan,
                        const InstallChanges& changes)
{
    if (changes.recordWritten &&
        !WriteCarRecord(gameFile, plan.place, plan.currentRecord, plan.recordChanges.blocks))
        return gameFile.path;
    for (auto placed = changes.files.rbegin(); placed != changes.files.rend(); ++placed) {
        const bool back = placed->displaced.empty()
                                  ? RemoveFile(placed->target)
                                  : MoveFileTo(placed->displaced, placed->target, true);
        if (!back)
            return placed->target;
    }
    return std::string();
}

} // namespace

bool InstallMod()
{
    modState.gameFolder = AskForGameFolder(modState.ownerWindow);
    const FolderPathsHeld folders;
    const CommandTarget target = CommandTargetOf(modState);
    CheckedTargets checked(target);
    if (!CheckInstallTargets(GameCommand::Install, target, checked))
        return false;
    const GamePaths& paths = target.paths;
    const CommandMod& mod = target.mod;
    InstallPlan plan;
    if (mod.record != nullptr && !CheckCarRecord(checked.gameFile, mod.car, plan.place))
        return false;
    const FileOutcome leftover = ClearLeftovers(paths);
    const bool planned = PlanCarRecord(paths, mod, checked.gameFile, plan);
    // The record is written after the long steps through an open of its own, so that a game
    // file that stopped taking writes meanwhile is left alone.
    CloseGlobalMemoryFile(checked.gameFile);
    if (!planned)
        return false;
    if (!SaveWorkRecord(paths)) {
        Tell(WithLeftover(WithReason(CannotSaveText(WorkRecordPathOf(paths.carFolder))), leftover));
        return false;
    }
    if (!StageModFiles(paths, mod, leftover))
        return false;

    InstallChanges changes;
    const std::string failure = ApplyInstall(paths, mod, checked, plan, changes);
    if (!failure.empty()) {
        const std::string stuck = UndoInstall(checked.gameFile, plan, changes);
        ClearOwnLeftovers(paths);
        Tell(WithLeftover(failure, leftover));
        if (!stuck.empty())
            Tell(CannotPutBackText(stuck));
        return false;
    }
    ClearOwnLeftovers(paths);
    Tell(InstalledText(target.gameFolder));
    return true;
}
