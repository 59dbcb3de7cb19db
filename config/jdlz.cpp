#include "config/jdlz.h"

#include "common/little_endian.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::uint32_t kMaxPosition = 0xFFFFFFFFu;
constexpr std::uint32_t kBlock = 16; // the widest copy

bool HasJdlzHeader(const std::uint8_t* input)
{
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (input[i] != kJdlzMagic[i]) {
            return false;
        }
    }
    return input[kJdlzFormatAt] == kJdlzFormat;
}

// The number of literals that a flag register starts with: the zero bits below its lowest set
// one, which the sentinel bit bounds. One bit-scan instruction where the compiler offers it;
// the loop elsewhere (the host's tests build it too).
std::uint32_t LiteralRunOf(std::uint32_t flags)
{
#if (defined(__GNUC__) || defined(__clang__)) && !defined(SETUP_JDLZ_PORTABLE)
    return static_cast<std::uint32_t>(__builtin_ctz(flags));
#else
    std::uint32_t run = 0;
    for (; (flags & 1u) == 0; flags >>= 1)
        ++run;
    return run;
#endif
}

template <std::size_t N>
void CopyBlock(std::uint8_t* to, const std::uint8_t* from)
{
    std::uint8_t block[N];
    std::memcpy(block, from, N);
    std::memcpy(to, block, N);
}

// Copies `count` bytes in increasing order and writes nothing outside to .. to + count.
// When `from` lies before `to` in the same buffer, it must lie at least min(count, 16) bytes
// before it: each block then reads only bytes that are already final. Tokens are short and
// their lengths vary, so the common lengths share as few branches as possible.
void CopyForward(std::uint8_t* to, const std::uint8_t* from, std::uint32_t count)
{
    if (count > kBlock) {
        std::uint32_t done = 0;
        for (; count - done > kBlock; done += kBlock) {
            CopyBlock<kBlock>(to + done, from + done);
        }
        CopyBlock<kBlock>(to + count - kBlock, from + count - kBlock);
    } else if (count >= 4) {
        // Four blocks of 4 at 0, 4, 8 and 12, each pulled back to end by `count`.
        const std::uint32_t last = count - 4;
        CopyBlock<4>(to, from);
        CopyBlock<4>(to + std::min(4u, last), from + std::min(4u, last));
        CopyBlock<4>(to + std::min(8u, last), from + std::min(8u, last));
        CopyBlock<4>(to + last, from + last);
    } else if (count != 0) {
        // The first, the middle and the last byte, in this order.
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

// Writes `count` bytes at `to` that repeat the `distance` bytes before it, distance below
// 16, as a byte-by-byte forward copy would: the period is spread over 16 bytes, which are
// stored a whole number of periods apart.
void RepeatPeriod(std::uint8_t* to, std::uint32_t distance, std::uint32_t count)
{
    const std::uint8_t* period = to - distance;
    std::uint8_t pattern[kBlock];
    for (std::uint32_t i = 0; i < distance; ++i) {
        pattern[i] = period[i];
    }
    for (std::uint32_t i = distance; i < kBlock; ++i) {
        pattern[i] = pattern[i - distance];
    }
    const std::uint32_t step = kBlock - kBlock % distance;
    std::uint32_t done = 0;
    for (; count - done >= kBlock; done += step) {
        CopyBlock<kBlock>(to + done, pattern);
    }
    CopyForward(to + done, pattern, count - done);
}

// A match of `count` bytes from `distance` back, count already cut at the output's end.
void CopyMatch(std::uint8_t* to, std::uint32_t distance, std::uint32_t count)
{
    if (distance >= std::min(count, kBlock)) {
        CopyForward(to, to - distance, count);
    } else {
        RepeatPeriod(to, distance, count);
    }
}

} // namespace

void WriteJdlzHeader(std::uint8_t* header, std::uint32_t outputSize, std::uint32_t totalLength)
{
    for (std::uint32_t i = 0; i < 4; ++i) {
        header[i] = kJdlzMagic[i];
    }
    header[kJdlzFormatAt] = kJdlzFormat;
    WriteLe32(header + kJdlzOutputSizeAt, outputSize);
    WriteLe32(header + kJdlzLengthAt, totalLength);
}

// Bounds, held for every token:
//  - input is read only at positions below `length`: a run of literals is cut to the bytes
//    left, a match is refused unless both its bytes are there, and a flag byte is read only
//    when `in` is below `length`; `in` never passes it;
//  - a match reads output from out - distance on, which is not negative since distance <= out,
//    and only bytes that are final when it reads them (CopyMatch);
//  - output is written only at positions below `size`: a run of literals and a match are cut
//    to the room left, and a match still advances `out` over the bytes cut.
std::uint32_t DecompressJdlz(const std::uint8_t* input, std::uint8_t* output)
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
            // All the literals up to the next match or the end of the flag byte at once (the
            // sentinel bit ends the run), or up to the end of the stream, which ends the loop.
            // Literals past `size` are dropped and leave `out` where it is.
            const std::uint32_t run = std::min(LiteralRunOf(flags1), length - in);
            if (out < size) {
                const std::uint32_t kept = std::min(run, size - out);
                CopyForward(output + out, input + in, kept);
                out += kept;
            }
            in += run;
            flags1 >>= run;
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
            if (out < size) {
                CopyMatch(output + out, distance, std::min(count, size - out));
            }
            // Saturating rather than wrapping: that far past the end, `out` only ever meets
            // the distance test, which it passes either way.
            out = count < kMaxPosition - out ? out + count : kMaxPosition;
            flags1 >>= 1;
            flags2 >>= 1;
        }

        // A new flags1 byte comes before a new flags2 byte when one match used up both.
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
