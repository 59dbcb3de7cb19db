#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/car_config_record.h"
#include "tests/support/test_data.h"

// The car's configuration record and the game's global memory file as tests build them, on
// both tiers.

Bytes BytesOf(const CarConfigRecord& record);
CarConfigRecord RecordOf(const Bytes& bytes); // its first 84 bytes
// `record` (84 bytes) with bytes 76..79 set to the signed 32-bit little-endian value.
Bytes WithSwitch(Bytes record, std::int32_t extraSwitch);
// A record of bytes distinct for each seed, with the given extraSwitch.
CarConfigRecord PatternRecord(std::uint8_t seed, std::int32_t extraSwitch);

// The anchor marker 0x44A58000 as it stands in the file.
void PutMarker(Bytes& file, std::size_t offset);
// Counting-pattern bytes (which never hold the marker) with the marker put at `markerOffset`.
Bytes GlobalMemoryBytes(std::size_t size, std::size_t markerOffset);
// Where the record of `car` starts in a file whose marker stands at `markerOffset`.
std::size_t RecordPosition(std::size_t markerOffset, const std::string& car);

// The marker offset of GameGlobalMemory() and the file itself: 8192 bytes, marker at 64.
constexpr std::size_t kGameMarkerOffset = 64;
Bytes GameGlobalMemory();
// The car's own GEOMETRY.BIN and TEXTURES.BIN in a game folder that a test makes.
Bytes OriginalGeometry();
Bytes OriginalTextures();

// `file` with the record's blocks at `position`: the base block at +16 and, with
// `extraBlocks`, block A at +296 and block B at +310.
Bytes WithRecord(Bytes file, std::size_t position, const CarConfigRecord& record, bool extraBlocks);

// The 84 bytes of the uninstall backup for the record that stands at `position` in `file`:
// its blocks (the extra ones as zeros without `extraBlocks`), the switch, four zeros. With
// the extra blocks and the switch 0, the car's record as the game holds it.
Bytes UninstallBackupBytes(const Bytes& file, std::size_t position, bool extraBlocks,
                           std::int32_t extraSwitch);

// The work record that Install keeps in the car's folder while it works: a folder with it, and
// with the staged or set-aside files beside it, is one that an install cut short left.
Bytes WorkRecordBytes();
// The install record's bytes: with `savedRecord`, it says that the uninstall backup belongs to
// the install. Pinned here, since the records of earlier installs must stay readable.
Bytes InstallRecordBytes(bool savedRecord);
