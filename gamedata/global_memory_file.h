#pragma once

#include <cstdint>

#include "config/car_config_record.h"

// The 32-bit little-endian word that anchors the car records in the global memory file.
constexpr std::uint32_t ANCHOR_MARKER = 0x44A58000;

// The mod car's record position in the global memory file, or -1.
std::int32_t LocateCarRecord();

// Copy the record's blocks that the game file holds (baseBlock; extraBlockA and extraBlockB
// unless the mod's extraSwitch is -1) from or to the game file.
bool ReadCarRecord(CarConfigRecord& record);
bool WriteCarRecord(const CarConfigRecord& record);

// Before anything of the game folder is changed: true when the mod car's record can be found,
// lies wholly inside the game file and the file opens for update; otherwise the user has
// been told why.
bool CheckCarRecord();
