#pragma once

#include <string>
#include <vector>

// The files of the game's car folder that Install and Restore original work on, and the
// names that stand beside them.

// The car's asset files, replaced by the mod's files of the same names.
constexpr const char* kAssetFiles[] = {"GEOMETRY.BIN", "TEXTURES.BIN"};

std::string CarFilePath(const char* name);
// The backup that the first install makes of a car file, and that Restore moves back.
std::string BackupPathOf(const std::string& path);
// Where a file waits while another takes its name, until the command is whole.
std::string AsidePathOf(const std::string& path);

// True when an install has backed up an asset file that no restore has moved back yet.
bool InstallPending();

// Puts right what an interrupted command left: staged copies are removed, and a file that was
// set aside goes back to its name when nothing took its place, else it is removed.
void ClearLeftovers();

// Every game-side path that Install and Restore original may open, write or rename.
std::vector<std::string> GamePathsInUse();
