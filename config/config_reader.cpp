#include "config/config_reader.h"

#include <cstdio>
#include <memory>
#include <new>

#include "common/file_access.h"
#include "common/file_offset.h"
#include "config/config_payload.h"

namespace {

ConfigReading Failed(ConfigFault fault, std::uint32_t version = 0) { return {fault, version}; }

bool ReadAt(std::FILE* file, std::int64_t offset, std::uint8_t* buffer, std::uint32_t count)
{
    return SeekFile(file, offset, SEEK_SET) == 0 && std::fread(buffer, 1, count, file) == count;
}

ConfigReading ReadOpenFile(std::FILE* file, CarConfigRecord& record)
{
    std::uint8_t header[kConfigHeaderSize];
    std::uint32_t version = 0;
    const std::size_t got = std::fread(header, 1, kConfigHeaderSize, file);
    const ConfigFault headerFault = CheckConfigHeader(header, got, version);
    if (headerFault != ConfigFault::None)
        return Failed(headerFault, version);

    // The file may have changed since its header was read; one shorter than a header now
    // has no payload to allocate for.
    const std::int64_t length = LengthOfOpenFile(file);
    if (length < static_cast<std::int64_t>(kConfigHeaderSize))
        return Failed(ConfigFault::CannotLoad, version);
    // Offsets and lengths of the payload's read and of its JDLZ header are 32-bit.
    if (length > INT32_MAX)
        return Failed(ConfigFault::TooLarge, version);
    const std::uint32_t payloadLength = static_cast<std::uint32_t>(length) - kConfigHeaderSize;
    // A file too large to hold in memory is reported like one that cannot be read, rather
    // than ending the program.
    std::unique_ptr<std::uint8_t[]> work(new (std::nothrow)
                                                 std::uint8_t[kJdlzHeaderSize + payloadLength]);
    if (!work || !ReadAt(file, kConfigHeaderSize, work.get() + kJdlzHeaderSize, payloadLength))
        return Failed(ConfigFault::CannotLoad, version);
    if (!ExpandConfigPayload(work.get(), payloadLength, record))
        return Failed(ConfigFault::Corrupted, version);
    return {ConfigFault::None, version};
}

} // namespace

ConfigReading ReadConfigFile(const std::string& path, CarConfigRecord& record)
{
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr)
        return Failed(ConfigFault::CannotOpen);
    const ConfigReading reading = ReadOpenFile(file, record);
    std::fclose(file);
    return reading;
}

std::string ConfigFaultText(const ConfigReading& reading, const std::string& fileName,
                            const std::string& path)
{
    const std::string prefix = fileName + ":\r\n";
    switch (reading.fault) {
    case ConfigFault::None:
        return std::string();
    case ConfigFault::CannotOpen:
        return CannotOpenText(path);
    case ConfigFault::CannotLoad:
        return CannotLoadText(path);
    case ConfigFault::InvalidType:
        return prefix + "Invalid file type.";
    case ConfigFault::UnsupportedVersion:
        return prefix + "Unsupported version: " + std::to_string(reading.version);
    case ConfigFault::TooLarge:
        return "File is too large: " + path;
    case ConfigFault::Corrupted:
        return "Failed to process configuration data. Configuration file corrupted.";
    }
    return std::string();
}
