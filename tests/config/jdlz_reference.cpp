#include "tests/config/jdlz_reference.h"

#include "common/little_endian.h"
#include "config/jdlz.h"

namespace {

constexpr std::uint32_t kMaxPosition = 0xFFFFFFFFu;

bool HasJdlzHeader(const std::uint8_t* input)
{
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (input[i] != kJdlzMagic[i]) {
            return false;
        }
    }
    return input[kJdlzFormatAt] == kJdlzFormat;
}

} // namespace

// Bounds, held at every step:
//  - input is read only at positions below `length`: each read is preceded by a test of
//    `in` against it, and `in` never passes it;
//  - a match reads output from out - distance on, which is not negative since distance <= out,
//    and always below the position it writes;
//  - output is written only at positions below `size`; bytes past it are dropped, but a
//    match still advances `out` over them.
std::uint32_t DecompressJdlzReference(const std::uint8_t* input, std::uint8_t* output)
{
    if (!HasJdlzHeader(input)) {
        return 0;
    }
    const std::uint32_t size = ReadLe32(input + kJdlzOutputSizeAt);
    const std::uint32_t length = ReadLe32(input + kJdlzLengthAt);
    if (length < kJdlzTokensAt) {
        return 0;
    }

    // Each register holds its flag byte under a sentinel bit: it equals 1 once all eight
    // flags have been used.
    std::uint32_t flags1 = 0x100u | input[kJdlzHeaderSize];
    std::uint32_t flags2 = 0x100u | input[kJdlzHeaderSize + 1];
    std::uint32_t in = kJdlzTokensAt;
    std::uint32_t out = 0;

    while (in < length) {
        if ((flags1 & 1u) == 0) {
            const std::uint8_t literal = input[in++];
            if (out < size) {
                output[out++] = literal;
            }
        } else {
            if (length - in < 2) {
                return 0;
            }
            const std::uint32_t b0 = input[in];
            const std::uint32_t b1 = input[in + 1];
            in += 2;
            std::uint32_t count;
            std::uint32_t distance;
            if ((flags2 & 1u) != 0) {
                count = ((b0 >> kJdlzNearDistanceBits) << 8 | b1) + kJdlzMinMatch;
                distance = (b0 & ((1u << kJdlzNearDistanceBits) - 1)) + 1;
            } else {
                count = (b0 & ((1u << kJdlzFarLengthBits) - 1)) + kJdlzMinMatch;
                distance = ((b0 >> kJdlzFarLengthBits) << 8 | b1) + kJdlzFarMinDistance;
            }
            if (distance > out) {
                return 0;
            }
            // Byte by byte and forward: a distance below the count repeats the bytes that
            // this very match is producing.
            if (out < size) {
                const std::uint32_t end = size - out < count ? size : out + count;
                for (std::uint32_t at = out; at < end; ++at) {
                    output[at] = output[at - distance];
                }
            }
            // Saturating rather than wrapping: that far past the end, `out` only ever meets
            // the distance test, which it passes either way.
            out = count < kMaxPosition - out ? out + count : kMaxPosition;
            flags2 >>= 1;
        }

        // A new flags1 byte comes before a new flags2 byte when one match used up both.
        flags1 >>= 1;
        if (flags1 == 1) {
            if (in == length) {
                return 0;
            }
            flags1 = 0x100u | input[in++];
        }
        if (flags2 == 1) {
            if (in == length) {
                return 0;
            }
            flags2 = 0x100u | input[in++];
        }
    }
    return size;
}
