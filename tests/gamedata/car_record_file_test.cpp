// The record locator and block copies on the host, through real file streams.
#include "gamedata/car_record_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A temporary file holding `bytes`, removed when the test ends.
struct TempFile {
    // The stream is left standing after the last byte written, not at the start, so the functions
    // under test have to position it themselves before they read.
    explicit TempFile(const Bytes& bytes) : file(std::tmpfile())
    {
        EXPECT_NE(file, nullptr);
        // An empty vector may have a null data(), so fwrite is skipped for it and the file stays
        // at zero bytes.
        if (!bytes.empty())
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        // C does not allow a read straight after a write on one stream without a flush or a
        // reposition between them.
        std::fflush(file);
    }
    ~TempFile() { std::fclose(file); }
    // A copy would close the same stream a second time.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    Bytes Contents() const
    {
        // The rewind separates an earlier write from these reads and clears an end-of-file mark.
        // Afterwards the stream stands at its end, so whatever uses it next must position it
        // again.
        std::rewind(file);
        Bytes bytes;
        // An int, not a byte, so that EOF stays distinct from a data byte of 0xFF.
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<std::uint8_t>(c));
        return bytes;
    }

    std::FILE* file;
};

// Bytes that never hold the marker, with markers put at the offsets given.
Bytes WithMarkers(std::size_t size, const std::vector<std::size_t>& offsets)
{
    Bytes bytes(size);
    // Neighbouring bytes differ by 7, or by 8 where i reaches a multiple of 512, while the
    // marker's first two differ by 0x80, so the pattern cannot contain it. The i >> 9 term makes
    // one 512-byte stretch differ from the next: byte 0 is 0, byte 512 is 3584 + 1, which is 1 in
    // eight bits.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    // Offsets are not checked: each must leave four bytes before `size`. Markers are copied in the
    // order given, so one that overlapped an earlier one would damage it.
    for (std::size_t offset : offsets) {
        const std::uint8_t marker[] = {0x00, 0x80, 0xA5, 0x44};
        std::memcpy(bytes.data() + offset, marker, sizeof marker);
    }
    return bytes;
}

// The result is the offset just past the marker, or -1 for none: a marker at 12 gives 16.
// Alignment counts from the start of the file, so a marker at 2 is passed over even when it is the
// only one.
TEST(AnchorScan, FindsTheFirstMarkerAtAMultipleOfFour)
{
    struct ScanCase {
        const char* name;
        Bytes file;
        std::int64_t anchorEnd;
    };
    // The braces below turn sums of this unsigned value into a signed anchorEnd. That compiles
    // only while the value is a compile-time constant; a run-time chunk size would be a narrowing
    // error.
    const std::size_t chunk = kScanChunk;
    // Sizes of 101 and 103 leave one and three bytes after the last whole word. With 103 bytes a
    // marker at 99 fills the last four bytes exactly, yet 99 is no multiple of four, so the answer
    // is -1.
    const ScanCase cases[] = {
            {"empty", {}, -1},
            {"three bytes", {0x00, 0x80, 0xA5}, -1},
            {"at 0", WithMarkers(100, {0}), 4},
            {"only at offset 2", WithMarkers(100, {2}), -1},
            {"unaligned before aligned", WithMarkers(100, {2, 12}), 16},
            {"two aligned", WithMarkers(100, {8, 40}), 12},
            {"in the last four bytes", WithMarkers(100, {96}), 100},
            {"before 1 trailing byte", WithMarkers(101, {96}), 100},
            {"before 3 trailing bytes", WithMarkers(103, {96}), 100},
            {"in the trailing bytes, unaligned", WithMarkers(103, {99}), -1},
            {"at the end of the first chunk", WithMarkers(chunk + 8, {chunk - 4}), chunk},
            {"at the start of the second chunk", WithMarkers(chunk + 8, {chunk}), chunk + 4},
            {"in the third chunk", WithMarkers(3 * chunk, {2 * chunk + 4096}), 2 * chunk + 4100},
            {"none in three chunks", WithMarkers(3 * chunk + 2, {}), -1},
    };
    for (const ScanCase& scan : cases) {
        SCOPED_TRACE(scan.name);
        TempFile file(scan.file);
        EXPECT_EQ(FindAnchorEnd(file.file), scan.anchorEnd);
    }
}

