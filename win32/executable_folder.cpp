/*
 * Derives the program's folders from the running executable's own path, asked anew at each call.
 */
#include "win32/executable_folder.h"

#include <windows.h>

#include <vector>

#include "common/wide_text.h"

#include "package/mod_info.h"

std::string GetExecutableFolder()
{
    // Grow the buffer until the whole name fits: a folder cut short would point elsewhere.
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        // A name cut short returns the buffer's full size, so only a smaller length proves that it
        // fitted.
        const DWORD length =
                GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length < name.size() || name.size() >= 65536) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    std::string folder = Utf8Of(std::wstring(name.begin(), name.end()));
    // C:\Games\setup.exe becomes C:\Games, and the separator is put back below.
    const std::size_t slash = folder.rfind('\\');
    if (slash != std::string::npos)
        folder.resize(slash);
    return folder + "\\";
}

std::string GetModFolder() { return GetExecutableFolder() + kModFolderName + "\\"; }
