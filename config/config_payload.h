#pragma once

#include "common/car_config_record.h"
#include "config/jdlz.h"

#include <cstddef>
#include <cstdint>

// The configuration file: a 24-byte header (magic, version, 16 bytes nobody reads) and a
// payload, which is a JDLZ stream from its first flag byte on, each byte lowered by
// payloadShift. The JDLZ header is not stored: the reader makes it.
constexpr std::uint32_t kConfigHeaderSize = 24;
constexpr std::uint8_t kConfigMagic[4] = {'C', 'C', 'F', 'G'};
constexpr std::uint32_t kConfigVersion = 1;

// How a read of the file ended. The checks run in this order and the first failure ends it.
enum class ConfigFault {
    None,
    CannotOpen,         // the file does not open for reading
    CannotLoad,         // shorter than its header, or the payload cannot be read or held
    InvalidType,        // not the magic "CCFG"
    UnsupportedVersion, // a version other than 1
    TooLarge,           // offsets and lengths past 32 bits
    Corrupted,          // the stream does not decode
};

// The checks of the file's first `size` bytes, in their order: a header cut short, the magic,
// the version (set in `version` once the magic matched). None for a whole header of version 1.
ConfigFault CheckConfigHeader(const std::uint8_t* file, std::size_t size, std::uint32_t& version);

// `work` holds payloadLength + 16 bytes, the payload as stored in the file from byte 16 on;
// payloadLength + 16 fits in 32 bits. Restores the payload in place, writes the JDLZ header
// in front of it and expands it into `record`. False when the stream is corrupted.
bool ExpandConfigPayload(std::uint8_t* work, std::uint32_t payloadLength, CarConfigRecord& record);
