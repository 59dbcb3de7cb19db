// The scan of one chunk, in memory: a marker in every lane of every block, under every
// alignment of the buffer. Built in both tiers (the i686 compiler's vector code too) and on the
// host once more for processors without SSE2.
#include "gamedata/car_record_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Three blocks of 512 bytes and three words more, which only the word-by-word search reaches.
constexpr std::size_t kSpan = 3 * 512 + 12;

const std::uint8_t kMarker[] = {0x00, 0x80, 0xA5, 0x44};

// `kSpan` bytes that hold no marker at any offset, from `bytes` on.
void FillWithoutMarker(std::uint8_t* bytes)
{
    for (std::size_t i = 0; i < kSpan; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
}

TEST(MarkerScan, FindsTheMarkerAtEveryAlignedOffsetAndNoneBetween)
{
    // One aligned marker in the last word shows that an unaligned one before it did not stop
    // the search; the buffer starts at each offset from 16-byte alignment that a word may have.
    std::vector<std::uint8_t> storage(kSpan + 16);
    for (std::size_t shift = 0; shift < 16; shift += 4) {
        std::uint8_t* bytes = storage.data() + shift;
        for (std::size_t offset = 0; offset + 4 <= kSpan; ++offset) {
            SCOPED_TRACE("marker at " + std::to_string(offset) + ", buffer " +
                         std::to_string(shift) + " bytes past alignment");
            FillWithoutMarker(bytes);
            const bool lastWordWhole = offset + 8 <= kSpan;
            if (lastWordWhole)
                std::memcpy(bytes + kSpan - 4, kMarker, 4);
            std::memcpy(bytes + offset, kMarker, 4);
            const std::int64_t expected = offset % 4 == 0 ? std::int64_t(offset)
                                          : lastWordWhole ? std::int64_t(kSpan - 4)
                                                          : -1;
            ASSERT_EQ(FindMarkerIn(bytes, kSpan), expected);
        }
    }
}

TEST(MarkerScan, TheFirstOfTwoMarkersWinsWhereverTheSecondLies)
{
    // The second marker in the same 16 bytes, the same block, the next block or the last
    // words: the first one is found in each.
    std::vector<std::uint8_t> bytes(kSpan);
    for (std::size_t first = 0; first + 4 <= kSpan; first += 4) {
        for (const std::size_t gap : {std::size_t(4), std::size_t(12), std::size_t(60),
                                      std::size_t(256), std::size_t(512), std::size_t(1100)}) {
            const std::size_t second = first + gap;
            if (second + 4 > kSpan)
                continue;
            SCOPED_TRACE("markers at " + std::to_string(first) + " and " + std::to_string(second));
            FillWithoutMarker(bytes.data());
            std::memcpy(&bytes[first], kMarker, 4);
            std::memcpy(&bytes[second], kMarker, 4);
            ASSERT_EQ(FindMarkerIn(bytes.data(), kSpan), std::int64_t(first));
        }
    }
}

TEST(MarkerScan, ReadsNothingPastTheSizeGiven)
{
    // Buffers of exactly the size given, so that a read past it is an error of the address
    // sanitizer: a marker cut off by the end, in a block that would be whole with it, is not
    // found; one that ends at the end is.
    std::vector<std::uint8_t> bytes(kSpan);
    FillWithoutMarker(bytes.data());
    std::memcpy(&bytes[1020], kMarker, 4);
    for (std::size_t size = 1021; size <= 1024; ++size) {
        const std::vector<std::uint8_t> exact(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        EXPECT_EQ(FindMarkerIn(exact.data(), size), size == 1024 ? 1020 : -1) << size;
    }
    EXPECT_EQ(FindMarkerIn(bytes.data(), 0), -1);
}

} // namespace
