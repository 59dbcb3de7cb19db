#pragma once

#include <windows.h>

#include <string>

#include "common/car_config_record.h"
#include "package/mod_info.h"

// What start-up, install and restore share. Every folder path ends with "\".
struct ModState {
    HWND ownerWindow = nullptr; // the main window: owner of every message box
    ModInfo info;
    CarConfigRecord carConfig = {};   // the mod's record; zero until decoded
    std::string gameFolder;           // empty until chosen, and after a cancelled dialog
    std::string globalMemoryFilePath; // gameFolder + "GLOBAL\GLOBALMEMORYFILE.BIN"
    std::string carFolderPath;        // gameFolder + "CARS\" + car_folder + "\"
    std::string modFolder;            // executable's folder + "MOD\"
    std::string uninstallBackupPath;  // carFolderPath + "CARSETUP_UNINSTALL"
    bool hasConfig = false;           // the mod names a configuration file
};

extern ModState modState;
