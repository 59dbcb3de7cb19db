#pragma once

#include <string>

#include "rules/install_rules.h"
#include "win32/file_helpers.h"

// The files of the game's car folder that Install and Restore original work on, and the
// names that stand beside them.

std::string CarFilePath(const GamePaths& paths, const char* name);

// The game folder as the Windows file calls see it, for the rules of install_rules.h.
const GameFolderQuery& WindowsGameFolder();
// The same, answered in part by one listing of the car folder made now: a name there that the
// listing lacks is no file and no link, without a look-up of its own. For questions after many
// names while nothing in the folder changes.
GameFolderQuery ListedGameFolder(const GamePaths& paths);

// Writes the work record, on the disk before the install makes any file of its own.
bool SaveWorkRecord(const GamePaths& paths);
// Puts right what an interrupted install left, once its work record says that the files are
// its own: staged copies are removed, and a file that was set aside goes back to its name when
// nothing took its place, else it is removed; then the work record itself. Without the work
// record nothing is touched. The first leftover that could not be put right and the system's
// reason, or no path when there was none.
FileOutcome ClearLeftovers(const GamePaths& paths);
// The same once the command has written the work record itself, which needs no second look.
FileOutcome ClearOwnLeftovers(const GamePaths& paths);
// A failure box after `leftover` stayed: a later step may have tripped on it, so the box names
// it and the reason after its own text.
std::string WithLeftover(const std::string& text, const FileOutcome& leftover);
