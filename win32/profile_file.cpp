#include "win32/profile_file.h"

#include <windows.h>

#include "common/wide_text.h"
#include "package/mod_info.h"
#include "win32/code_page.h"
#include "win32/executable_folder.h"

std::string ProfilePath;
std::string ProfileSection;

void SetProfileFile(const std::string& relativePath)
{
    ProfilePath = GetExecutableFolder() + relativePath;
}

std::string ReadProfileString(const std::string& key, const std::string& defaultValue)
{
    // The file by its wide name, which any folder has; the values in the code page, as the
    // narrow call gives them (it reads through the wide one and converts the same way).
    wchar_t value[kModInfoValueSize] = {};
    GetPrivateProfileStringW(WideOf(ProfileSection).c_str(), WideOf(key).c_str(),
                             WideOf(defaultValue).c_str(), value, kModInfoValueSize,
                             FileCallPathOf(ProfilePath).c_str());
    return CodePageOfWide(CP_ACP, value);
}
