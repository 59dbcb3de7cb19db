#pragma once

#include <string>
#include <vector>

#include "installer/install_rules.h"

// The files of the game's car folder that Install and Restore original work on, and the
// names that stand beside them.

std::string CarFilePath(const char* name);

// True when an install has backed up an asset file that no restore has moved back yet.
bool InstallPending();

// True when the file is there and is the program's own, left by an interrupted install.
bool IsOwnLeftover(const std::string& path);
// A file under a name of the program's own files (or of its work record) that the program did
// not make, or, when the mod has a configuration, an uninstall backup that is no whole record;
// empty when there is none.
std::string FindPlayersFile();
// The first file of the car's folder that the commands work on which is a link, or empty.
std::string FindLink();

// Writes the work record, on the disk before the install makes any file of its own.
bool SaveWorkRecord();
// Puts right what an interrupted install left, once its work record says that the files are
// its own: staged copies are removed, and a file that was set aside goes back to its name when
// nothing took its place, else it is removed; then the work record itself. Without the work
// record nothing is touched.
void ClearLeftovers();

// Every game-side path that Install and Restore original may open, write or rename.
std::vector<std::string> GamePathsInUse();
