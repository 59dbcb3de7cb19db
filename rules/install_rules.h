#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/car_config_record.h"

// What Install and Restore original know that needs no Windows API: the game folder's files
// they work on, the record that the uninstall backup file keeps, the order of their checks and
// their words. The mod author's tool dry-runs Install with the same rules.

// The car's asset files, replaced by the mod's files of the same names.
constexpr const char* kAssetFiles[] = {"GEOMETRY.BIN", "TEXTURES.BIN"};

// The backup that the first install makes of a car file, and that Restore moves back.
std::string BackupPathOf(const std::string& path);
// Where a file waits while another takes its name, until the command is whole.
std::string AsidePathOf(const std::string& path);

// The record that Install writes in the car's folder, flushed, before it makes any file of its
// own there, and removes once it is whole. While it is there, a file under a name that Install
// makes beside the car's files (a staged copy, a file set aside) is the program's own, left by a
// command that was cut short; without it, such a file is the player's, and the program never
// removes, moves or writes it.
std::string WorkRecordPathOf(const std::string& carFolder);
std::string WorkRecordText();

// The record that Install keeps in the car's folder from the first install until Restore
// original has put the car's files back, flushed before it makes any backup. It tells the
// program's backups from the player's: a ".BAK" that no install recorded is the player's, and
// Install never takes it for its own. It also says whether the uninstall backup was saved by the
// install that it records, and so is the record to put back.
std::string InstallRecordPathOf(const std::string& carFolder);
std::string InstallRecordText(bool savedRecord);
enum class InstallRecordRead { None, WithoutSavedRecord, WithSavedRecord, NotOwn };

// The game-side paths for a game folder (ending with `separator`) and a car.
struct GamePaths {
    std::string globalMemoryFile; // gameFolder + "GLOBAL\GLOBALMEMORYFILE.BIN"
    std::string carFolder;        // gameFolder + "CARS\" + car + "\"
    std::string uninstallBackup;  // carFolder + "CARSETUP_UNINSTALL"
};
GamePaths GamePathsFor(const std::string& gameFolder, const std::string& car, char separator);

// The first of the paths that is longer than the program's file calls accept (kLongestPath
// UTF-16 characters), or empty.
std::string FindPathTooLong(const std::vector<std::string>& paths);

// What the rules below need to know of the game folder, asked path by path: setup.exe answers
// through the Windows file calls, the mod author's tool through its own.
struct GameFolderQuery {
    std::function<bool(const std::string&)> isFile; // a regular file stands at the path
    std::function<bool(const std::string&)> isLink; // the path is a link to a file
    // The length of the file at the path; any other than a record's when it cannot be read.
    std::function<std::int64_t(const std::string&)> fileLength;
    // The file's first bytes, `capacity` at most; false when the file cannot be read.
    std::function<bool(const std::string&, std::size_t capacity, std::string& bytes)> readStart;
};

// True when an install has backed up an asset file that no restore has moved back yet.
bool InstallPending(const GamePaths& paths, const GameFolderQuery& query);
// What the install record in the car's folder says, read through `query`.
InstallRecordRead ReadInstallRecord(const GamePaths& paths, const GameFolderQuery& query);
// True when the uninstall backup belongs to an install not yet restored: the install record
// says that install saved it. Without a record (an install by an earlier version of the
// program) any backup of an asset file says so, as it always did.
bool SavedRecordPending(const GamePaths& paths, const GameFolderQuery& query);

// What the car's folder holds, told without reading the car's files whole: no car file (a
// wrong folder, say), the car's own files, or an install not yet restored of this mod (each
// car file as long as the mod's, and beginning with the same bytes) or of another. The mod's
// folder ends with the separator.
enum class CarState { Missing, Original, ThisMod, AnotherMod };
CarState CarStateOf(const GamePaths& paths, const std::string& modFolder,
                    const GameFolderQuery& query);
// The work record is there, whole or cut short by a power cut.
bool WorkRecordThere(const GamePaths& paths, const GameFolderQuery& query);
// The first file that the commands move or write which is a link, or empty. The global memory
// file is written in place, never moved or replaced.
std::string FindLink(const GamePaths& paths, const GameFolderQuery& query);
// A file under a name of the program's own files (or of its work record) that the program did
// not make, a backup of an asset file that no install recorded, or, for a mod with a
// configuration, an uninstall backup that is no whole record; empty when there is none.
std::string FindPlayersFile(const GamePaths& paths, bool hasConfig, const GameFolderQuery& query);

