#pragma once

#include <string>

#include "common/car_config_record.h"
#include "gamedata/car_record_file.h"
#include "package/mod_info.h"
#include "tools/author/report.h"

// A mod package as check reads it: what setup.exe would read at start-up.
struct PackageReading {
    std::string folder; // ending with a separator
    std::string modIniPath;
    bool modIniRead = false;
    std::string modIniText;
    ModInfo info; // as setup.exe reads it from MOD.INI
    bool hasConfig = false;
    bool configDecoded = false;
    CarConfigRecord carConfig = {}; // as setup.exe decodes it
};

// The mod file of this name in the package.
std::string ModFilePath(const PackageReading& package, const char* name);

// True when an install is pending in the car's folder (ending with a separator): a backup of
// the car's files that Restore original has not yet put back.
bool InstallPending(const std::string& carFolder);

// An 84-byte record file whole, as the uninstall backup holds one; false for any other file.
bool ReadSavedRecord(const std::string& path, CarConfigRecord& saved);

// Install's checks and changes for the package and the game folder, with nothing changed:
// faults are reported as Install would show them; when there are none, what Install would
// do is printed.
void DryRunInstall(const PackageReading& package, const std::string& gameFolder,
                   Findings& findings);
