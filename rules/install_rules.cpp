#include "rules/install_rules.h"

#include <cstring>
#include <iterator>

#include "common/file_access.h"
#include "common/little_endian.h"
#include "gamedata/car_record_file.h"

namespace {

// A backup holds all three blocks, so it never stores the switch -1 that would say otherwise:
// a mod's -1 is stored as 0.
void SetBackupSwitch(CarConfigRecord& backup, std::int32_t modSwitch)
{
    WriteLe32(backup.extraSwitch, static_cast<std::uint32_t>(modSwitch == -1 ? 0 : modSwitch));
}

} // namespace

std::string BackupPathOf(const std::string& path) { return path + ".BAK"; }

std::string AsidePathOf(const std::string& path) { return path + ".OLD"; }

std::string WorkRecordPathOf(const std::string& carFolder)
{
    return carFolder + "CARSETUP_INSTALLING";
}

std::string WorkRecordText()
{
    return "setup.exe is installing a mod: the .NEW and .OLD files beside this file are its "
           "own.\r\n";
}

namespace {

// True for the record's bytes, whole or as a power cut may leave them: cut short, or with
// zeros where its bytes did not reach the disk.
bool IsWorkRecord(const std::string& bytes)
{
    const std::string text = WorkRecordText();
    if (bytes.size() > text.size())
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != text[i] && bytes[i] != '\0')
            return false;
    return true;
}

} // namespace

std::string InstallRecordPathOf(const std::string& carFolder)
{
    return carFolder + "CARSETUP_INSTALLED";
}

std::string InstallRecordText(bool savedRecord)
{
    return std::string("setup.exe installed a mod over this car: GEOMETRY.BIN.BAK and "
                       "TEXTURES.BIN.BAK are its backups of the car's files") +
           (savedRecord ? ", CARSETUP_UNINSTALL its backup of the car's record.\r\n" : ".\r\n");
}

namespace {

// What the install record's bytes say.
InstallRecordRead InstallRecordOf(const std::string& bytes)
{
    // The record takes its name only once it is on the disk whole, so anything else under its
    // name is not the program's.
    if (bytes == InstallRecordText(true))
        return InstallRecordRead::WithSavedRecord;
    if (bytes == InstallRecordText(false))
        return InstallRecordRead::WithoutSavedRecord;
    return InstallRecordRead::NotOwn;
}

} // namespace

GamePaths GamePathsFor(const std::string& gameFolder, const std::string& car, char separator)
{
    GamePaths paths;
    paths.globalMemoryFile = gameFolder + "GLOBAL" + separator + "GLOBALMEMORYFILE.BIN";
    paths.carFolder = gameFolder + "CARS" + separator + car + separator;
    paths.uninstallBackup = paths.carFolder + "CARSETUP_UNINSTALL";
    return paths;
}

namespace {

// Every game-side path that Install and Restore original may open, write or rename.
std::vector<std::string> PathsInUse(const GamePaths& game)
{
    std::vector<std::string> paths = {game.globalMemoryFile};
    const auto addWithNeighbours = [&](const std::string& path) {
        paths.insert(paths.end(), {path, StagingPathOf(path), AsidePathOf(path)});
    };
    for (const char* name : kAssetFiles) {
        addWithNeighbours(game.carFolder + name);
        paths.push_back(BackupPathOf(game.carFolder + name));
    }
    addWithNeighbours(game.uninstallBackup);
    addWithNeighbours(InstallRecordPathOf(game.carFolder));
    paths.push_back(WorkRecordPathOf(game.carFolder));
    return paths;
}

// The files that Install makes beside the car's files and removes once it is whole: the staged
// copies and the files set aside.
std::vector<std::string> OwnFilePathsOf(const GamePaths& game)
{
    std::vector<std::string> paths;
    for (const char* name : kAssetFiles)
        paths.insert(paths.end(),
                     {StagingPathOf(game.carFolder + name), AsidePathOf(game.carFolder + name)});
    for (const std::string& file : {game.uninstallBackup, InstallRecordPathOf(game.carFolder)})
        paths.insert(paths.end(), {StagingPathOf(file), AsidePathOf(file)});
    return paths;
}

} // namespace

std::string FindPathTooLong(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        if (WideOf(path).size() > kLongestPath)
            return path;
    return std::string();
}

bool InstallPending(const GamePaths& paths, const GameFolderQuery& query)
{
    for (const char* name : kAssetFiles)
        if (query.isFile(BackupPathOf(paths.carFolder + name)))
            return true;
    return false;
}

