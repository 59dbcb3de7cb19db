// Input: see jdlz_fuzz_input.h. The output lies in a block of exactly S bytes, so that
// AddressSanitizer reports any access past its end; the result must be 0 or S.
#include "config/jdlz.h"
#include "fuzz/jdlz_fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const JdlzFuzzInput fuzz = MakeJdlzFuzzInput(data, size);
    std::vector<std::uint8_t> output(fuzz.outputSize);
    const std::uint32_t result = DecompressJdlz(fuzz.input.data(), output.data());
    if (result != 0 && result != fuzz.outputSize) {
        std::abort();
    }
    return 0;
}
