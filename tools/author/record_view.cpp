/*
 * Loads a car's record from a plain file or a configuration file and turns its bytes into text for
 * the commands. LoadRecordFile picks the way by the file's name; the configuration way goes
 * through ReadConfigBounded, which limits how much is decoded, and then counts how many bytes the
 * stream really gave. RecordFields describes the record's layout, and the hex, range and run
 * helpers work on the plain bytes of its fields. The last function guesses from the car table what
 * an unknown car's name was meant to be.
 */
#include "tools/author/record_view.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "catalogue/car_catalogue.h"
#include "config/config_reader.h"
#include "gamedata/car_record_file.h"
#include "tools/author/report.h"
#include "tools/author/tool_files.h"

namespace {

// A record with one value in each of its bytes, as a background against which CountProducedBytes
// sees what a reading has written.
CarConfigRecord Filled(std::uint8_t byte)
{
    CarConfigRecord record;
    std::memset(RecordBytes(record), byte, kCarConfigRecordSize);
    return record;
}

bool LoadConfigFile(const std::string& path, LoadedRecord& loaded)
{
    const BoundedConfigReading read = ReadConfigBounded(path, loaded.record);
    if (!read.refusal.empty() || read.reading.fault != ConfigFault::None) {
        Fail(path, BoundedConfigText(read, FileNameOf(path), path));
        return false;
    }
    // Set only once the file has decoded. The count comes after the bounded reading, since
    // CountProducedBytes decodes the file twice more and checks no size itself.
    loaded.fromConfig = true;
    loaded.produced = CountProducedBytes(path);
    return true;
}

bool LoadPlainRecord(const std::string& path, LoadedRecord& loaded)
{
    Bytes bytes;
    // The record's size is also the limit of the read, so a huge file given by mistake is not
    // loaded whole.
    const Reading reading = ReadWholeFile(path, kCarConfigRecordSize, bytes);
    if (reading == Reading::NotRegular || reading == Reading::Failed) {
        Fail(path, reading == Reading::NotRegular ? NotRegularText() : "cannot read the file");
        return false;
    }
    if (reading == Reading::TooLarge || bytes.size() != kCarConfigRecordSize) {
        // For a file over the limit the byte buffer does not tell the real size, so the message
        // takes it from the file's facts.
        const std::uint64_t size = reading == Reading::TooLarge ? FactsOf(path).size : bytes.size();
        Fail(path, "not a record: a record has exactly " + std::to_string(kCarConfigRecordSize) +
                           " bytes, this file " + std::to_string(size) +
                           " (a configuration file's name ends in .drovan)");
        return false;
    }
    std::memcpy(RecordBytes(loaded.record), bytes.data(), kCarConfigRecordSize);
    return true;
}

} // namespace

std::string NotRegularText()
{
    return "it is no regular file (a FIFO or a device, say); the tool reads only regular files";
}

// Returns either a reading or a refusal text. In a refusal the reading is left at its default, so
// a caller must look at the refusal before it trusts the fault.
BoundedConfigReading ReadConfigBounded(const std::string& path, CarConfigRecord& record)
{
    const FileFacts facts = FactsOf(path);
    if (facts.kind == FileKind::Other)
        return {{}, NotRegularText()};
    // A path that is missing or a folder also goes to ReadConfigFile, so the user sees setup.exe's
    // own message for it.
    if (facts.kind != FileKind::Regular || facts.size <= kLargestConfigRead)
        return {ReadConfigFile(path, record), std::string()};
    // What setup.exe says before it holds the file: its header's faults, and a file too large
    // for it, which it never loads.
    Bytes header;
    std::uint32_t version = 0;
    if (ReadFileHead(path, kConfigHeaderSize, header) != Reading::Read)
        return {{ConfigFault::CannotLoad, 0}, std::string()};
    const ConfigFault fault = CheckConfigHeader(header.data(), header.size(), version);
    // A faulty header is reported from the head alone. A good header on a file above INT32_MAX
    // bytes goes to ReadConfigFile for its fault, and sizes between the tool's limit and that fall
    // through to the refusal below.
    if (fault != ConfigFault::None || facts.size > INT32_MAX)
        return {fault != ConfigFault::None ? ConfigReading{fault, version}
                                           : ReadConfigFile(path, record),
                std::string()};
    return {{},
            "it has " + std::to_string(facts.size) +
                    " bytes, and the tool decodes configuration "
                    "files of up to " +
                    std::to_string(kLargestConfigRead) +
                    " bytes (one that holds a record takes a few hundred); setup.exe would hold "
                    "all of it in memory to decode it"};
}

std::string BoundedConfigText(const BoundedConfigReading& read, const std::string& fileName,
                              const std::string& path)
{
    return read.refusal.empty() ? ConfigFaultText(read.reading, fileName, path) : read.refusal;
}

