#include "config/drovan_writer.h"
#include "config/jdlz.h"
#include "tests/config/jdlz_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_data.h"

namespace {

constexpr std::uint8_t kUntouched = 0xEE; // what the output held before the call
constexpr std::size_t kGuardSize = 32;    // bytes after the output's end that must stay

Bytes Repeat(std::uint8_t byte, std::size_t count) { return Bytes(count, byte); }

// Header and stream in one exact-size heap block, so that AddressSanitizer reports any read
// at or past offset T.
Bytes JdlzInput(std::uint32_t outputSize, const Bytes& stream)
{
    Bytes input = Join({BytesOf("JDLZ"), {2, 0, 0, 0}, Bytes(8, 0), stream});
    PutLittleEndian(input, 8, outputSize);
    PutLittleEndian(input, 12, static_cast<std::uint32_t>(input.size()));
    return input;
}

// Every stream test runs on the product's decoder and on the plain one it must equal.
struct Decoder {
    const char* name;
    std::uint32_t (*decompress)(const std::uint8_t* input, std::uint8_t* output);
};

const Decoder kDecoders[] = {
        {"DecompressJdlz", DecompressJdlz},
        {"DecompressJdlzReference", DecompressJdlzReference},
};

struct Decoded {
    std::uint32_t result;
    Bytes output; // the S bytes of the output buffer after the call
    Bytes guard;  // the bytes behind them
};

Decoded Decode(const Decoder& decoder, const Bytes& input, std::uint32_t outputSize)
{
    Bytes buffer(outputSize + kGuardSize, kUntouched);
    const std::uint32_t result = decoder.decompress(input.data(), buffer.data());
    return {result, Slice(buffer, 0, outputSize), Slice(buffer, outputSize, kGuardSize)};
}

struct StreamCase {
    const char* name;
    std::uint32_t outputSize;
    Bytes stream;   // from the first flag byte on
    bool succeeds;  // result S, otherwise 0
    Bytes expected; // all S bytes of the output afterwards
};

// Near match b0 b1: (count high nibble << 4 | distance - 1), count low byte; count = L - 3.
// Far match b0 b1: (distance count high bits << 5 | L - 3), distance count low byte;
// distance count = D - 17.
const Bytes kAbc = {0x08, 0x01, 'A', 'B', 'C', 0x02, 0x03, 'X'};
const Bytes kAbcOneByteMatch = {0x08, 0x01, 'A', 'B', 'C', 0x00, 0x00, 'X'};

// Sixteen literals, eight near matches (D = 16, L = 3), then the due flags1 byte 01 and the
// due flags2 byte 00: one far match 00 00 (L = 3, D = 17). Swapped, flags1 = 00 makes the
// last two bytes literals.
Bytes RefillStream(std::uint8_t nextFlags1, std::uint8_t nextFlags2)
{
    Bytes stream = Join({{0x00, 0xFF}, BytesOf("ABCDEFGH"), {0x00}, BytesOf("IJKLMNOP"), {0xFF}});
    for (int i = 0; i < 8; ++i) {
        stream.insert(stream.end(), {0x0F, 0x00});
    }
    return Join({stream, {nextFlags1, nextFlags2, 0x00, 0x00}});
}

// A literal and eight near matches 00 00 (D = 1, L = 3): nine tokens, so flags1 is refilled
// after the eighth, and flags2 is due after the ninth.
Bytes EightMatchesAfterLiteral()
{
    Bytes stream = {0xFE, 0xFF, 'A'};
    for (int i = 0; i < 7; ++i) {
        stream.insert(stream.end(), {0x00, 0x00});
    }
    return Join({stream, {0x01, 0x00, 0x00}});
}

const Bytes kRefilled = Join({BytesOf("ABCDEFGHIJKLMNOP"), BytesOf("ABCDEFGHIJKLMNOPABCDEFGH")});

std::vector<StreamCase> StreamCases()
{
    // One case a line or two, as laid out by hand.
    // clang-format off
    return {
        {"worked stream ABCABCABCX", 10, kAbc, true, BytesOf("ABCABCABCX")},
        {"output longer than S is cut inside a match", 5, kAbc, true, BytesOf("ABCAB")},
        {"S = 2: C dropped, match beyond S, X dropped", 2, kAbcOneByteMatch, true, BytesOf("AB")},
        {"S = 0 writes nothing and fails", 0, {0x00, 0x00, 'A', 'B'}, false, {}},
        {"a dropped literal does not advance out", 1, {0x04, 0x01, 'A', 'B', 0x01, 0x00}, false,
         BytesOf("A")},
        {"fewer bytes than S leave the rest untouched", 12, kAbc, true,
         Join({BytesOf("ABCABCABCX"), Repeat(kUntouched, 2)})},
        {"T = 18: flag bytes only", 4, {0x00, 0x00}, true, Repeat(kUntouched, 4)},
        {"T = 17", 4, {0x00}, false, Repeat(kUntouched, 4)},
        {"T = 16", 4, {}, false, Repeat(kUntouched, 4)},
        {"overlapping near match 00 00 after A", 5, {0x02, 0x01, 'A', 0x00, 0x00}, true,
         Join({BytesOf("AAAA"), {kUntouched}})},
        {"largest near match F0 FF: L 4098, D 1", 4100, {0x02, 0x01, 'Z', 0xF0, 0xFF}, true,
         Join({Repeat('Z', 4099), {kUntouched}})},
        // F A R, a dot, a near match of 274 dots (10 0F), then far 20 05: L 3, D 278.
        {"far match 20 05: L 3, D 278", 282,
         {0x30, 0x01, 'F', 'A', 'R', '.', 0x10, 0x0F, 0x20, 0x05}, true,
         Join({BytesOf("FAR"), Repeat('.', 275), BytesOf("FAR"), {kUntouched}})},
        // 34 Y (Y, near 00 1E), 2030 X (X, near 70 EA), then far FF FF: L 34, D 2064.
        {"largest far match FF FF: L 34, D 2064", 2099,
         {0x1A, 0x03, 'Y', 0x00, 0x1E, 'X', 0x70, 0xEA, 0xFF, 0xFF}, true,
         Join({Repeat('Y', 34), Repeat('X', 2030), Repeat('Y', 34), {kUntouched}})},
        {"far match while out is 5", 8, {0x20, 0x00, 'a', 'b', 'c', 'd', 'e', 0x00, 0x00}, false,
         Join({BytesOf("abcde"), Repeat(kUntouched, 3)})},
        {"far match at D = out = 17", 21,
         Join({{0x00, 0x00}, BytesOf("ABCDEFGH"), {0x00}, BytesOf("IJKLMNOP"), {0x02},
               BytesOf("Q"), {0x00, 0x00}}),
         true, Join({BytesOf("ABCDEFGHIJKLMNOPQABC"), {kUntouched}})},
        {"near match with D 2 while out is 1", 4, {0x02, 0x01, 'A', 0x01, 0x00}, false,
         Join({BytesOf("A"), Repeat(kUntouched, 3)})},
        {"stream ends after a match's first byte", 4, {0x02, 0x01, 'A', 0x00}, false,
         Join({BytesOf("A"), Repeat(kUntouched, 3)})},
        {"refill order: flags1 byte, then flags2 byte", 44, RefillStream(0x01, 0x00), true,
         Join({kRefilled, BytesOf("HIJ"), {kUntouched}})},
        {"refill order: the same bytes swapped", 44, RefillStream(0x00, 0x01), true,
         Join({kRefilled, {0x00, 0x00}, Repeat(kUntouched, 2)})},
        {"eight literals and the due flags1 byte", 9,
         Join({{0x00, 0x00}, BytesOf("ABCDEFGH"), {0x00}}), true,
         Join({BytesOf("ABCDEFGH"), {kUntouched}})},
        {"eight literals, due flags1 byte missing", 9, Join({{0x00, 0x00}, BytesOf("ABCDEFGH")}),
         false, Join({BytesOf("ABCDEFGH"), {kUntouched}})},
        {"eighth match and the due flags2 byte", 26, Join({EightMatchesAfterLiteral(), {0x00}}),
         true, Join({Repeat('A', 25), {kUntouched}})},
        {"eighth match, due flags2 byte missing", 26, EightMatchesAfterLiteral(), false,
         Join({Repeat('A', 25), {kUntouched}})},
    };
    // clang-format on
}

TEST(DecompressJdlz, DecodesStreams)
{
    for (const Decoder& decoder : kDecoders) {
        SCOPED_TRACE(decoder.name);
        for (const StreamCase& c : StreamCases()) {
            SCOPED_TRACE(c.name);
            const Decoded decoded =
                    Decode(decoder, JdlzInput(c.outputSize, c.stream), c.outputSize);
            EXPECT_EQ(decoded.result, c.succeeds ? c.outputSize : 0u);
            EXPECT_EQ(decoded.output, c.expected);
            EXPECT_EQ(decoded.guard, Repeat(kUntouched, kGuardSize)) << "written at or past S";
        }
    }
}

struct HeaderCase {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
    bool succeeds;
};

const HeaderCase kHeaderCases[] = {
        {"magic JDLY", 3, 'Y', false},    {"magic jDLZ", 0, 'j', false},
        {"format byte 1", 4, 1, false},   {"format byte 3", 4, 3, false},
        {"header byte 5", 5, 0xFF, true}, {"header byte 6", 6, 0x12, true},
        {"header byte 7", 7, 0x80, true},
};

TEST(DecompressJdlz, ChecksOnlyMagicAndFormatByte)
{
    for (const Decoder& decoder : kDecoders) {
        SCOPED_TRACE(decoder.name);
        for (const HeaderCase& c : kHeaderCases) {
            SCOPED_TRACE(c.name);
            Bytes input = JdlzInput(10, kAbc);
            input[c.offset] = c.value;
            const Decoded decoded = Decode(decoder, input, 10);
            EXPECT_EQ(decoded.result, c.succeeds ? 10u : 0u);
            EXPECT_EQ(decoded.output, c.succeeds ? BytesOf("ABCABCABCX") : Repeat(kUntouched, 10));
        }
    }
}

// A bad header is refused before T is looked at: the buffer may be as short as the header.
TEST(DecompressJdlz, WrongHeaderReadsNoFurther)
{
    Bytes input = JdlzInput(10, {});
    input[4] = 1;
    PutLittleEndian(input, 12, 1000);
    for (const Decoder& decoder : kDecoders) {
        SCOPED_TRACE(decoder.name);
        EXPECT_EQ(Decode(decoder, input, 10).output, Repeat(kUntouched, 10));
    }
}

// Dropped match bytes still count: after more than 4 GiB of them, a far match must still
// find its distance within the output, as it would were the output position unbounded.
TEST(DecompressJdlz, OutputPositionPastSDoesNotWrap)
{
    // A literal, then near matches only (every flag bit 1), whose lengths add up to
    // 1 + 1048064 * 4098 + 1028 = 2^32 + 5 output positions, then a far match with D 17.
    Bytes stream = {0xFE, 0xFF, 'A'};
    int flags1Left = 7;
    int flags2Left = 8;
    std::size_t flags2At = 1;
    auto addMatch = [&](std::uint8_t b0, std::uint8_t b1) {
        stream.insert(stream.end(), {b0, b1});
        if (--flags1Left == 0) {
            stream.push_back(0xFF);
            flags1Left = 8;
        }
        if (--flags2Left == 0) {
            flags2At = stream.size();
            stream.push_back(0xFF);
            flags2Left = 8;
        }
    };
    for (int i = 0; i < 1048064; ++i) {
        addMatch(0xF0, 0xFF);
    }
    addMatch(0x40, 0x01);
    const int farBit = 8 - flags2Left;
    stream[flags2At] = static_cast<std::uint8_t>(stream[flags2At] & ~(1u << farBit));
    addMatch(0x00, 0x00);

    const Bytes input = JdlzInput(1, stream);
    for (const Decoder& decoder : kDecoders) {
        SCOPED_TRACE(decoder.name);
        const Decoded decoded = Decode(decoder, input, 1);
        EXPECT_EQ(decoded.result, 1u);
        EXPECT_EQ(decoded.output, BytesOf("A"));
        EXPECT_EQ(decoded.guard, Repeat(kUntouched, kGuardSize));
    }
}

// `period` random bytes repeated up to `count` bytes.
Bytes Periodic(std::size_t period, std::size_t count)
{
    const Bytes pattern = RandomBytes(period, static_cast<std::uint32_t>(period));
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = pattern[i % period];
    }
    return bytes;
}

