#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/car_config_record.h"
#include "config/config_reader.h"

// A car's record as the author handles it: an 84-byte record file, or a configuration file
// decoded as setup.exe decodes it.

// The parts of a record, in its order.
struct RecordField {
    const char* name;
    std::size_t offset;
    std::size_t length;
};
std::vector<RecordField> RecordFields();

// The number of bytes, from the start, that the configuration file's stream produces: the
// record's other bytes keep what they held, which at start-up is zero. Read twice, over a
// record of zeros and one of 0xFF bytes: a produced byte cannot equal both.
std::size_t CountProducedBytes(const std::string& path);

// True when `path` names a configuration file: one whose name ends in ".drovan".
bool IsConfigFileName(const std::string& path);

// The largest configuration file that the tool decodes. One that holds a record takes a few
// hundred bytes; setup.exe holds all of a file in memory to decode it, up to 2 GiB.
constexpr std::uint64_t kLargestConfigRead = 1 << 20;

// The configuration file read as setup.exe reads it, with setup.exe's fault, or, for a file
// that the tool will not read (no regular file, or one larger than kLargestConfigRead whose
// header setup.exe would take), the tool's own words in `refusal`.
struct BoundedConfigReading {
    ConfigReading reading;
    std::string refusal;
};
BoundedConfigReading ReadConfigBounded(const std::string& path, CarConfigRecord& record);
// The text of either: setup.exe's message or the tool's refusal.
std::string BoundedConfigText(const BoundedConfigReading& read, const std::string& fileName,
                              const std::string& path);
// What the tool says of a file that is no regular file.
std::string NotRegularText();

struct LoadedRecord {
    CarConfigRecord record = {};
    bool fromConfig = false;
    std::size_t produced = kCarConfigRecordSize; // of a configuration file's stream
};
// The record of the file, read as IsConfigFileName says; false after an error naming it.
bool LoadRecordFile(const std::string& path, LoadedRecord& loaded);
// The warning for a stream that yields less than a record, or empty.
std::string ShortStreamText(std::size_t produced);

// Bytes as hex, "00 1f a0", and in rows of 16 that begin with the offset of their first byte.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);
std::vector<std::string> HexRows(const std::uint8_t* bytes, std::size_t count,
                                 std::size_t firstOffset);

// The runs of bytes that differ between a and b.
struct ByteRun {
    std::size_t start;
    std::size_t length;
};
std::vector<ByteRun> DifferingRuns(const std::uint8_t* a, const std::uint8_t* b, std::size_t count);
// "byte 5" or "bytes 5..7".
std::string ByteRange(std::size_t start, std::size_t length);

// What to tell of a car that the catalogue does not know.
std::string UnknownCarHint(const std::string& car);
