#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "common/car_config_record.h"

// How a car's record lies in the game's global memory file. No Windows API here: the
// installer and the mod author's tool locate and copy records with the same code.

// The 32-bit little-endian word that anchors the car records in the global memory file.
constexpr std::uint32_t ANCHOR_MARKER = 0x44A58000;

// Where a part of the record lies: from the record position in the game file, and in the
// record. The base block comes first; the two extra blocks follow it.
struct RecordBlock {
    std::int64_t gameOffset;
    std::size_t recordOffset;
    std::size_t length;
};
constexpr RecordBlock kRecordBlocks[] = {{16, 0, 64}, {296, 64, 6}, {310, 70, 6}};
constexpr std::size_t kAllRecordBlocks = std::size(kRecordBlocks);
constexpr std::size_t kBaseBlockOnly = 1;

// How far past the record position a file that holds the whole record reaches: the end of
// the block that reaches furthest.
constexpr std::int64_t FurthestBlockEnd()
{
    std::int64_t furthest = 0;
    for (const RecordBlock& block : kRecordBlocks) {
        const std::int64_t end = block.gameOffset + static_cast<std::int64_t>(block.length);
        furthest = end > furthest ? end : furthest;
    }
    return furthest;
}
constexpr std::int64_t kRecordExtent = FurthestBlockEnd();

// The blocks that a record's extraSwitch selects: the base block alone for -1, else all.
std::size_t BlocksForSwitch(std::int32_t extraSwitch);

// Where a car's record was found, for the check, read and write of one command.
struct RecordPlace {
    std::int64_t position = -1;
    std::int64_t fileLength = 0;
};

enum class RecordSearch { Found, EmptyFile, NoMarker, UnknownCar, PastEnd };

// Finds the record of `car` in the open global memory file: its length, then the first
// marker at an offset that is a multiple of 4 (read in chunks from the start, stopping at the
// marker), then the car's offset from the catalogue. The checks run in that order.
RecordSearch LocateRecord(std::FILE* file, const std::string& car, RecordPlace& place);

// The same checks over a file of `fileLength` bytes whose marker ends at `anchorEnd` (-1: no
// marker), for a caller that scanned the file its own way.
RecordSearch PlaceRecord(std::int64_t fileLength, std::int64_t anchorEnd, const std::string& car,
                         RecordPlace& place);

// The same for the file at `path`, opened for reading and closed again: the first look of every
// command at the global memory file. A file that does not open counts as an empty one.
RecordSearch SearchRecordFile(const std::string& path, const std::string& car, RecordPlace& place);

// What the program says when the record of `car` in the file at `path` cannot be used; empty
// for a record found.
std::string RecordSearchText(RecordSearch search, const std::string& car, const std::string& path);
// What it says when the file does not open for update.
std::string CannotUpdateText(const std::string& path);

// The offset just past the first aligned marker, or -1 when there is none. The file is read
// from its start in chunks of `chunkSize` bytes, each compared just after it is read, while it
// is still in the processor's cache; a word may straddle two chunks. The default is as small
// as that allows (a chunk and the system's copy of it in a 1 MiB second-level cache) and as
// large as pays: under Wine a GiB in 64 KiB chunks took 42 ms to read, in 256 KiB 36 ms, and
// no larger chunk read faster. Memory stays flat whatever the file's size.
constexpr std::size_t kScanChunk = 256 * 1024;
std::int64_t FindAnchorEnd(std::FILE* file, std::size_t chunkSize = kScanChunk);

// The same over the stretch of the file from `from` (a multiple of 4) to `to`, so that two
// readers can share a file. -1 when the stretch was read whole without a marker (up to `to`;
// for INT64_MAX up to the file's end, where a failed read looks the same, as in FindAnchorEnd);
// kStretchCutShort when the file ended or a read failed before a `to` of its own, or when
// `stop` was found set before a chunk: the stretch then says nothing of the file.
struct ScanStretch {
    std::int64_t from = 0;
    std::int64_t to = INT64_MAX; // INT64_MAX: to the file's end
    const std::atomic<bool>* stop = nullptr;
};
constexpr std::int64_t kStretchCutShort = -2;
std::int64_t FindAnchorEndIn(std::FILE* file, const ScanStretch& stretch,
                             std::size_t chunkSize = kScanChunk);

// One processor's copy out of the system's cache is the most of a scan of a file in it; two
// readers at once, each on its own half, take about half the time. A second reader's start
// costs about 1.6 ms under Wine, which the read of 64 MiB repays.
constexpr std::int64_t kTwoReadersFrom = std::int64_t(64) << 20;
// True when a file of `length` bytes is scanned faster by two readers on this machine.
bool WorthTwoReaders(std::int64_t length);

// FindAnchorEnd of a file of `length` bytes with two readers at once: `file` reads the first
// half on this thread, `second`, a stream of its own on the same file, the rest on another.
// The first half's marker wins and stops the other reader through `stop`, false at the start;
// the second half's counts when the first half was read whole without one. The result is
// FindAnchorEnd's, unless another thread set `stop`: that ends both readers, and the result
// then says nothing of the file.
std::int64_t FindAnchorEndInHalves(std::FILE* file, std::FILE* second, std::int64_t length,
                                   std::atomic<bool>& stop, std::size_t chunkSize = kScanChunk);
// What the two halves' scans found together: the first half's marker, or else the second's
// when the first half was read whole; -1 for none.
std::int64_t AnchorEndOfHalves(std::int64_t firstEnd, std::int64_t secondEnd);

// The offset of the first marker among the whole words of `bytes[0, size)` (the first byte
// at a multiple of 4 in the file), or -1: the scan of one chunk.
std::int64_t FindMarkerIn(const std::uint8_t* bytes, std::size_t size);

// Copy the first `blocks` blocks of the record between `record` and the file at `place`.
// A write is flushed, so that a full disk is seen here rather than lost at the close.
bool ReadRecordBlocks(std::FILE* file, const RecordPlace& place, CarConfigRecord& record,
                      std::size_t blocks);
bool WriteRecordBlocks(std::FILE* file, const RecordPlace& place, const CarConfigRecord& record,
                       std::size_t blocks);

// ReadRecordBlocks on the file at `path`, opened with the C library's `mode` for this one read
// and closed again; false when it does not open, the read fails or the close does.
bool ReadRecordFile(const std::string& path, const char* mode, const RecordPlace& place,
                    CarConfigRecord& record, std::size_t blocks);
