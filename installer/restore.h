#pragma once

#include <string>

#include "rules/install_rules.h"

// The Restore original command.
bool RestoreOriginal();

// Moves the car file's ".BAK" back over it, or tells why it cannot. The move reaches the disk
// with the next flush of the car folder.
bool RestoreBackupFile(const GamePaths& paths, const std::string& fileName);
