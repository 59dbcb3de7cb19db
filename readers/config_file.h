#pragma once

#include "common/car_config_record.h"

// Decodes the mod's configuration file, modFolder + settings + ".drovan", into `record`.
// False after a message box has said why.
bool ReadCarConfigFile(CarConfigRecord& record);