// Literal runs of 1 to 17 bytes, so that runs end on, before and across flag bytes, each
// followed by a match of the first five bytes.
Bytes LiteralRuns()
{
    Bytes bytes = RandomBytes(20, 99);
    const Bytes head(bytes.begin(), bytes.begin() + 5);
    for (std::uint32_t run = 1; run <= 17; ++run) {
        bytes = Join({bytes, RandomBytes(run, 200 + run), head});
    }
    return bytes;
}

// Streams for the block copies' edges, each with its header, as (data size, stream).
struct EdgeStream {
    std::uint32_t dataSize;
    Bytes stream; // from the first flag byte on
};

EdgeStream Compressed(const Bytes& data)
{
    const Bytes input = CompressJdlz(data);
    return {static_cast<std::uint32_t>(data.size()), Slice(input, 16, input.size() - 16)};
}

std::vector<EdgeStream> EdgeStreams()
{
    std::vector<EdgeStream> streams;
    // Near matches that overlap what they write, every period, from the shortest match to
    // past the longest one.
    for (std::size_t period = 1; period <= kJdlzNearMaxDistance; ++period) {
        for (std::size_t count :
             {3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, kJdlzNearMaxLength + 40}) {
            streams.push_back(Compressed(Periodic(period, period + count)));
        }
    }
    // Far matches, overlapping when the distance is below the length.
    for (std::size_t distance : {17u, 18u, 24u, 32u, 33u, 34u, 100u, kJdlzFarMaxDistance}) {
        streams.push_back(Compressed(Periodic(distance, distance + 80)));
    }
    streams.push_back(Compressed(LiteralRuns()));
    for (const StreamCase& c : StreamCases()) {
        streams.push_back({c.outputSize, c.stream});
    }
    return streams;
}

