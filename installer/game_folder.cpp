#include "installer/game_folder.h"

#include "installer/car_folder.h"
#include "startup/mod_package.h"
#include "win32/code_page.h"
#include "win32/executable_folder.h"
#include "win32/file_helpers.h"
#include "win32/folder_dialog.h"
#include "win32/message_box.h"
#include "win32/mod_state.h"

#include <shlobj.h>

namespace {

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
bool CheckPathLengths(const GamePaths& paths)
{
    const std::string tooLong = FindPathTooLong(PathsInUse(paths));
    if (tooLong.empty())
        return true;
    Tell(PathTooLongText(tooLong));
    return false;
}

// A box of a file that does not open: the system's reason, or, in a folder without the game's
// global memory file or its cars' folder, that the folder chosen is not the game's.
void TellCannotOpen(const GamePaths& paths, const std::string& path)
{
    const std::string text = CannotOpenText(path);
    const std::string cars = modState.gameFolder + "CARS";
    if (IsFile(paths.globalMemoryFile) && PathExists(cars) && !IsFile(cars)) {
        Tell(WithReason(text));
        return;
    }
    const char* missing =
            IsFile(paths.globalMemoryFile) ? "CARS folder" : "GLOBAL\\GLOBALMEMORYFILE.BIN";
    Tell(text + "\r\n" + modState.gameFolder +
         " does not look like the game's main folder: it has no " + missing + ".");
}

// The global memory file opens for reading; the mod's record is written through the same
// open, so a mod with a configuration asks for update.
bool RequireGameFile(const GamePaths& paths, GameFile& file)
{
    if (OpenGameFile(file, modState.hasConfig))
        return true;
    TellCannotOpen(paths, file.path);
    return false;
}

// Restore also takes a car file that an interrupted command left missing, as long as there is
// a file to put in its place. Install asks for writing first, which it needs later: a file that
// refuses it (read-only, or held by another program) is then not replaced, just as a copy onto
// it would fail.
bool RequireCarFile(const GamePaths& paths, const char* name, GameCommand command, bool& writable)
{
    const std::string path = CarFilePath(paths, name);
    if (command == GameCommand::Install) {
        writable = CanUpdateFile(path);
        if (writable)
            return true;
    } else if (!IsFile(path) &&
               (IsFile(BackupPathOf(path)) || IsOwnLeftover(paths, AsidePathOf(path)))) {
        return true;
    }
    if (CanOpenFile(path))
        return true;
    TellCannotOpen(paths, path);
    return false;
}

// Moving a link would move the file it points to, wherever that is. Install also needs the
// names of its own files, and never takes one from a file of the player's; Restore makes none
// of them and leaves such a file alone.
bool CheckCarFolderFiles(GameCommand command, const GamePaths& paths)
{
    // Most of the names asked after are not there.
    const GameFolderQuery query = ListedGameFolder(paths);
    const std::string link = FindLink(paths, query);
    if (!link.empty()) {
        Tell(LinkText(link));
        return false;
    }
    const std::string players = command == GameCommand::Install
                                        ? FindPlayersFile(paths, modState.hasConfig, query)
                                        : "";
    if (players.empty())
        return true;
    Tell(NotOwnFileText(players));
    return false;
}

} // namespace

std::string AskForGameFolder()
{
    // The dialog's box takes a typed or pasted path; the game folder exists already.
    return BrowseForGameFolder(modState.ownerWindow, "Locate Tarvex:Drovan main folder",
                               BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_NONEWFOLDERBUTTON);
}

std::string ActedOnText() { return "Game folder: " + modState.gameFolder; }

GamePaths DeriveGamePaths()
{
    // The car's name is text of the code page, the paths UTF-8.
    const GamePaths paths =
            GamePathsFor(modState.gameFolder, Utf8OfAnsi(modState.info.car_folder), '\\');
    modState.globalMemoryFilePath = paths.globalMemoryFile;
    modState.carFolderPath = paths.carFolder;
    modState.modFolder = GetModFolder();
    modState.uninstallBackupPath = paths.uninstallBackup;
    return paths;
}

bool CheckInstallTargets(GameCommand command, const GamePaths& paths, CheckedTargets& checked)
{
    if (modState.gameFolder.empty()) {
        Tell("Installation canceled.");
        return false;
    }
    if (!CheckCarFolderNamed() || !CheckPathLengths(paths) ||
        !RequireGameFile(paths, checked.gameFile))
        return false;
    for (std::size_t i = 0; i < std::size(kAssetFiles); ++i)
        if (!RequireCarFile(paths, kAssetFiles[i], command, checked.carFileWritable[i]))
            return false;
    return CheckModPackage() && CheckCarFolderFiles(command, paths);
}
