/*
 * Checks the compressor that the other tests use to make configuration files, by decoding what it
 * writes. CompressJdlz output goes straight to DecompressJdlz, with a size limit for each case,
 * while MakeDrovanFile output takes the longer path through the header check and
 * ExpandConfigPayload into a record.
 */
#include "config/drovan_writer.h"

#include "config/config_payload.h"
#include "config/jdlz.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/records.h"
#include "tests/support/test_data.h"

namespace {

Bytes Repeated(const Bytes& block, std::size_t times)
{
    Bytes bytes;
    for (std::size_t i = 0; i < times; ++i) {
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

struct RoundTripCase {
    const char* name;
    Bytes data;
    std::size_t maxStreamSize; // shows that matches were found where they pay
};

// The smallest stream is a 16-byte header and two flag bytes, 18 in all. Seven literals make 25;
// the eighth uses up the flags and makes another flag byte due, so eight make 18 + 8 + 1 = 27. Far
// matches reach back 2047 + 17 = 2064 bytes, so a block repeated at 2065 has to be stored as
// literals, and its limit allows for both copies in full.
std::vector<RoundTripCase> RoundTripCases()
{
    const Bytes block300 = RandomBytes(300, 7);
    return {
            {"nothing", {}, 18},
            {"one byte", {42}, 19},
            {"seven literals", RandomBytes(7, 1), 25},
            {"eight literals: a trailing flags1 byte", RandomBytes(8, 2), 27},
            {"nine literals", RandomBytes(9, 3), 28},
            {"random, no matches to find", RandomBytes(5000, 4), 5000 + 5000 / 8 + 20},
            {"a run longer than one near match", Bytes(10000, 'r'), 40},
            {"period 3", Repeated({1, 2, 3}, 3000), 30},
            {"period 16, the longest near distance", Repeated(RandomBytes(16, 5), 500), 60},
            {"period 17, the shortest far distance", Repeated(RandomBytes(17, 6), 500), 700},
            {"a block repeated at distance 300", Repeated(block300, 20), 300 + 600},
            {"a block repeated at distance 2064", Repeated(RandomBytes(2064, 8), 2),
             2064 + 2064 / 8 + 400},
            {"a block repeated at distance 2065, out of reach", Repeated(RandomBytes(2065, 9), 2),
             2 * 2065 + 2 * 2065 / 8 + 20},
            {"mixed", Join({RandomBytes(700, 10), Bytes(5000, 0), Repeated(block300, 3)}), 2000},
    };
}

TEST(CompressJdlz, RoundTripsThroughTheDecoder)
{
    for (const RoundTripCase& c : RoundTripCases()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = CompressJdlz(c.data);
        ASSERT_GE(stream.size(), 18u);
        EXPECT_EQ(LittleEndianAt(stream, 8), c.data.size());
        EXPECT_EQ(LittleEndianAt(stream, 12), stream.size());
        EXPECT_LE(stream.size(), c.maxStreamSize);

        // Sixteen bytes past the data must still hold 0xEE, which shows a write beyond the stated
        // output size.
        Bytes output(c.data.size() + 16, 0xEE);
        const std::uint32_t result = DecompressJdlz(stream.data(), output.data());
        // Success returns the output size, so for empty data it is 0, the same value as a failure.
        EXPECT_EQ(result, c.data.empty() ? 0u : c.data.size());
        EXPECT_EQ(Slice(output, 0, c.data.size()), c.data);
        EXPECT_EQ(Slice(output, c.data.size(), 16), Bytes(16, 0xEE));
    }
}

bool ExpandFile(const Bytes& file, CarConfigRecord& record)
{
    std::uint32_t version = 0;
    if (CheckConfigHeader(file.data(), file.size(), version) != ConfigFault::None) {
        return false;
    }
    // The payload goes behind room for the JDLZ header, and the length passed on counts the
    // payload without that room.
    Bytes work(kJdlzHeaderSize);
    work.insert(work.end(), file.begin() + kConfigHeaderSize, file.end());
    return ExpandConfigPayload(work.data(),
                               static_cast<std::uint32_t>(file.size() - kConfigHeaderSize), record);
}

TEST(MakeDrovanFile, ExpandsThroughTheConfigPayloadPath)
{
    // 40 + 11 * 4 = 84 bytes, exactly one record, so nothing is cut or left over.
    const Bytes record = Join({RandomBytes(40, 11), Repeated({0, 0, 0x80, 0x3F}, 11)});
    const Bytes file = MakeDrovanFile(record);
    EXPECT_EQ(Slice(file, 0, 8), Bytes({'C', 'C', 'F', 'G', 1, 0, 0, 0}));

    CarConfigRecord expanded{};
    ASSERT_TRUE(ExpandFile(file, expanded));
    EXPECT_EQ(BytesOf(expanded), record);
}

TEST(MakeDrovanFile, ShorterAndLongerData)
{
    const Bytes shorter = RandomBytes(40, 12);
    // The record must start at zero: 40 bytes of data leave its last 44 as they were.
    CarConfigRecord expanded{};
    ASSERT_TRUE(ExpandFile(MakeDrovanFile(shorter), expanded));
    EXPECT_EQ(BytesOf(expanded), Join({shorter, Bytes(44, 0)}));

    // The record can be reused without clearing, since 300 bytes of data overwrite all 84 and the
    // rest is dropped.
    const Bytes longer = RandomBytes(300, 13);
    ASSERT_TRUE(ExpandFile(MakeDrovanFile(longer), expanded));
    EXPECT_EQ(BytesOf(expanded), Slice(longer, 0, 84));
}

} // namespace