// Output buffers of both decoders start with the same bytes, a pattern rather than one
// value so that a byte copied from the wrong place shows.
Bytes GuardedBuffer(std::uint32_t outputSize)
{
    Bytes buffer(outputSize + kGuardSize);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<std::uint8_t>(i * 7 + 0x5A);
    }
    return buffer;
}

bool DecodesLikeTheReference(const Bytes& input, std::uint32_t outputSize)
{
    Bytes fast = GuardedBuffer(outputSize);
    Bytes plain = GuardedBuffer(outputSize);
    const std::uint32_t fastResult = DecompressJdlz(input.data(), fast.data());
    const std::uint32_t plainResult = DecompressJdlzReference(input.data(), plain.data());
    EXPECT_EQ(fastResult, plainResult) << "T " << input.size() << ", S " << outputSize;
    EXPECT_EQ(fast, plain) << "T " << input.size() << ", S " << outputSize;
    return fastResult == plainResult && fast == plain;
}

std::vector<std::uint32_t> OutputSizes(std::uint32_t dataSize)
{
    return {0,
            1,
            2,
            3,
            5,
            8,
            15,
            16,
            17,
            31,
            33,
            dataSize / 2,
            std::max(dataSize, 1u) - 1,
            dataSize,
            dataSize + 5};
}

