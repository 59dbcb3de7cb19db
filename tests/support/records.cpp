/*
 * Builds the bytes of a car's configuration record and of a global memory file in which records
 * lie at offsets after a marker. BytesOf and RecordOf turn a record into bytes and back;
 * WithRecord spreads one over its separate blocks in the file, and UninstallBackupBytes gathers
 * the same blocks into one run of 84 bytes.
 */
#include "tests/support/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "catalogue/car_catalogue.h"

Bytes BytesOf(const CarConfigRecord& record)
{
    return Bytes(RecordBytes(record), RecordBytes(record) + kCarConfigRecordSize);
}

CarConfigRecord RecordOf(const Bytes& bytes)
{
    // The record starts as zeros and the copy is capped at its size: short input fails the test
    // but leaves the rest zero, and bytes beyond the record are ignored.
    CarConfigRecord record = {};
    EXPECT_GE(bytes.size(), kCarConfigRecordSize) << "too short for a record";
    std::memcpy(RecordBytes(record), bytes.data(), std::min(bytes.size(), kCarConfigRecordSize));
    return record;
}

Bytes WithSwitch(Bytes record, std::int32_t extraSwitch)
{
    PutLittleEndian(record, 76, static_cast<std::uint32_t>(extraSwitch));
    return record;
}

CarConfigRecord PatternRecord(std::uint8_t seed, std::int32_t extraSwitch)
{
    return RecordOf(WithSwitch(PatternBytes(kCarConfigRecordSize, seed), extraSwitch));
}

void PutMarker(Bytes& file, std::size_t offset) { PutLittleEndian(file, offset, 0x44A58000u); }

Bytes GlobalMemoryBytes(std::size_t size, std::size_t markerOffset)
{
    Bytes file = PatternBytes(size, 9);
    PutMarker(file, markerOffset);
    return file;
}

std::size_t RecordPosition(std::size_t markerOffset, const std::string& car)
{
    const std::int32_t offset = FindCarOffset(car);
    EXPECT_GE(offset, 0) << car;
    // The car's offset counts from the end of the four-byte marker: with the marker at 64 and an
    // offset of 100, the record starts at 168.
    return markerOffset + 4 + static_cast<std::size_t>(offset);
}

Bytes GameGlobalMemory() { return GlobalMemoryBytes(8192, kGameMarkerOffset); }
Bytes OriginalGeometry() { return PatternBytes(1500, 21); }
Bytes OriginalTextures() { return PatternBytes(2500, 22); }

// Record bytes from 76 on, the switch among them, are not written to the file. At position 68 the
// blocks land at 84, 364 and 378.
Bytes WithRecord(Bytes file, std::size_t position, const CarConfigRecord& record, bool extraBlocks)
{
    const Bytes bytes = BytesOf(record);
    file = Overwritten(file, position + 16, Slice(bytes, 0, 64));
    if (extraBlocks) {
        file = Overwritten(file, position + 296, Slice(bytes, 64, 6));
        file = Overwritten(file, position + 310, Slice(bytes, 70, 6));
    }
    return file;
}

Bytes UninstallBackupBytes(const Bytes& file, std::size_t position, bool extraBlocks,
                           std::int32_t extraSwitch)
{
    const Bytes extras =
            extraBlocks ? Join({Slice(file, position + 296, 6), Slice(file, position + 310, 6)})
                        : Bytes(12, 0);
    // 64 + 12 + 8 bytes make the 84; the switch then replaces the first four of the closing zeros.
    return WithSwitch(Join({Slice(file, position + 16, 64), extras, Bytes(8, 0)}), extraSwitch);
}

Bytes InstallRecordBytes(bool savedRecord)
{
    const std::string text =
            std::string("setup.exe installed a mod over this car: GEOMETRY.BIN.BAK and "
                        "TEXTURES.BIN.BAK are its backups of the car's files") +
            (savedRecord ? ", CARSETUP_UNINSTALL its backup of the car's record.\r\n" : ".\r\n");
    return Bytes(text.begin(), text.end());
}

Bytes WorkRecordBytes()
{
    const std::string text = "setup.exe is installing a mod: the .NEW and .OLD files beside this "
                             "file are its own.\r\n";
    return Bytes(text.begin(), text.end());
}
