#include "config/config_payload.h"

#include "common/little_endian.h"
#include "config/payload_shift.h"

namespace {

bool HasConfigMagic(const std::uint8_t* fileHeader)
{
    for (int i = 0; i < 4; ++i) {
        if (fileHeader[i] != kConfigMagic[i]) {
            return false;
        }
    }
    return true;
}

std::uint32_t GetConfigVersion(const std::uint8_t* fileHeader) { return ReadLe32(fileHeader + 4); }

} // namespace

ConfigFault CheckConfigHeader(const std::uint8_t* file, std::size_t size, std::uint32_t& version)
{
    // Must come first: the next two checks read bytes 0 to 7.
    if (size < kConfigHeaderSize)
        return ConfigFault::CannotLoad;
    if (!HasConfigMagic(file))
        return ConfigFault::InvalidType;
    version = GetConfigVersion(file);
    return version == kConfigVersion ? ConfigFault::None : ConfigFault::UnsupportedVersion;
}

bool ExpandConfigPayload(std::uint8_t* work, std::uint32_t payloadLength, CarConfigRecord& record)
{
    std::uint8_t* payload = work + kJdlzHeaderSize;
    for (std::uint32_t i = 0; i < payloadLength; ++i) {
        // The cast keeps the sum modulo 256, which undoes MakeDrovanFile's subtraction even where
        // that wrapped below zero.
        payload[i] = static_cast<std::uint8_t>(payload[i] + payloadShift);
    }
    WriteJdlzHeader(work, static_cast<std::uint32_t>(kCarConfigRecordSize),
                    payloadLength + kJdlzHeaderSize);
    return DecompressJdlz(work, RecordBytes(record)) != 0;
}