// Every stream cut after each of its bytes (corrupt and early-ended tails), into outputs
// that cut its matches at many places.
TEST(DecompressJdlz, MatchesTheReferenceOnEveryPrefix)
{
    for (const EdgeStream& edge : EdgeStreams()) {
        for (std::size_t end = 0; end <= edge.stream.size(); ++end) {
            const Bytes prefix = Slice(edge.stream, 0, end);
            for (std::uint32_t outputSize : OutputSizes(edge.dataSize)) {
                if (!DecodesLikeTheReference(JdlzInput(outputSize, prefix), outputSize)) {
                    return;
                }
            }
        }
    }
}

// Every stream with each of its bytes changed: wrong flags, lengths and distances, among
// them distances that reach before the output.
TEST(DecompressJdlz, MatchesTheReferenceOnEveryChangedByte)
{
    for (const EdgeStream& edge : EdgeStreams()) {
        for (std::size_t at = 0; at < edge.stream.size(); ++at) {
            for (unsigned change : {0x01u, 0x10u, 0x80u, 0xFFu}) {
                Bytes changed = edge.stream;
                changed[at] = static_cast<std::uint8_t>(changed[at] ^ change);
                for (std::uint32_t outputSize : {edge.dataSize / 2, edge.dataSize}) {
                    if (!DecodesLikeTheReference(JdlzInput(outputSize, changed), outputSize)) {
                        return;
                    }
                }
            }
        }
    }
}

} // namespace
