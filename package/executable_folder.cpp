/*
 * Builds the mod-side folders from the running executable's own full path, so the current
 * directory has no say in where they point.
 */
#include "package/executable_folder.h"

#include <windows.h>

#include <vector>

#include "package/mod_info.h"

std::string GetExecutableFolder()
{
    // Grow the buffer until the whole name fits: a folder cut short would point elsewhere.
    std::vector<char> name(MAX_PATH);
    for (;;) {
        const DWORD length =
                GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
        // A length equal to the buffer's size means a cut name: 260 characters in 260 bytes leads
        // to another try with 520.
        if (length < name.size() || name.size() >= 65536) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    std::string folder(name.begin(), name.end());
    const std::size_t slash = folder.rfind('\\');
    if (slash != std::string::npos)
        folder.resize(slash);
    return folder + "\\";
}

std::string GetModFolder() { return GetExecutableFolder() + kModFolderName + "\\"; }
