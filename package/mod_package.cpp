/*
 * Loads the mod package into `modState` and fills the summary box. The owner window and mod folder
 * are stored first, because the file check builds its paths from one and its failure box belongs
 * to the other. Then the profile path and section are set, the values read and validated, and the
 * car configuration read if there is one. The first failure ends the load with false, and what was
 * stored by then stays in `modState`.
 */
#include "package/mod_package.h"

#include <vector>

#include "catalogue/car_catalogue.h"
#include "config/config_file.h"
#include "package/file_helpers.h"
#include "package/message_box.h"
#include "package/mod_state.h"

// Shared by the profile reads: `SetProfileFile` fills the path, the section is assigned directly,
// and both must be set before `ReadProfileString` is called.
std::string ProfilePath;
std::string ProfileSection;

namespace {

// A value that becomes one part of a path the program writes to must name one file or
// folder in its place: no separators, no drive, no way up.
bool IsPlainName(const std::string& name)
{
    // An empty name passes, so a blank `settings` value is accepted.
    return name.find_first_of("\\/:") == std::string::npos && name != "." && name != "..";
}

// The three values without which the summary cannot be made, then the two that become
// parts of paths. Shows the first failure.
bool ValidateModInfo(HWND owner, const ModInfo& info)
{
    struct Check {
        bool failed;
        const char* text;
        const char* caption;
    };
    // The order of the rows decides which box appears when several checks fail. A missing key
    // arrives as "ERROR", which passes as a plain name, so it is reported as not set.
    const Check checks[] = {
        {info.car_folder == "ERROR", "Car folder in mod.ini is not set.", "ERROR"},
        {info.target_car_name == "ERROR", "Car target name in mod.ini is not set.", "ERROR"},
        {info.author == "ERROR", "Car author in mod.ini is not set.", ""},
        {!IsPlainName(info.car_folder), "Car folder in mod.ini is not a valid folder name.", "ERROR"},
        {!IsPlainName(info.settings), "Settings in mod.ini is not a valid file name.", "ERROR"},
    };
    for (const Check& check : checks) {
        if (check.failed) {
            ShowMessage(owner, check.text, check.caption);
            return false;
        }
    }
    return true;
}

} // namespace

bool LoadModPackage(HWND mainWindow, HWND summaryBox)
{
    modState.ownerWindow = mainWindow;
    modState.modFolder = GetExecutableFolder() + "MOD\\";
    if (!CheckModPackage())
        return false;

    SetProfileFile("mod\\mod.ini");
    ProfileSection = "info";
    ModInfo& info = modState.info;
    info.car_folder = ReadProfileString("car_folder", "ERROR");
    info.target_car_name = ReadProfileString("target_car_name", "ERROR");
    info.author = ReadProfileString("author", "ERROR");
    info.settings = ReadProfileString("settings", "settings");
    if (!ValidateModInfo(mainWindow, info))
        return false;

    // A missing key falls back to "settings" and so counts as having a configuration; only a key
    // that is present with a blank value turns it off.
    modState.hasConfig = !info.settings.empty();
    if (modState.hasConfig && !ReadCarConfigFile(modState.carConfig))
        return false;

    const std::string summary = "Mod: " + info.target_car_name + " by: " + info.author +
                                "\r\nReplace car: " + GetCarDisplayName(info.car_folder);
    SetWindowTextA(summaryBox, summary.c_str());
    return true;
}

bool CheckModPackage()
{
    const char* const names[] = {"MOD.INI", "README.TXT", "VIEW.BMP", "GEOMETRY.BIN", "TEXTURES.BIN"};
    // `RequireFile` shows the box itself, and stopping at the first failure keeps it to one.
    for (const char* name : names)
        if (!RequireFile(modState.modFolder + name))
            return false;
    return true;
}

std::string GetExecutableFolder()
{
    // Grow the buffer until the whole name fits: a folder cut short would point elsewhere.
    std::vector<char> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
        // The buffer doubles from 260 while the name fills it completely; 66560, the first size
        // past the limit, ends the growth.
        if (length < name.size() || name.size() >= 65536) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    std::string folder(name.begin(), name.end());
    const std::size_t slash = folder.rfind('\\');
    // C:\Game\setup.exe becomes C:\Game here, and the separator is added back below.
    if (slash != std::string::npos)
        folder.resize(slash);
    return folder + "\\";
}

void SetProfileFile(const std::string& relativePath)
{
    // The path must be a full one: for a bare file name the profile call would search the Windows
    // folder.
    ProfilePath = GetExecutableFolder() + relativePath;
}

std::string ReadProfileString(const std::string& key, const std::string& defaultValue)
{
    // A value longer than 255 characters is cut to that length, leaving room for the closing null.
    char value[256] = {};
    GetPrivateProfileStringA(ProfileSection.c_str(), key.c_str(), defaultValue.c_str(), value,
                             sizeof value, ProfilePath.c_str());
    return value;
}
