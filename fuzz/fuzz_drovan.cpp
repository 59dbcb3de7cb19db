// Input: a whole configuration file, taken through the reader's decoding path: the header
// checks, then the payload in a work buffer of exactly N + 16 bytes, expanded into a record
// of its own 84-byte heap block.
#include "config/config_payload.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t version = 0;
    if (CheckConfigHeader(data, size, version) != ConfigFault::None) {
        return 0;
    }
    std::vector<std::uint8_t> work(kJdlzHeaderSize + size - kConfigHeaderSize);
    std::copy(data + kConfigHeaderSize, data + size, work.begin() + kJdlzHeaderSize);
    const auto record = std::make_unique<CarConfigRecord>();
    ExpandConfigPayload(work.data(), static_cast<std::uint32_t>(size - kConfigHeaderSize), *record);
    return 0;
}
