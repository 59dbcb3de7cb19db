#pragma once

#include <string>

#include "rules/install_rules.h"

// The Restore original command.
bool RestoreOriginal();

// Moves the car file's ".BAK" back over it, or tells why it cannot.
bool RestoreBackupFile(const GamePaths& paths, const std::string& fileName);