// The marker at 20 is the only right answer: the one at 2 is unaligned and the one at 36 comes
// later. Pieces of 7 bytes break the file at 21, one byte into that marker, and pieces of 22 cut
// it in half. With pieces of 6 it lies whole in the piece from 18 to 24, but two bytes in, so
// alignment judged from the piece's start would miss it.
TEST(AnchorScan, AWordThatStraddlesTwoChunksStillCounts)
{
    // Chunks of 6 bytes leave half a word at the end of every other chunk.
    const Bytes file = WithMarkers(64, {2, 20, 36});
    for (const std::size_t chunk :
         {std::size_t(4), std::size_t(5), std::size_t(6), std::size_t(7), std::size_t(22)}) {
        SCOPED_TRACE(chunk);
        TempFile temp(file);
        EXPECT_EQ(FindAnchorEnd(temp.file, chunk), 24);
    }
}

TEST(AnchorScan, TheFirstAlignedMarkerWinsAtEveryBlockAndChunkEdge)
{
    // The scan compares 512-byte blocks at once, 64 bytes a step, and the rest of a chunk word
    // by word; chunks of 128 to 1100 bytes put those edges in different places of the same
    // files.
    struct EdgeCase {
        const char* name;
        Bytes file;
        std::int64_t anchorEnd;
    };
    // Each anchorEnd is the first aligned marker plus 4. For the markers at 126 and 136, the first
    // spans the edge at 128 but is unaligned, so 136 wins and gives 140. In the row without a
    // result, 901 leaves a remainder of 1 and the other offsets a remainder of 2 when divided by
    // four.
    const EdgeCase cases[] = {
            {"the last word of a block", WithMarkers(1000, {124}), 128},
            {"the first word of the next block", WithMarkers(1000, {128}), 132},
            {"two in one block", WithMarkers(1000, {132, 144}), 136},
            {"unaligned across a block edge, aligned after it", WithMarkers(1000, {126, 136}), 140},
            {"unaligned in every block only", WithMarkers(1000, {2, 130, 258, 386, 514, 901}), -1},
            {"after many blocks without", WithMarkers(1000, {900}), 904},
            {"the last aligned word, 3 bytes after it", WithMarkers(1003, {996}), 1000},
            {"in the 3 trailing bytes", WithMarkers(1003, {999}), -1},
            {"the last word of the first 512 bytes", WithMarkers(2100, {508}), 512},
            {"the first word after 512 bytes", WithMarkers(2100, {512}), 516},
            {"the last word of the first 1024 bytes", WithMarkers(2100, {1020}), 1024},
            {"unaligned across 512 bytes, aligned after 1536", WithMarkers(2100, {510, 1540}),
             1544},
            {"after the last whole 512 bytes", WithMarkers(2100, {2052}), 2056},
            {"the last word before 2048, 3 bytes after 2048", WithMarkers(2051, {2044}), 2048},
    };
    // Chunks of 128, 200 and 260 are shorter than one 512-byte block, 512 is exactly one, 700
    // leaves 188 bytes after a block and 1100 leaves 76 after two. Each row must give the same
    // answer for all of them.
    for (const std::size_t chunk :
         {std::size_t(128), std::size_t(200), std::size_t(260), std::size_t(512), std::size_t(700),
          std::size_t(1100), kScanChunk}) {
        for (const EdgeCase& edge : cases) {
            SCOPED_TRACE(std::string(edge.name) + ", chunks of " + std::to_string(chunk));
            TempFile file(edge.file);
            EXPECT_EQ(FindAnchorEnd(file.file, chunk), edge.anchorEnd);
        }
    }
}

