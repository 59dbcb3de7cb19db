#include "tools/drovan_writer.h"

#include "config/config_payload.h"
#include "config/jdlz.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Random(std::size_t count, std::uint32_t seed)
{
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

Bytes Repeated(const Bytes& block, std::size_t times)
{
    Bytes bytes;
    for (std::size_t i = 0; i < times; ++i) {
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::uint32_t ReadLe32(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

struct RoundTripCase {
    const char* name;
    Bytes data;
    std::size_t maxStreamSize;  // shows that matches were found where they pay
};

std::vector<RoundTripCase> RoundTripCases()
{
    const Bytes block300 = Random(300, 7);
    return {
        {"nothing", {}, 18},
        {"one byte", {42}, 19},
        {"seven literals", Random(7, 1), 25},
        {"eight literals: a trailing flags1 byte", Random(8, 2), 27},
        {"nine literals", Random(9, 3), 28},
        {"random, no matches to find", Random(5000, 4), 5000 + 5000 / 8 + 20},
        {"a run longer than one near match", Bytes(10000, 'r'), 40},
        {"period 3", Repeated({1, 2, 3}, 3000), 30},
        {"period 16, the longest near distance", Repeated(Random(16, 5), 500), 60},
        {"period 17, the shortest far distance", Repeated(Random(17, 6), 500), 700},
        {"a block repeated at distance 300", Repeated(block300, 20), 300 + 600},
        {"a block repeated at distance 2064", Repeated(Random(2064, 8), 2),
         2064 + 2064 / 8 + 400},
        {"a block repeated at distance 2065, out of reach", Repeated(Random(2065, 9), 2),
         2 * 2065 + 2 * 2065 / 8 + 20},
        {"mixed", Concat(Concat(Random(700, 10), Bytes(5000, 0)), Repeated(block300, 3)), 2000},
    };
}

TEST(CompressJdlz, RoundTripsThroughTheDecoder)
{
    for (const RoundTripCase& c : RoundTripCases()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = CompressJdlz(c.data);
        ASSERT_GE(stream.size(), 18u);
        EXPECT_EQ(ReadLe32(stream, 8), c.data.size());
        EXPECT_EQ(ReadLe32(stream, 12), stream.size());
        EXPECT_LE(stream.size(), c.maxStreamSize);

        Bytes output(c.data.size() + 16, 0xEE);
        const std::uint32_t result = DecompressJdlz(stream.data(), output.data());
        EXPECT_EQ(result, c.data.empty() ? 0u : c.data.size());
        EXPECT_EQ(Bytes(output.begin(), output.begin() + std::ptrdiff_t(c.data.size())), c.data);
        EXPECT_EQ(Bytes(output.end() - 16, output.end()), Bytes(16, 0xEE));
    }
}

bool ExpandFile(const Bytes& file, CarConfigRecord& record)
{
    std::uint32_t version = 0;
    if (CheckConfigHeader(file.data(), file.size(), version) != ConfigFault::None) {
        return false;
    }
    Bytes work(kJdlzHeaderSize);
    work.insert(work.end(), file.begin() + kConfigHeaderSize, file.end());
    return ExpandConfigPayload(work.data(),
                               static_cast<std::uint32_t>(file.size() - kConfigHeaderSize), record);
}

Bytes RecordOf(const CarConfigRecord& record)
{
    return Bytes(RecordBytes(record), RecordBytes(record) + kCarConfigRecordSize);
}

TEST(MakeDrovanFile, ExpandsThroughTheConfigPayloadPath)
{
    const Bytes record = Concat(Random(40, 11), Repeated({0, 0, 0x80, 0x3F}, 11));
    const Bytes file = MakeDrovanFile(record);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), Bytes({'C', 'C', 'F', 'G', 1, 0, 0, 0}));

    CarConfigRecord expanded{};
    ASSERT_TRUE(ExpandFile(file, expanded));
    EXPECT_EQ(RecordOf(expanded), record);
}

TEST(MakeDrovanFile, ShorterAndLongerData)
{
    const Bytes shorter = Random(40, 12);
    CarConfigRecord expanded{};
    ASSERT_TRUE(ExpandFile(MakeDrovanFile(shorter), expanded));
    EXPECT_EQ(RecordOf(expanded), Concat(shorter, Bytes(44, 0)));

    const Bytes longer = Random(300, 13);
    ASSERT_TRUE(ExpandFile(MakeDrovanFile(longer), expanded));
    EXPECT_EQ(RecordOf(expanded), Bytes(longer.begin(), longer.begin() + 84));
}

}  // namespace
