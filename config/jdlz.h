#pragma once

#include <cstdint>

// JDLZ, a byte-oriented LZ77 format: literal bytes and two-byte matches into the output
// produced so far, steered by two streams of flag bits whose bytes are interleaved with the
// tokens. Multi-byte numbers are little-endian.
//
// Header, 16 bytes: the magic, the format byte, three bytes nobody reads, the output size S
// (32-bit) and the total length T of header and stream (32-bit).
constexpr std::uint8_t kJdlzMagic[4] = {'J', 'D', 'L', 'Z'};
constexpr std::uint8_t kJdlzFormat = 2;
constexpr std::uint32_t kJdlzFormatAt = 4;
constexpr std::uint32_t kJdlzOutputSizeAt = 8;
constexpr std::uint32_t kJdlzLengthAt = 12;
constexpr std::uint32_t kJdlzHeaderSize = 16;

// The stream opens with its first flags1 byte and its first flags2 byte; tokens follow.
// A flag byte is used from its lowest bit up. flags1 has one bit per token, 1 for a match;
// flags2 one bit per match, 1 for a near match. The next flags1 byte is due in the stream
// right after the token that used the eighth bit of the previous one, and the next flags2
// byte right after that, in this order.
constexpr std::uint32_t kJdlzTokensAt = kJdlzHeaderSize + 2;

// A match is two bytes b0 b1 and copies L bytes from D bytes back in the output.
//  - near: b0 = (L - 3) >> 8 << 4 | (D - 1), b1 = (L - 3) & 0xFF; L 3..4098, D 1..16.
//  - far:  b0 = (D - 17) >> 8 << 5 | (L - 3), b1 = (D - 17) & 0xFF; L 3..34, D 17..2064.
constexpr std::uint32_t kJdlzMinMatch = 3;
constexpr unsigned kJdlzNearDistanceBits = 4; // the low bits of b0
constexpr std::uint32_t kJdlzNearMaxDistance = 1u << kJdlzNearDistanceBits;
constexpr std::uint32_t kJdlzNearMaxLength =
        kJdlzMinMatch + (1u << (16 - kJdlzNearDistanceBits)) - 1;
constexpr unsigned kJdlzFarLengthBits = 5; // the low bits of b0
constexpr std::uint32_t kJdlzFarMinDistance = kJdlzNearMaxDistance + 1;
constexpr std::uint32_t kJdlzFarMaxDistance =
        kJdlzFarMinDistance + (1u << (16 - kJdlzFarLengthBits)) - 1;
constexpr std::uint32_t kJdlzFarMaxLength = kJdlzMinMatch + (1u << kJdlzFarLengthBits) - 1;

// Writes a header of format 2 for output size S and total length T; bytes 5 to 7 keep what
// they held.
void WriteJdlzHeader(std::uint8_t* header, std::uint32_t outputSize, std::uint32_t totalLength);

// Expands a JDLZ stream. `input` holds the header followed by the stream, T bytes in all;
// `output` has room for S bytes and does not overlap `input`.
//
// Returns S when the stream was decoded to its end, and 0 (also for S = 0) when:
//  - the magic or the format byte is wrong: then nothing past the header is read and
//    nothing is written;
//  - T is below 18, a match's second byte or a due flag byte lies at or past T, or a match
//    reaches back before the first output byte: a corrupted stream, whose bytes decoded
//    before the fault stay in the output.
// The stream is read only below T and output is written only below S: literals past S are
// dropped and matches cut there, which is no failure. Output bytes that the stream does not
// produce keep their earlier content. A match whose distance is below its length repeats
// the bytes it is producing, as a byte-by-byte forward copy does.
std::uint32_t DecompressJdlz(const std::uint8_t* input, std::uint8_t* output);
