#include "installer/game_folder.h"

#include "installer/car_folder.h"
#include "startup/mod_package.h"
#include "win32/code_page.h"
#include "win32/file_helpers.h"
#include "win32/folder_dialog.h"
#include "win32/message_box.h"

#include <shlobj.h>

namespace {

// A box of a file that does not open: the system's reason, or, in a folder without the game's
// global memory file or its cars' folder, that the folder chosen is not the game's.
void TellCannotOpen(const std::string& gameFolder, const GamePaths& paths, const std::string& path)
{
    const std::string cars = gameFolder + "CARS";
    const bool hasGlobalMemoryFile = IsFile(paths.globalMemoryFile);
    if (hasGlobalMemoryFile && PathExists(cars) && !IsFile(cars)) {
        Tell(WithReason(CannotOpenText(path)));
        return;
    }
    Tell(NotTheGameFolderText(path, gameFolder, hasGlobalMemoryFile));
}

// The files as the commands open them. The global memory file opens for reading and stays
// open; the mod's record is written through the same open, so a mod with a configuration asks
// for update. Install asks each car file for writing first, which it needs later: a file that
// refuses it (read-only, or held by another program) is then not replaced, just as a copy onto
// it would fail.
TargetOpens CommandOpens(GameCommand command, const CommandMod& mod, const GamePaths& paths,
                         CheckedTargets& checked)
{
    TargetOpens opens;
    opens.globalMemoryFile = [&mod, &checked] {
        if (!OpenGlobalMemoryFile(checked.gameFile, mod.record != nullptr))
            return false;
        // The search of a large file is most of a command's time: it runs beside the checks
        // that follow.
        StartRecordSearch(checked.gameFile);
        return true;
    };
    opens.carFile = [command, &paths, &checked](std::size_t asset) {
        const std::string path = CarFilePath(paths, kAssetFiles[asset]);
        if (command == GameCommand::Install) {
            checked.carFileWritable[asset] = CanUpdateFile(path);
            if (checked.carFileWritable[asset])
                return true;
        }
        return CanOpenFile(path);
    };
    opens.modPackage = [&mod] { return CheckModPackage(mod.folder); };
    return opens;
}

} // namespace

CommandMod CommandModOf(const ModState& state)
{
    return {state.modFolder, state.info.car_folder, state.hasConfig ? &state.carConfig : nullptr};
}

std::string AskForGameFolder(HWND owner)
{
    // The dialog's box takes a typed or pasted path; the game folder exists already.
    return BrowseForGameFolder(owner, "Locate Tarvex:Drovan main folder",
                               BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_NONEWFOLDERBUTTON);
}

GamePaths GamePathsOf(const std::string& gameFolder, const CommandMod& mod)
{
    // The car's name is text of the code page, the paths UTF-8.
    return GamePathsFor(gameFolder, Utf8OfAnsi(mod.car), '\\');
}

CommandTarget CommandTargetOf(const ModState& state)
{
    const CommandMod mod = CommandModOf(state);
    return {state.gameFolder, mod, GamePathsOf(state.gameFolder, mod)};
}

bool CheckInstallTargets(GameCommand command, const CommandTarget& target, CheckedTargets& checked)
{
    const std::string& gameFolder = target.gameFolder;
    const CommandMod& mod = target.mod;
    const GamePaths& paths = target.paths;
    if (gameFolder.empty()) {
        Tell(CancelledText());
        return false;
    }
    // Most of the names that the checks ask after are not there: one listing answers them.
    const TargetFailure failure =
            FirstTargetFailure(command, mod.car, mod.record != nullptr, paths,
                               CommandOpens(command, mod, paths, checked), ListedGameFolder(paths));
    switch (failure.check) {
    case TargetCheck::None:
        return true;
    case TargetCheck::CannotOpen:
        TellCannotOpen(gameFolder, paths, failure.path);
        return false;
    case TargetCheck::ModPackage:
        return false;
    case TargetCheck::CarFolderEmpty:
    case TargetCheck::PathTooLong:
    case TargetCheck::Link:
    case TargetCheck::PlayersFile:
        Tell(failure.text);
        return false;
    }
    return false;
}
