// Input: the output size S in two bytes (little-endian, the low 13 bits: up to 8191), then a
// JDLZ stream from its first flag byte on. The header is built in front of the stream with
// T = its real length; input and output lie in blocks of exactly T and S bytes, so that
// AddressSanitizer reports any access past either end.
#include "config/config_payload.h"
#include "config/jdlz.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::uint32_t outputSize =
        (std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8) & 0x1FFFu;
    std::vector<std::uint8_t> input(kJdlzHeaderSize + size - 2);
    std::copy(data + 2, data + size, input.begin() + kJdlzHeaderSize);
    WriteJdlzHeader(input.data(), outputSize, static_cast<std::uint32_t>(input.size()));

    std::vector<std::uint8_t> output(outputSize);
    const std::uint32_t result = DecompressJdlz(input.data(), output.data());
    if (result != 0 && result != outputSize) {
        std::abort();
    }
    return 0;
}