InstallRecordRead ReadInstallRecord(const GamePaths& paths, const GameFolderQuery& query)
{
    const std::string path = InstallRecordPathOf(paths.carFolder);
    if (!query.isFile(path))
        return InstallRecordRead::None;
    std::string bytes;
    // One byte more than the longer text, so that a longer file is seen as one.
    if (!query.readStart(path, InstallRecordText(true).size() + 1, bytes))
        return InstallRecordRead::NotOwn;
    return InstallRecordOf(bytes);
}

bool SavedRecordPending(const GamePaths& paths, const GameFolderQuery& query)
{
    const InstallRecordRead recorded = ReadInstallRecord(paths, query);
    return (recorded == InstallRecordRead::None ||
            recorded == InstallRecordRead::WithSavedRecord) &&
           InstallPending(paths, query);
}

CarState CarStateOf(const GamePaths& paths, const std::string& modFolder,
                    const GameFolderQuery& query)
{
    for (const char* name : kAssetFiles) {
        const std::string car = paths.carFolder + name;
        if (!query.isFile(car) && !query.isFile(BackupPathOf(car)))
            return CarState::Missing;
    }
    if (!InstallPending(paths, query))
        return CarState::Original;
    // Two mods of one car with files of the same lengths differ in their first bytes, which
    // hold the models' and the pictures' headers.
    constexpr std::size_t kComparedStart = 64 * 1024;
    for (const char* name : kAssetFiles) {
        const std::string car = paths.carFolder + name;
        const std::string mod = modFolder + name;
        std::string carStart;
        std::string modStart;
        if (query.fileLength(car) != query.fileLength(mod) ||
            !query.readStart(car, kComparedStart, carStart) ||
            !query.readStart(mod, kComparedStart, modStart) || carStart != modStart)
            return CarState::AnotherMod;
    }
    return CarState::ThisMod;
}

bool WorkRecordThere(const GamePaths& paths, const GameFolderQuery& query)
{
    const std::string path = WorkRecordPathOf(paths.carFolder);
    std::string bytes;
    // One byte more than the record, so that a longer file is seen as one.
    return query.isFile(path) && query.readStart(path, WorkRecordText().size() + 1, bytes) &&
           IsWorkRecord(bytes);
}

std::string FindLink(const GamePaths& paths, const GameFolderQuery& query)
{
    const std::vector<std::string> inUse = PathsInUse(paths);
    for (auto path = inUse.begin() + 1; path != inUse.end(); ++path)
        if (query.isLink(*path))
            return *path;
    return std::string();
}

std::string FindPlayersFile(const GamePaths& paths, bool hasConfig, const GameFolderQuery& query)
{
    // The program writes the uninstall backup whole or not at all: a file of another length
    // under its name is no record of the program's.
    const std::string& saved = paths.uninstallBackup;
    if (hasConfig && query.isFile(saved) &&
        query.fileLength(saved) != static_cast<std::int64_t>(kCarConfigRecordSize))
        return saved;
    // Install keeps the backups that its record names, and replaces its record; a backup
    // without one may be the only copy of the game's file.
    const std::string installRecord = InstallRecordPathOf(paths.carFolder);
    const InstallRecordRead recorded = ReadInstallRecord(paths, query);
    if (recorded == InstallRecordRead::NotOwn)
        return installRecord;
    if (recorded == InstallRecordRead::None)
        for (const char* name : kAssetFiles)
            if (query.isFile(BackupPathOf(paths.carFolder + name)))
                return BackupPathOf(paths.carFolder + name);
    if (WorkRecordThere(paths, query))
        return std::string();
    const std::string record = WorkRecordPathOf(paths.carFolder);
    if (query.isFile(record))
        return record;
    for (const std::string& path : OwnFilePathsOf(paths))
        if (query.isFile(path))
            return path;
    return std::string();
}

std::vector<std::string> PathsWithLeftovers(const GamePaths& paths)
{
    std::vector<std::string> withLeftovers;
    for (const char* name : kAssetFiles)
        withLeftovers.push_back(paths.carFolder + name);
    withLeftovers.push_back(paths.uninstallBackup);
    withLeftovers.push_back(InstallRecordPathOf(paths.carFolder));
    return withLeftovers;
}

LeftoverSteps LeftoverStepsOf(const std::string& path, const GameFolderQuery& query)
{
    LeftoverSteps steps;
    steps.removeStaged = query.isFile(StagingPathOf(path));
    if (query.isFile(AsidePathOf(path)))
        steps.aside = query.isFile(path) ? AsideStep::Remove : AsideStep::PutBack;
    return steps;
}