// Rows with two faults fix the order: an empty file has no marker either but is reported as empty,
// and a file without a marker is reported as such even when the car is unknown too.
TEST(RecordLocation, ChecksLengthMarkerCarAndExtentInThatOrder)
{
    // CAMARON's record starts 3148 bytes after the marker's end.
    struct LocateCase {
        const char* name;
        Bytes file;
        const char* car;
        RecordSearch search;
        std::int64_t position;
    };
    // The record starts at 4 + 3148 = 3152 and needs 316 bytes, so 3468 bytes are just enough and
    // 3467 are one too few. The names are case-sensitive, which makes "camaron" an unknown car.
    const LocateCase cases[] = {
            {"empty", {}, "CAMARON", RecordSearch::EmptyFile, -1},
            {"no marker, unknown car", WithMarkers(4000, {}), "NOSUCH", RecordSearch::NoMarker, -1},
            {"unknown car", WithMarkers(4000, {0}), "camaron", RecordSearch::UnknownCar, -1},
            {"one byte short", WithMarkers(4 + 3148 + 315, {0}), "CAMARON", RecordSearch::PastEnd,
             3152},
            {"exactly long enough", WithMarkers(4 + 3148 + 316, {0}), "CAMARON",
             RecordSearch::Found, 3152},
    };
    for (const LocateCase& locate : cases) {
        SCOPED_TRACE(locate.name);
        TempFile file(locate.file);
        RecordPlace place;
        EXPECT_EQ(LocateRecord(file.file, locate.car, place), locate.search);
        // The position is filled in for PastEnd as well, where the start is known but the record
        // does not fit; for the earlier failures it is -1. The length is expected in every row,
        // even for the empty file.
        EXPECT_EQ(place.position, locate.position);
        EXPECT_EQ(place.fileLength, static_cast<std::int64_t>(locate.file.size()));
    }
}

TEST(RecordBlocks, CopyTheBlocksAskedForAndNothingElse)
{
    const Bytes original = WithMarkers(5000, {0});
    CarConfigRecord record;
    // Each byte gets a different value from its neighbours, so a block copied from the wrong place
    // in the record shows up.
    for (std::size_t i = 0; i < kCarConfigRecordSize; ++i)
        RecordBytes(record)[i] = static_cast<std::uint8_t>(0xA0 + i);
    for (const std::size_t blocks : {kBaseBlockOnly, kAllRecordBlocks}) {
        SCOPED_TRACE(blocks);
        TempFile file(original);
        RecordPlace place;
        ASSERT_EQ(LocateRecord(file.file, "CAMARON", place), RecordSearch::Found);

        ASSERT_TRUE(WriteRecordBlocks(file.file, place, record, blocks));
        Bytes expected = original;
        // With the record at 3152 the blocks go to +16, +296 and +310. Comparing the whole file
        // also covers the eight bytes between the two extra blocks, 3454 to 3461, which must keep
        // their old values.
        std::memcpy(&expected[3168], record.baseBlock, 64);
        if (blocks == kAllRecordBlocks) {
            std::memcpy(&expected[3448], record.extraBlockA, 6);
            std::memcpy(&expected[3462], record.extraBlockB, 6);
        }
        EXPECT_EQ(file.Contents(), expected);

        CarConfigRecord read;
        // A filler that shows which bytes the read left alone; the record is otherwise
        // uninitialised.
        std::memset(RecordBytes(read), 0xEE, kCarConfigRecordSize);
        ASSERT_TRUE(ReadRecordBlocks(file.file, place, read, blocks));
        // The record holds its blocks back to back at the front: 64 bytes, then 6 and 6, which
        // makes 76. What follows them is not stored in the file.
        const std::size_t copied = blocks == kAllRecordBlocks ? 76 : 64;
        EXPECT_EQ(std::memcmp(RecordBytes(read), RecordBytes(record), copied), 0);
        for (std::size_t i = copied; i < kCarConfigRecordSize; ++i)
            EXPECT_EQ(RecordBytes(read)[i], 0xEE) << i;
    }
}

// A file of the test's own, named, holding `bytes`.
// A path of this test process's own: the same tests run in two programs at once.
std::string ScratchPath(const std::string& name)
{
    return ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
}

std::string NamedFile(const std::string& name, const Bytes& bytes)
{
    // EXPECT is used here because the ASSERT macros return without a value and so do not compile
    // in a function that returns a string. The path comes back even if the file could not be made,
    // and removing the file is left to the caller.
    const std::string path = ScratchPath(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file != nullptr) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        EXPECT_EQ(std::fclose(file), 0);
    }
    return path;
}

