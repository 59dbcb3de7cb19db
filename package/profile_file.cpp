/*
 * Reads settings with GetPrivateProfileStringA from the file and section held in two globals, so
 * both must be set before the first read.
 */
#include "package/profile_file.h"

#include <windows.h>

#include "package/executable_folder.h"
#include "package/mod_info.h"

std::string ProfilePath;
std::string ProfileSection;

void SetProfileFile(const std::string& relativePath)
{
    ProfilePath = GetExecutableFolder() + relativePath;
}

std::string ReadProfileString(const std::string& key, const std::string& defaultValue)
{
    // A longer value is cut to kModInfoValueSize - 1 characters.
    char value[kModInfoValueSize] = {};
    GetPrivateProfileStringA(ProfileSection.c_str(), key.c_str(), defaultValue.c_str(), value,
                             sizeof value, ProfilePath.c_str());
    return value;
}
