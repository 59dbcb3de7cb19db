/*
 * Tests the header check and the payload expansion of a configuration file on byte buffers in
 * memory, with no file or dialog involved. Streams are written in readable JDLZ form, lowered by
 * payloadShift and put behind a file header. For expansion, the payload then moves to a work
 * buffer with room in front for a JDLZ header, which ExpandConfigPayload fills in before decoding
 * into the record.
 */
#include "config/config_payload.h"
#include "config/payload_shift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The cast keeps the low eight bits, so a byte smaller than the shift wraps round and adding the
// shift back still restores it.
Bytes Lowered(const Bytes& stream)
{
    Bytes payload;
    for (std::uint8_t byte : stream) {
        payload.push_back(static_cast<std::uint8_t>(byte - payloadShift));
    }
    return payload;
}

Bytes FileWithPayload(const Bytes& payload)
{
    Bytes file = {'C', 'C', 'F', 'G', 1, 0, 0, 0};
    // Nonzero filler after the version: a check that demanded zeros there would fail the valid
    // header.
    file.resize(kConfigHeaderSize, 0xA5);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

Bytes RecordOf(const CarConfigRecord& record)
{
    return Bytes(RecordBytes(record), RecordBytes(record) + kCarConfigRecordSize);
}

// The payload in a work buffer of exactly N + 16 bytes, as the reader holds it.
Bytes WorkBuffer(const Bytes& file)
{
    // The filler shows which header bytes the expansion writes and which it leaves.
    Bytes work(kJdlzHeaderSize, 0x77);
    work.insert(work.end(), file.begin() + kConfigHeaderSize, file.end());
    return work;
}

struct PayloadCase {
    const char* name;
    Bytes stream; // as restored, from the first flag byte on
    bool succeeds;
    std::string produced; // the record's first bytes; the rest stays zero
};

// In the ten-byte case, flag byte 08 gives three literals, a match, then a literal. Match 02 03
// has distance 2 + 1 = 3 and length 3 + 3 = 6, so ABC grows to ABCABCABC before X.
const PayloadCase kPayloadCases[] = {
        {"two flag bytes: nothing produced", {0x00, 0x00}, true, ""},
        {"no payload", {}, false, ""},
        {"one byte of payload", {0x00}, false, ""},
        {"fewer than 84 bytes", {0x08, 0x01, 'A', 'B', 'C', 0x02, 0x03, 'X'}, true, "ABCABCABCX"},
        {"more than 84 bytes", {0x02, 0x01, 'Q', 0xF0, 0xFF}, true, std::string(84, 'Q')},
        {"ends inside a match", {0x08, 0x01, 'A', 'B', 'C', 0x02}, false, "ABC"},
};

TEST(ExpandConfigPayload, RestoresAndExpandsIntoTheRecord)
{
    for (const PayloadCase& c : kPayloadCases) {
        SCOPED_TRACE(c.name);
        Bytes work = WorkBuffer(FileWithPayload(Lowered(c.stream)));
        CarConfigRecord record{};
        // Counts the payload alone, without the 16 bytes in front; it is 0 for the empty stream.
        const auto payloadLength = static_cast<std::uint32_t>(work.size() - kJdlzHeaderSize);
        EXPECT_EQ(ExpandConfigPayload(work.data(), payloadLength, record), c.succeeds);
        Bytes expected(c.produced.begin(), c.produced.end());
        expected.resize(kCarConfigRecordSize, 0);
        EXPECT_EQ(RecordOf(record), expected);
    }
}

TEST(ExpandConfigPayload, WritesTheJdlzHeaderAndRestoresInPlace)
{
    const Bytes stream = {0x08, 0x01, 'A', 'B', 'C', 0x02, 0x03, 'X'};
    Bytes work = WorkBuffer(FileWithPayload(Lowered(stream)));
    CarConfigRecord record{};
    ASSERT_TRUE(ExpandConfigPayload(work.data(), 8, record));
    // Output size 84, then total length 16 + 8 = 24; bytes 5 to 7 keep their filler.
    const Bytes expected = {'J', 'D', 'L', 'Z', 2,    0x77, 0x77, 0x77, 84,  0,    0,    0,
                            24,  0,   0,   0,   0x08, 0x01, 'A',  'B',  'C', 0x02, 0x03, 'X'};
    EXPECT_EQ(work, expected);
}

TEST(ConfigHeader, CutShortThenMagicThenVersionInThatOrder)
{
    const Bytes header = FileWithPayload({});
    std::uint32_t version = 0;
    EXPECT_EQ(CheckConfigHeader(header.data(), header.size(), version), ConfigFault::None);
    EXPECT_EQ(version, 1u);
    // One byte short of the header is cut short, whatever it holds.
    Bytes cut = header;
    // With the magic wrong too, CannotLoad proves that the length is tested first.
    cut[0] = 'X';
    EXPECT_EQ(CheckConfigHeader(cut.data(), kConfigHeaderSize - 1, version),
              ConfigFault::CannotLoad);

    for (std::size_t i = 0; i < 4; ++i) {
        Bytes wrong = header;
        wrong[i] = 'X';
        wrong[4] = 2; // the version is not read past a wrong magic
        // Differs from both 1 and the 2 stored above, so any write to it would show.
        version = 7;
        EXPECT_EQ(CheckConfigHeader(wrong.data(), wrong.size(), version), ConfigFault::InvalidType)
                << "magic byte " << i;
        EXPECT_EQ(version, 7u) << "magic byte " << i;
    }

    // The version is a little-endian 32-bit word.
    const struct {
        std::uint8_t bytes[4];
        std::uint32_t version;
    } versions[] = {{{2, 0, 0, 0}, 2u},
                    {{0, 0, 0, 1}, 0x01000000u},
                    {{1, 1, 0, 0}, 0x101u},
                    {{0xFF, 0xFF, 0xFF, 0xFF}, 4294967295u}};
    // Bytes 1, 1, 0, 0 make 257: comparing only the low byte would accept it.
    for (const auto& c : versions) {
        Bytes other = header;
        std::copy(c.bytes, c.bytes + 4, other.begin() + 4);
        EXPECT_EQ(CheckConfigHeader(other.data(), other.size(), version),
                  ConfigFault::UnsupportedVersion)
                << c.version;
        EXPECT_EQ(version, c.version);
    }
}

} // namespace