TEST(RecordFile, ReadsTheBlocksFromTheFileAtAPathOrFails)
{
    // CAMARON's record in a file with the marker at 0: its blocks at 3168, 3448 and 3462.
    const Bytes game = WithMarkers(5000, {0});
    // Filled in by hand, without a search. The length stays 5000 for the cut file too, so the
    // place gives no hint of the cut and the failure has to come from the read itself.
    RecordPlace place;
    place.position = 3152;
    place.fileLength = 5000;
    struct FileCase {
        const char* name;
        std::string path;
        bool read;
    };
    // The last block covers 3462 to 3467, so a file of 3467 bytes holds five of its six bytes. A
    // short last block must fail the whole read.
    const FileCase cases[] = {
            {"the whole file", NamedFile("record-file-whole.bin", game), true},
            {"cut one byte into the last block",
             NamedFile("record-file-cut.bin", Bytes(game.begin(), game.begin() + 3467)), false},
            {"no file", ScratchPath("record-file-missing.bin"), false},
    };
    for (const FileCase& file : cases) {
        // Neither mode creates a file, so the missing one must fail in both.
        for (const char* mode : {"rb", "r+b"}) {
            SCOPED_TRACE(std::string(file.name) + ", " + mode);
            CarConfigRecord record;
            std::memset(RecordBytes(record), 0xEE, kCarConfigRecordSize);
            EXPECT_EQ(ReadRecordFile(file.path, mode, place, record, kAllRecordBlocks), file.read);
            // After a failure the record's contents are left unchecked, since some blocks may have
            // been copied before the one that failed.
            if (!file.read)
                continue;
            Bytes expected(kCarConfigRecordSize, 0xEE);
            std::memcpy(&expected[0], &game[3168], 64);
            std::memcpy(&expected[64], &game[3448], 6);
            std::memcpy(&expected[70], &game[3462], 6);
            EXPECT_EQ(Bytes(RecordBytes(record), RecordBytes(record) + kCarConfigRecordSize),
                      expected);
        }
    }
    // The row without a file has nothing to remove; the error from that call is ignored.
    for (const FileCase& file : cases)
        std::remove(file.path.c_str());
}

// The start is included and the end is not: with an end of 400 a marker at 396 counts and gives
// 400, while one at 400 does not.
TEST(AnchorScan, AStretchIsReadFromItsStartToItsEnd)
{
    struct StretchCase {
        const char* name;
        std::vector<std::size_t> markers;
        std::int64_t from;
        std::int64_t to;
        bool stop;
        std::int64_t anchorEnd;
    };
    // This end means "up to the end of the file", so running out of bytes gives a plain -1. With a
    // definite end of 2000 in a file of 1000 bytes the same event gives kStretchCutShort, because
    // part of the stretch was never seen.
    const std::int64_t end = INT64_MAX;
    const StretchCase cases[] = {
            {"a marker before the start", {0}, 4, end, false, -1},
            {"a marker at the start", {400}, 400, end, false, 404},
            {"a marker in the last word", {396}, 0, 400, false, 400},
            {"a marker just past the end", {400}, 0, 400, false, -1},
            {"a marker across the end", {398}, 0, 400, false, -1},
            {"the file ends before the stretch", {}, 0, 2000, false, kStretchCutShort},
            {"none to the file's end", {}, 200, end, false, -1},
            {"told to stop", {400}, 400, end, true, kStretchCutShort},
    };
    for (const std::size_t chunk : {std::size_t(64), std::size_t(100), kScanChunk}) {
        for (const StretchCase& stretch : cases) {
            SCOPED_TRACE(std::string(stretch.name) + ", chunks of " + std::to_string(chunk));
            TempFile file(WithMarkers(1000, stretch.markers));
            // The range holds only a pointer to this flag, so the flag must outlive the call. When
            // it is set, even a marker in the very first word is not reported.
            const std::atomic<bool> stop{stretch.stop};
            ScanStretch range;
            range.from = stretch.from;
            range.to = stretch.to;
            range.stop = &stop;
            EXPECT_EQ(FindAnchorEndIn(file.file, range, chunk), stretch.anchorEnd);
        }
    }
}

