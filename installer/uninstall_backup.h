#pragma once

#include <cstddef>

#include "common/car_config_record.h"
#include "rules/install_rules.h"

// The uninstall backup file "CARSETUP_UNINSTALL": the car's record from before the first
// install that has not been restored, 84 bytes with no header.

// The file's first 84 bytes into `saved`, through one open. `whole`: the file is exactly a
// record long.
struct SavedRecordRead {
    bool opened = false;
    bool record = false; // 84 bytes or more were read
    bool whole = false;
};
SavedRecordRead ReadUninstallBackup(const GamePaths& paths, CarConfigRecord& saved);

// True when the file holds a whole record (exactly 84 bytes), then in `saved`.
bool LoadUninstallBackup(const GamePaths& paths, CarConfigRecord& saved);

// Writes `saved` as the file, whole and on the disk, or leaves no file of the attempt behind
// (see SaveRecordFile).
bool SaveUninstallBackup(const GamePaths& paths, const CarConfigRecord& saved);
