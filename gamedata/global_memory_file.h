#pragma once

#include <cstddef>

#include "common/car_config_record.h"
#include "gamedata/car_record_file.h"

// The mod car's record in the game's global memory file (`globalMemoryFilePath`), located
// once per command.

// Before anything of the game folder is changed: true, with `place` set, when the mod car's
// record is found, lies wholly inside the file and the file opens for update; otherwise the
// user has been told why.
bool CheckCarRecord(RecordPlace& place);

// Copy the first `blocks` blocks of the record (see BlocksForSwitch) from or to the file.
bool ReadCarRecord(const RecordPlace& place, CarConfigRecord& record, std::size_t blocks);
bool WriteCarRecord(const RecordPlace& place, const CarConfigRecord& record, std::size_t blocks);