// Two streams of their own on one file, as two readers hold it.
struct TwoReaders {
    // Each fopen gives a stream its own file position, so one reader's seeks do not move the
    // other.
    TwoReaders(const std::string& name, const Bytes& bytes)
        : path(NamedFile(name, bytes)),
          first(std::fopen(path.c_str(), "rb")),
          second(std::fopen(path.c_str(), "rb"))
    {
        EXPECT_NE(first, nullptr);
        EXPECT_NE(second, nullptr);
    }
    ~TwoReaders()
    {
        // Both streams are closed before the name is removed, which lets the next case create the
        // same name again.
        std::fclose(first);
        std::fclose(second);
        std::remove(path.c_str());
    }
    TwoReaders(const TwoReaders&) = delete;
    TwoReaders& operator=(const TwoReaders&) = delete;

    // Members are initialised in the order declared here, and both opens use the path, so it must
    // stay first.
    std::string path;
    std::FILE* first;
    std::FILE* second;
};

TEST(AnchorScan, TwoReadersFindTheFirstAlignedMarkerOfTheWholeFile)
{
    // Files of 1000 and 1003 bytes are split at 500: the first half [0, 500), the second the
    // rest.
    struct HalvesCase {
        const char* name;
        std::size_t size;
        std::vector<std::size_t> markers;
        std::int64_t anchorEnd;
    };
    // The split falls on a multiple of four: half of 1003 is 501, which is rounded down to 500. No
    // aligned word can then lie across it, and the unaligned marker at 498 counts for neither
    // half.
    const HalvesCase cases[] = {
            {"none", 1000, {}, -1},
            {"in the first half", 1000, {100}, 104},
            {"in the second half", 1000, {700}, 704},
            {"in both halves", 1000, {100, 700}, 104},
            {"the last word of the first half", 1000, {496}, 500},
            {"the first word of the second half", 1000, {500}, 504},
            {"unaligned across the split, aligned after it", 1000, {498, 600}, 604},
            {"the file's last word", 1000, {996}, 1000},
            {"the last whole word, 3 bytes after it", 1003, {996}, 1000},
            {"in the 3 trailing bytes", 1003, {999}, -1},
    };
    for (const std::size_t chunk : {std::size_t(64), std::size_t(100), kScanChunk}) {
        for (const HalvesCase& halves : cases) {
            SCOPED_TRACE(std::string(halves.name) + ", chunks of " + std::to_string(chunk));
            TwoReaders readers("halves.bin", WithMarkers(halves.size, halves.markers));
            std::atomic<bool> stop{false};
            EXPECT_EQ(FindAnchorEndInHalves(readers.first, readers.second,
                                            static_cast<std::int64_t>(halves.size), stop, chunk),
                      halves.anchorEnd);
        }
    }
}

// The flag is already set when the call starts. The result is a plain -1, not kStretchCutShort, so
// a caller has to look at its own flag to tell a stopped search from a file without a marker.
TEST(AnchorScan, TwoReadersStoppedByAnotherThreadClaimNoMarker)
{
    // A command that gave the search up: neither half reads on, and a marker in either goes
    // untold.
    for (const std::size_t marker : {std::size_t(100), std::size_t(700)}) {
        TwoReaders readers("stopped.bin", WithMarkers(1000, {marker}));
        std::atomic<bool> stop{true};
        EXPECT_EQ(FindAnchorEndInHalves(readers.first, readers.second, 1000, stop, 64), -1)
                << "marker at " << marker;
    }
}

TEST(AnchorScan, TheSecondHalfCountsOnlyWhenTheFirstWasReadWhole)
{
    // A first half cut short (a read that failed or met the file's end early) may hide an
    // earlier marker than the second half's.
    const std::int64_t cut = kStretchCutShort;
    struct EndsCase {
        std::int64_t first, second, together;
    };
    // A marker in the first half settles the answer whatever became of the second. After a first
    // half read whole without one, 704 is passed on; after a first half cut short the same 704
    // becomes -1.
    const EndsCase cases[] = {{104, 704, 104}, {104, cut, 104}, {-1, 704, 704}, {-1, -1, -1},
                              {-1, cut, -1},   {cut, 704, -1},  {cut, -1, -1}};
    for (const EndsCase& ends : cases)
        EXPECT_EQ(AnchorEndOfHalves(ends.first, ends.second), ends.together)
                << ends.first << ", " << ends.second;
}

} // namespace
