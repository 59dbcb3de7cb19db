#pragma once

#include <string>

// The Restore original command.
bool RestoreOriginal();

bool RestoreBackupFile(const std::string& fileName);