std::size_t BlocksHeldBy(const CarConfigRecord& saved)
{
    return BlocksForSwitch(GetExtraSwitch(saved));
}

namespace {

// The record that the uninstall backup file must hold before an install of a mod whose
// extraSwitch is `modSwitch` writes the game's record, given the game's `current` record (all
// three blocks) and `pending`, the whole record that an install not yet restored saved (null
// when there is none). False when that saved record is already the one to keep.
bool BackupRecordFor(const CarConfigRecord& current, std::int32_t modSwitch,
                     const CarConfigRecord* pending, CarConfigRecord& backup)
{
    if (pending != nullptr) {
        // An install not yet restored saved the car's own record; the game now holds that
        // install's record instead.
        if (BlocksHeldBy(*pending) == kAllRecordBlocks)
            return false;
        // That install wrote the base block only, so the game still holds the car's own extra
        // blocks: the backup takes them before any install can overwrite them.
        backup = *pending;
        std::memcpy(backup.extraBlockA, current.extraBlockA, sizeof backup.extraBlockA);
        std::memcpy(backup.extraBlockB, current.extraBlockB, sizeof backup.extraBlockB);
        SetBackupSwitch(backup, modSwitch);
        return true;
    }
    backup = current;
    std::memset(backup.unused, 0, sizeof backup.unused);
    SetBackupSwitch(backup, modSwitch);
    return true;
}

// What an install writes into the game's record: `record` and the number of its blocks to
// write (see BlocksForSwitch), 0 for none. `mod` is the mod's record, null for a mod without
// configuration; `original` the car's record that the uninstall backup keeps for an install
// not yet restored, null when there is none. Over such an install the car becomes what the mod
// gives over the original car, not over the mod before it: a mod whose switch is -1 gives its
// base block beside the car's own extra blocks, a mod without configuration the car's record.
std::size_t RecordToInstall(const CarConfigRecord* mod, const CarConfigRecord* original,
                            CarConfigRecord& record)
{
    if (mod == nullptr) {
        if (original == nullptr)
            return 0;
        record = *original;
        return BlocksHeldBy(*original);
    }
    record = *mod;
    const std::size_t blocks = BlocksForSwitch(GetExtraSwitch(*mod));
    if (original == nullptr || blocks == kAllRecordBlocks)
        return blocks;
    std::memcpy(record.extraBlockA, original->extraBlockA, sizeof record.extraBlockA);
    std::memcpy(record.extraBlockB, original->extraBlockB, sizeof record.extraBlockB);
    return BlocksHeldBy(*original);
}

} // namespace

RecordChanges PlanRecordChanges(const CarConfigRecord& current, const CarConfigRecord* mod,
                                const CarConfigRecord* pending, const CarConfigRecord* standing)
{
    RecordChanges changes;
    if (mod != nullptr) {
        changes.saveBackup =
                BackupRecordFor(current, GetExtraSwitch(*mod), pending, changes.backup);
        // The one that the last restore put back, say.
        if (changes.saveBackup && standing != nullptr &&
            std::memcmp(RecordBytes(*standing), RecordBytes(changes.backup),
                        kCarConfigRecordSize) == 0)
            changes.saveBackup = false;
    }
    const CarConfigRecord* original = pending == nullptr   ? nullptr
                                      : changes.saveBackup ? &changes.backup
                                                           : pending;
    changes.blocks = RecordToInstall(mod, original, changes.record);
    return changes;
}

namespace {

// Restore needs no car file where a file to put in its place is there: its backup, or the file
// that an interrupted command set aside.
bool RestoreTakesMissing(const GamePaths& paths, const std::string& path,
                         const GameFolderQuery& query)
{
    return !query.isFile(path) &&
           (query.isFile(BackupPathOf(path)) ||
            (query.isFile(AsidePathOf(path)) && WorkRecordThere(paths, query)));
}

TargetFailure Failure(TargetCheck check, const std::string& path, const std::string& text)
{
    return {check, path, text};
}

} // namespace

