#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The section "info" of MOD.INI and the rules its values must keep. No Windows API here: the
// mod author's tool checks a package with the same rules as start-up.

// Each field bears the name of its key.
struct ModInfo {
    std::string car_folder;
    std::string target_car_name;
    std::string author;
    std::string settings;
};

// The mod package's folder, beside setup.exe.
constexpr char kModFolderName[] = "MOD";

// The files that a package must hold, in the order in which start-up checks them.
constexpr const char* kPackageFiles[] = {"MOD.INI", "README.TXT", "VIEW.BMP", "GEOMETRY.BIN",
                                         "TEXTURES.BIN"};

// What the profile call gives for a missing key, so that a value "ERROR" counts as missing; and
// the one key with a default of its own.
constexpr char kMissingKeyValue[] = "ERROR";
constexpr char kDefaultSettings[] = "settings";

// The section of MOD.INI that holds the values.
constexpr char kInfoSection[] = "info";

// The buffer that start-up reads each value into: a longer value is cut to one character less.
constexpr std::size_t kModInfoValueSize = 256;

// Its keys, in the order in which start-up reads them.
constexpr const char* kModInfoKeys[] = {"car_folder", "target_car_name", "author", "settings"};

// The four values, each from readValue(key, default).
template <typename ReadValue>
ModInfo ReadModInfo(ReadValue readValue)
{
    ModInfo info;
    info.car_folder = readValue(kModInfoKeys[0], kMissingKeyValue);
    info.target_car_name = readValue(kModInfoKeys[1], kMissingKeyValue);
    info.author = readValue(kModInfoKeys[2], kMissingKeyValue);
    info.settings = readValue(kModInfoKeys[3], kDefaultSettings);
    return info;
}

// Why a value cannot be one part of a path in the game or mod folder, or null when it can: a
// separator, a drive or a way up would lead elsewhere, and Windows rewrites a trailing dot or
// blank and takes device names (CON, NUL, COM1, ...) for devices.
const char* NameFault(const std::string& name);

// A value of MOD.INI that start-up refuses: the message box to show.
struct ModInfoFault {
    std::string text;
    std::string caption;
};

// Every fault of the values, in the order in which start-up checks them; start-up shows the
// first.
std::vector<ModInfoFault> FindModInfoFaults(const ModInfo& info);

// The two lines that start-up writes into the summary box: the mod's name and author, and
// the display name of the car it replaces ("Unknown" for a car the catalogue lacks).
std::string SummaryText(const ModInfo& info);
