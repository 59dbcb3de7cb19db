#pragma once

#include <string>

#include "installer/install_rules.h"

// The files of the game's car folder that Install and Restore original work on, and the
// names that stand beside them.

std::string CarFilePath(const GamePaths& paths, const char* name);

// True when an install has backed up an asset file that no restore has moved back yet.
bool InstallPending(const GamePaths& paths);

// True when the file is there and is the program's own, left by an interrupted install.
bool IsOwnLeftover(const GamePaths& paths, const std::string& path);
// A file under a name of the program's own files (or of its work record) that the program did
// not make, or, when the mod has a configuration, an uninstall backup that is no whole record;
// empty when there is none.
std::string FindPlayersFile(const GamePaths& paths);
// The first file of the car's folder that the commands work on which is a link, or empty.
std::string FindLink(const GamePaths& paths);

// Writes the work record, on the disk before the install makes any file of its own.
bool SaveWorkRecord(const GamePaths& paths);
// Puts right what an interrupted install left, once its work record says that the files are
// its own: staged copies are removed, and a file that was set aside goes back to its name when
// nothing took its place, else it is removed; then the work record itself. Without the work
// record nothing is touched.
void ClearLeftovers(const GamePaths& paths);
// The same once the command has written the work record itself, which needs no second look.
void ClearOwnLeftovers(const GamePaths& paths);
