#pragma once

#include "config/car_config_record.h"
#include "config/jdlz.h"

#include <cstdint>

// The configuration file: a 24-byte header (magic, version, 16 bytes nobody reads) and a
// payload, which is a JDLZ stream from its first flag byte on, each byte lowered by
// payloadShift. The JDLZ header is not stored: the reader makes it.
constexpr std::uint32_t kConfigHeaderSize = 24;
constexpr std::uint8_t kConfigMagic[4] = {'C', 'C', 'F', 'G'};
constexpr std::uint32_t kConfigVersion = 1;

bool HasConfigMagic(const std::uint8_t* fileHeader);
std::uint32_t GetConfigVersion(const std::uint8_t* fileHeader);

// `work` holds payloadLength + 16 bytes, the payload as stored in the file from byte 16 on;
// payloadLength + 16 fits in 32 bits. Restores the payload in place, writes the JDLZ header
// in front of it and expands it into `record`. False when the stream is corrupted.
bool ExpandConfigPayload(std::uint8_t* work, std::uint32_t payloadLength,
                         CarConfigRecord& record);