TargetFailure FirstTargetFailure(GameCommand command, const std::string& car, bool hasConfig,
                                 const GamePaths& paths, const TargetOpens& opens,
                                 const GameFolderQuery& query)
{
    // Without a name, `car_folder` would make the CARS folder itself the car's folder.
    if (car.empty())
        return Failure(TargetCheck::CarFolderEmpty, std::string(), CarFolderEmptyText());
    // A path beyond the platform's limit may be accepted by one file call and refused by the
    // next, leaving an install that cannot be undone.
    const std::string tooLong = FindPathTooLong(PathsInUse(paths));
    if (!tooLong.empty())
        return Failure(TargetCheck::PathTooLong, tooLong, PathTooLongText(tooLong));
    if (!opens.globalMemoryFile())
        return Failure(TargetCheck::CannotOpen, paths.globalMemoryFile,
                       CannotOpenText(paths.globalMemoryFile));
    for (std::size_t i = 0; i < std::size(kAssetFiles); ++i) {
        const std::string path = paths.carFolder + kAssetFiles[i];
        if (!(command == GameCommand::Restore && RestoreTakesMissing(paths, path, query)) &&
            !opens.carFile(i))
            return Failure(TargetCheck::CannotOpen, path, CannotOpenText(path));
    }
    if (!opens.modPackage())
        return Failure(TargetCheck::ModPackage, std::string(), std::string());
    // Moving a link would move the file it points to, wherever that is. Install also needs the
    // names of its own files, and never takes one from a file of the player's.
    const std::string link = FindLink(paths, query);
    if (!link.empty())
        return Failure(TargetCheck::Link, link, LinkText(link));
    const std::string players =
            command == GameCommand::Install ? FindPlayersFile(paths, hasConfig, query) : "";
    if (!players.empty())
        return Failure(TargetCheck::PlayersFile, players, NotOwnFileText(players));
    return TargetFailure();
}

std::string CancelledText() { return "Installation canceled."; }

std::string CarFolderEmptyText() { return "Car folder in mod.ini is empty."; }

std::string PathTooLongText(const std::string& path) { return "Path is too long: " + path; }

std::string CannotReadRecordText(const std::string& globalMemoryFile)
{
    return "Installation failed. Cannot read car record from: " + globalMemoryFile;
}

std::string CannotCopyText(const std::string& source, const std::string& target)
{
    return "Installation failed. Cannot copy from: " + source + " to: " + target;
}

std::string CannotBackUpText(const std::string& target, const std::string& backup)
{
    return "Installation failed. Cannot back up: " + target + " to: " + backup;
}

std::string CannotSaveText(const std::string& path)
{
    return "Failed to save data to file: " + path;
}

std::string NotOwnFileText(const std::string& path)
{
    const std::string backupEnd = BackupPathOf(std::string());
    const bool backup =
            path.size() >= backupEnd.size() &&
            path.compare(path.size() - backupEnd.size(), backupEnd.size(), backupEnd) == 0;
    return "Installation failed. A file that this program did not make has a name it needs: " +
           path +
           (backup ? "\r\nIf an earlier install made it, run Restore original first; otherwise "
                     "move it elsewhere and try again."
                   : "\r\nMove it elsewhere and try again.");
}

std::string LinkText(const std::string& path)
{
    return "File is a link: " + path +
           "\r\nThis program does not move or write the file that a link points to.";
}

std::string LeftoverNotClearedText(const std::string& path)
{
    return "Cannot clear file left by an interrupted command: " + path;
}

std::string NotTheGameFolderText(const std::string& path, const std::string& gameFolder,
                                 bool hasGlobalMemoryFile)
{
    return CannotOpenText(path) + "\r\n" + gameFolder +
           " does not look like the game's main folder: it has no " +
           (hasGlobalMemoryFile ? "CARS folder" : "GLOBAL\\GLOBALMEMORYFILE.BIN") + ".";
}

std::string CannotWriteRecordText(const std::string& globalMemoryFile)
{
    return "Installation failed. Cannot write car record to: " + globalMemoryFile;
}

std::string CannotPutBackText(const std::string& path)
{
    return "Cannot put back file: " + path + "\r\nRun Restore original.";
}

std::string InstalledText(const std::string& gameFolder)
{
    return "Mod installed successfully.\r\nGame folder: " + gameFolder;
}

std::string NoUninstallBackupText()
{
    return "Car configuration backup not found. Probably the mod was installed using earlier "
           "version.";
}

std::string CannotRestoreRecordText(const std::string& globalMemoryFile)
{
    return "Uninstallation failed. Cannot write car record to: " + globalMemoryFile;
}

std::string CannotMoveBackText(const std::string& backup, const std::string& target)
{
    return "Uninstallation failed. Cannot move filee: " + backup + " to " + target;
}

std::string UninstalledText(const std::string& gameFolder)
{
    return "Mod uninstalled successfully.\r\nGame folder: " + gameFolder;
}
