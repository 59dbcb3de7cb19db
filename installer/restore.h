#pragma once

#include <string>

// The Restore original command.
bool RestoreOriginal();

// Moves the car file's ".BAK" back over it, or tells why it cannot.
bool RestoreBackupFile(const std::string& fileName);
