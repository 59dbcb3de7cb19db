#pragma once

#include <windows.h>

#include <iterator>
#include <string>

#include "common/car_config_record.h"
#include "readers/global_memory_file.h"
#include "rules/install_rules.h"
#include "win32/mod_state.h"

// The front door of Install and Restore original: the game folder, the paths in it and the
// checks before anything changes.

// The mod that a command works for, as start-up read it.
struct CommandMod {
    std::string folder;                      // the package folder, ending with "\"
    std::string car;                         // car_folder, text of the code page
    const CarConfigRecord* record = nullptr; // the mod's record; null without configuration
};
// The mod of `state`, which a command reads once at its start.
CommandMod CommandModOf(const ModState& state);

// The game folder dialog of both commands, owned by `owner`: the chosen folder ending with
// "\", or empty.
std::string AskForGameFolder(HWND owner);

// The paths of `gameFolder` for the mod's car.
GamePaths GamePathsOf(const std::string& gameFolder, const CommandMod& mod);

// What a command works on, read from `modState` once at its start: the game folder it was
// given (empty after a cancelled dialog), the mod, and the folder's paths for the mod's car.
struct CommandTarget {
    std::string gameFolder;
    CommandMod mod;
    GamePaths paths;
};
CommandTarget CommandTargetOf(const ModState& state);

// What the checks found that the command goes on with: the global memory file, held open from
// its check on, and for Install whether each car file took writing when it was checked.
struct CheckedTargets {
    explicit CheckedTargets(const CommandTarget& target) : gameFile(target.paths.globalMemoryFile)
    {
    }
    HeldGlobalMemoryFile gameFile;
    bool carFileWritable[std::size(kAssetFiles)] = {};
};

// The checks of FirstTargetFailure, each telling the user why it fails, a cancelled dialog first.
bool CheckInstallTargets(GameCommand command, const CommandTarget& target, CheckedTargets& checked);