// The files beside which an interrupted install may have left its own: the car's asset files
// and the uninstall backup, in the order Install puts them right.
std::vector<std::string> PathsWithLeftovers(const GamePaths& paths);
// What Install does first with what an interrupted command left beside `path`, once the work
// record says that those files are its own: the staged copy is removed, and a file set aside
// goes back to its name when nothing took its place, else it is removed.
enum class AsideStep { None, Remove, PutBack };
struct LeftoverSteps {
    bool removeStaged = false;
    AsideStep aside = AsideStep::None;
};
LeftoverSteps LeftoverStepsOf(const std::string& path, const GameFolderQuery& query);

// The blocks that a saved record holds. Files written now hold all three; a file from an
// earlier version of the program, saved for a mod whose extraSwitch was -1, holds the base
// block alone and says so by that switch.
std::size_t BlocksHeldBy(const CarConfigRecord& saved);

// What an install does to the car's record, given the game's `current` record (all three
// blocks), the mod's record (`mod`, null without configuration), `pending`, the whole record
// that an install not yet restored saved (null when there is none), and `standing`, the whole
// record that the uninstall backup holds now (null when it holds none). A backup that holds
// the record to save already is kept, as the install record is.
struct RecordChanges {
    bool saveBackup = false;
    CarConfigRecord backup = {}; // what the uninstall backup must hold, when saveBackup
    CarConfigRecord record = {}; // what the install writes into the game
    std::size_t blocks = 0;      // of `record`; 0: the game's record stays as it is
};
RecordChanges PlanRecordChanges(const CarConfigRecord& current, const CarConfigRecord* mod,
                                const CarConfigRecord* pending, const CarConfigRecord* standing);

enum class GameCommand { Install, Restore };

// How each side opens what the checks below need: setup.exe holds the global memory file open
// from its check on and asks each car file for writing first; the mod author's tool only looks.
struct TargetOpens {
    std::function<bool()> globalMemoryFile;
    std::function<bool(std::size_t asset)> carFile; // the car's file of kAssetFiles[asset]
    // The package's files once more, which start-up checked: false once the first that no
    // longer opens has been told.
    std::function<bool()> modPackage;
};
// The checks that Install and Restore original make before they change anything, in their
// order, and the first that fails: the path that fails it, and the words for it (none for the
// package, whose check tells its own). Restore also takes a car file that an interrupted
// command left missing, as long as there is a file to put in its place, and looks for no file
// of the player's, since it makes none of the program's files.
enum class TargetCheck {
    None,
    CarFolderEmpty,
    PathTooLong,
    CannotOpen,
    ModPackage,
    Link,
    PlayersFile
};
struct TargetFailure {
    TargetCheck check = TargetCheck::None; // None: every check passed
    std::string path;
    std::string text;
};
TargetFailure FirstTargetFailure(GameCommand command, const std::string& car, bool hasConfig,
                                 const GamePaths& paths, const TargetOpens& opens,
                                 const GameFolderQuery& query);

// The words of Install and Restore original: for what stops them, and for how they went.
std::string CancelledText();
std::string CarFolderEmptyText();
std::string PathTooLongText(const std::string& path);
std::string CannotReadRecordText(const std::string& globalMemoryFile);
std::string CannotCopyText(const std::string& source, const std::string& target);
std::string CannotBackUpText(const std::string& target, const std::string& backup);
std::string CannotSaveText(const std::string& path);
// What Install and Restore original say of a file they must not work on; for a backup of an
// asset file, that Restore original puts back one that an earlier install made.
std::string NotOwnFileText(const std::string& path);
std::string LinkText(const std::string& path);
// What a failure box adds about a file left by an interrupted command that stayed.
std::string LeftoverNotClearedText(const std::string& path);
// A file that does not open in a folder without the game's global memory file or its cars'
// folder: the folder chosen is not the game's.
std::string NotTheGameFolderText(const std::string& path, const std::string& gameFolder,
                                 bool hasGlobalMemoryFile);
std::string CannotWriteRecordText(const std::string& globalMemoryFile);
// What is left of a failed install that could not be put back, which Restore original undoes.
std::string CannotPutBackText(const std::string& path);
// The success boxes name the game folder acted on, which Restore original may have taken from
// an earlier command without asking.
std::string InstalledText(const std::string& gameFolder);
// What Restore original adds, for a mod with a configuration, to the box of an uninstall backup
// that does not open.
std::string NoUninstallBackupText();
std::string CannotRestoreRecordText(const std::string& globalMemoryFile);
std::string CannotMoveBackText(const std::string& backup, const std::string& target);
std::string UninstalledText(const std::string& gameFolder);
