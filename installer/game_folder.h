#pragma once

#include <iterator>
#include <string>

#include "readers/global_memory_file.h"
#include "rules/install_rules.h"

// The front door of Install and Restore original: the game folder, the paths in it and the
// checks before anything changes.

// The game folder dialog of both commands: the chosen folder ending with "\", or empty.
std::string AskForGameFolder();

// The second line of a command's success box: the game folder it acted on, which Restore
// original may have taken from an earlier command without asking.
std::string ActedOnText();

// The paths of `gameFolder` for the mod's car, also kept in `modState`.
GamePaths DeriveGamePaths();

// What the checks found that the command goes on with: the global memory file, held open from
// its check on, and for Install whether each car file took writing when it was checked.
struct CheckedTargets {
    explicit CheckedTargets(const GamePaths& paths) : gameFile(paths.globalMemoryFile) {}
    GameFile gameFile;
    bool carFileWritable[std::size(kAssetFiles)] = {};
};

enum class GameCommand { Install, Restore };
// Each check tells the user why it fails.
bool CheckInstallTargets(GameCommand command, const GamePaths& paths, CheckedTargets& checked);
