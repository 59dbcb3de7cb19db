#pragma once

#include <string>

// MOD.INI access: the settings file (relative to the executable's folder) and the section
// that ReadProfileString reads.
extern std::string ProfilePath;
extern std::string ProfileSection;
void SetProfileFile(const std::string& relativePath);
std::string ReadProfileString(const std::string& key, const std::string& defaultValue);