std::vector<RecordField> RecordFields()
{
    std::vector<RecordField> fields;
    // Runs parallel to kRecordBlocks: name i belongs to block i, so a change in the order of the
    // blocks needs the same change here.
    const char* const blockNames[] = {"baseBlock", "extraBlockA", "extraBlockB"};
    for (std::size_t i = 0; i < kAllRecordBlocks; ++i)
        fields.push_back({blockNames[i], kRecordBlocks[i].recordOffset, kRecordBlocks[i].length});
    fields.push_back({"extraSwitch", offsetof(CarConfigRecord, extraSwitch),
                      sizeof(CarConfigRecord::extraSwitch)});
    fields.push_back(
            {"unused", offsetof(CarConfigRecord, unused), sizeof(CarConfigRecord::unused)});
    return fields;
}

std::size_t CountProducedBytes(const std::string& path)
{
    CarConfigRecord zeros = Filled(0x00);
    CarConfigRecord ones = Filled(0xFF);
    ReadConfigFile(path, zeros);
    ReadConfigFile(path, ones);
    std::size_t produced = kCarConfigRecordSize;
    while (produced > 0 && RecordBytes(zeros)[produced - 1] == 0x00 &&
           RecordBytes(ones)[produced - 1] == 0xFF)
        --produced;
    return produced;
}

bool IsConfigFileName(const std::string& path)
{
    const std::string extension = kConfigFileExtension;
    // The length is tested first, because the subtraction in substr would wrap around for a name
    // shorter than the extension. Case does not matter: "A.DROVAN" counts too.
    return path.size() >= extension.size() &&
           SameNameAsWindows(path.substr(path.size() - extension.size()), extension);
}

bool LoadRecordFile(const std::string& path, LoadedRecord& loaded)
{
    // Clears what an earlier load may have left, so a stream that ends early cannot show old bytes
    // at the end of the record.
    loaded = LoadedRecord{};
    return IsConfigFileName(path) ? LoadConfigFile(path, loaded) : LoadPlainRecord(path, loaded);
}

std::string ShortStreamText(std::size_t produced)
{
    // An empty text means a full record. The early return also keeps ByteRange below from a length
    // of 0; with 80 bytes produced it names bytes 80..83.
    if (produced >= kCarConfigRecordSize)
        return std::string();
    return "its stream yields " + std::to_string(produced) + " of the record's " +
           std::to_string(kCarConfigRecordSize) + " bytes; setup.exe keeps " +
           ByteRange(produced, kCarConfigRecordSize - produced) + " zero and would install them so";
}

std::string HexBytes(const std::uint8_t* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            hex += ' ';
        // High half first, two digits for each byte: 0x0a and 0xff give "0a ff".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

std::vector<std::string> HexRows(const std::uint8_t* bytes, std::size_t count,
                                 std::size_t firstOffset)
{
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < count; at += 16) {
        std::string offset = std::to_string(firstOffset + at);
        // Right-aligns the offset in five places, so rows stay in line up to 99999; a longer
        // offset is left whole.
        offset.insert(0, offset.size() < 5 ? 5 - offset.size() : 0, ' ');
        // The last row takes what is left: 20 bytes make a row of 16 and a row of 4.
        rows.push_back(offset + "  " + HexBytes(bytes + at, count - at < 16 ? count - at : 16));
    }
    return rows;
}

std::vector<ByteRun> DifferingRuns(const std::uint8_t* a, const std::uint8_t* b, std::size_t count)
{
    std::vector<ByteRun> runs;
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i] == b[i])
            continue;
        // Lengthens the last run when this byte follows it directly, else starts a new one.
        // Differences at 2, 3 and 5 give a run of 2 at 2 and a run of 1 at 5. The empty test must
        // come before back().
        if (!runs.empty() && runs.back().start + runs.back().length == i)
            ++runs.back().length;
        else
            runs.push_back({i, 1});
    }
    return runs;
}

// Both ends are inclusive: start 76 and length 4 give "bytes 76..79". The length must be at least
// 1, as an empty range has no last byte.
std::string ByteRange(std::size_t start, std::size_t length)
{
    if (length == 1)
        return "byte " + std::to_string(start);
    return "bytes " + std::to_string(start) + ".." + std::to_string(start + length - 1);
}

namespace {

// The identifier of the catalogue that differs from `car` only in case, or empty.
std::string CarInOtherCase(const std::string& car)
{
    for (const CarEntry& entry : CarCatalogueRows())
        if (SameNameAsWindows(entry.identifier, car))
            return entry.identifier;
    return std::string();
}

} // namespace

std::string UnknownCarHint(const std::string& car)
{
    // A value with an inline comment: the identifier may stand before it.
    std::string named = car.substr(0, car.find(';'));
    while (!named.empty() && (named.back() == ' ' || named.back() == '\t'))
        named.pop_back();
    // Offered only if the shortened name is in the car table: "x ; note" leads to "x" when a car
    // has that identifier.
    if (named != car && FindCarOffset(named) >= 0)
        return "without the text from \";\" on it would be " + named;
    // Searches with the shortened name, so a value with both an inline comment and the wrong case
    // still gets a useful hint.
    const std::string other = CarInOtherCase(named);
    if (!other.empty())
        return "identifiers are matched in their case: write " + other;
    return "'" + std::string(kProgram) + " cars' lists the game's cars";
}
