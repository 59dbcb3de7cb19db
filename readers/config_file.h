#pragma once

#include <string>

#include "common/car_config_record.h"

// Decodes the mod's configuration file, `modFolder` + `settings` + ".drovan", into `record`;
// `settings` is text of the code page, as MOD.INI gives it. False after a message box has said
// why.
bool ReadCarConfigFile(const std::string& modFolder, const std::string& settings,
                       CarConfigRecord& record);
