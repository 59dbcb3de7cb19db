#pragma once

#include <cstddef>

#include "common/car_config_record.h"
#include "installer/install_rules.h"

// The uninstall backup file "CARSETUP_UNINSTALL": the car's record from before the first
// install that has not been restored, 84 bytes with no header.

// True when the file holds a whole record (exactly 84 bytes), then in `saved`.
bool LoadUninstallBackup(CarConfigRecord& saved);
