#pragma once

#include <string>
#include <vector>

#include "installer/install_rules.h"

// The files of the game's car folder that Install and Restore original work on, and the
// names that stand beside them.

std::string CarFilePath(const char* name);

// True when an install has backed up an asset file that no restore has moved back yet.
bool InstallPending();

// Puts right what an interrupted command left: staged copies are removed, and a file that was
// set aside goes back to its name when nothing took its place, else it is removed.
void ClearLeftovers();

// Every game-side path that Install and Restore original may open, write or rename.
std::vector<std::string> GamePathsInUse();
