#pragma once

#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"

// A car's configuration record: 84 opaque bytes as the configuration file expands them.
// The game's global memory file keeps only some of its parts; the uninstall backup file
// keeps it whole. Every member is a byte array, so the record has no padding and may be
// handled as its 84 bytes.
struct CarConfigRecord {
    std::uint8_t baseBlock[64];  // bytes 0..63
    std::uint8_t extraBlockA[6]; // bytes 64..69
    std::uint8_t extraBlockB[6]; // bytes 70..75
    std::uint8_t extraSwitch[4]; // bytes 76..79: signed 32-bit little-endian; -1 = no extra blocks
    std::uint8_t unused[4];      // bytes 80..83
};

constexpr std::size_t kCarConfigRecordSize = 84;
static_assert(sizeof(CarConfigRecord) == kCarConfigRecordSize, "a record is 84 bytes");

inline std::uint8_t* RecordBytes(CarConfigRecord& record)
{
    return reinterpret_cast<std::uint8_t*>(&record);
}

inline const std::uint8_t* RecordBytes(const CarConfigRecord& record)
{
    return reinterpret_cast<const std::uint8_t*>(&record);
}

inline std::int32_t GetExtraSwitch(const CarConfigRecord& record)
{
    return static_cast<std::int32_t>(ReadLe32(record.extraSwitch));
}
