#pragma once

// The input of the JDLZ fuzz targets: the output size S in two bytes (little-endian, the low
// 13 bits: up to 8191), then a JDLZ stream from its first flag byte on. The header is built
// in front of the stream with T = its real length, in a block of exactly T bytes, so that
// AddressSanitizer reports any read past it.
#include "config/jdlz.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint32_t kFuzzMaxOutputSize = 0x1FFF; // the low 13 bits

struct JdlzFuzzInput {
    std::uint32_t outputSize;
    std::vector<std::uint8_t> input; // header and stream
};

// `size` is at least 2.
inline JdlzFuzzInput MakeJdlzFuzzInput(const std::uint8_t* data, std::size_t size)
{
    JdlzFuzzInput fuzz{(std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8) & kFuzzMaxOutputSize,
                       std::vector<std::uint8_t>(kJdlzHeaderSize + size - 2)};
    std::copy(data + 2, data + size, fuzz.input.begin() + kJdlzHeaderSize);
    WriteJdlzHeader(fuzz.input.data(), fuzz.outputSize,
                    static_cast<std::uint32_t>(fuzz.input.size()));
    return fuzz;
}
