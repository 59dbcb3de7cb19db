#pragma once

#include <cstdint>
#include <string>

#include "common/car_config_record.h"
#include "config/config_payload.h"

// Reading a configuration file (".drovan") into a car's record, and the words for each way it
// can fail. No Windows API here: setup.exe shows these words in its message boxes, the mod
// author's tool prints them.

// What a configuration file's name ends in; MOD.INI's settings value names it without.
constexpr char kConfigFileExtension[] = ".drovan";

struct ConfigReading {
    ConfigFault fault = ConfigFault::None;
    std::uint32_t version = 0; // as the header gives it, once the magic has matched
};

// Expands the file's stream into `record`. Bytes that the stream does not produce keep what
// they held; after a failure the record may hold the bytes produced before it.
ConfigReading ReadConfigFile(const std::string& path, CarConfigRecord& record);

// The message for a failed read of the file at `path`, whose name without its folder is
// `fileName` (it stands on the first line of the messages about the file's type and version).
std::string ConfigFaultText(const ConfigReading& reading, const std::string& fileName,
                            const std::string& path);
