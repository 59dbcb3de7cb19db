#pragma once

#include <windows.h>

#include <string>

#include "common/car_config_record.h"
#include "package/mod_info.h"

// What start-up leaves for the commands, which read it at their start and pass it down, and
// the game folder that they share. Every folder path ends with "\"; the paths in the game
// folder travel as GamePaths.
struct ModState {
    HWND ownerWindow = nullptr; // the main window: owner of every message box
    ModInfo info;
    CarConfigRecord carConfig = {}; // the mod's record; zero until decoded
    std::string gameFolder;         // empty until chosen, and after a cancelled dialog
    std::string modFolder;          // executable's folder + "MOD\"
    bool hasConfig = false;         // the mod names a configuration file
};

extern ModState modState;
