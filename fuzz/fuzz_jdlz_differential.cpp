// Input: see jdlz_fuzz_input.h. The product's decoder and the plain byte-by-byte reference
// decode the same stream into two outputs of exactly S bytes that start with the same
// pattern; a difference in the result or in any output byte aborts.
#include "config/jdlz.h"
#include "fuzz/jdlz_fuzz_input.h"
#include "tests/config/jdlz_reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The bytes that both outputs start with, made once: filling them anew for every input
// would take most of the run's time.
std::vector<std::uint8_t> MakeGuardPattern()
{
    std::vector<std::uint8_t> pattern(kFuzzMaxOutputSize);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<std::uint8_t>(i * 7 + 0x5A);
    }
    return pattern;
}

const std::vector<std::uint8_t> kGuardPattern = MakeGuardPattern();

std::vector<std::uint8_t> GuardedOutput(std::uint32_t size)
{
    return std::vector<std::uint8_t>(kGuardPattern.begin(), kGuardPattern.begin() + size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const JdlzFuzzInput fuzz = MakeJdlzFuzzInput(data, size);
    std::vector<std::uint8_t> fast = GuardedOutput(fuzz.outputSize);
    std::vector<std::uint8_t> plain = GuardedOutput(fuzz.outputSize);
    const std::uint32_t fastResult = DecompressJdlz(fuzz.input.data(), fast.data());
    const std::uint32_t plainResult = DecompressJdlzReference(fuzz.input.data(), plain.data());
    if (fastResult != plainResult || fast != plain) {
        std::abort();
    }
    return 0;
}
