#include "gamedata/car_record_file.h"

#include <vector>

// x86 with SSE2 (little-endian, so a loaded word is the file's little-endian word).
// SETUP_SCAN_PORTABLE builds the word-by-word scan of processors without it, so that the host
// tests that one too.
#if !defined(SETUP_SCAN_PORTABLE) &&                                                               \
        (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define SCAN_WITH_SSE2 1
// GCC and clang also build a 256-bit compare, taken at run time where the processor and the
// system have AVX2. SETUP_SCAN_SSE2_ONLY leaves it out, so that the host tests the SSE2 scan
// on a processor that has AVX2.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(SETUP_SCAN_SSE2_ONLY)
#include <immintrin.h>
#define SCAN_WITH_AVX2 1
#endif
#endif

#include "catalogue/car_catalogue.h"
#include "common/file_access.h"
#include "common/file_offset.h"
#include "common/little_endian.h"

std::size_t BlocksForSwitch(std::int32_t extraSwitch)
{
    return extraSwitch == -1 ? kBaseBlockOnly : kAllRecordBlocks;
}

namespace {

#ifdef SCAN_WITH_SSE2
// The words are compared in blocks of 128 (512 bytes), so that a block without the marker
// costs 32 vector compares and one branch instead of 128 scalar compares and branches.
constexpr std::size_t kScanBlock = 512;

// All ones in the lane of each of the four words at `bytes` that is the marker.
__m128i MarkerLanes(const std::uint8_t* bytes, const __m128i& marker)
{
    return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), marker);
}

// False only when no aligned word of the block at `bytes` is the marker. The chunk is read
// back from the cache just after fread wrote it, and that read is most of what the scan
// costs. Four ORs, each waiting only for its own compares, keep the scan close to it; one
// chain of ORs made each wait for the one before, worst in the release build (-Os), which
// does not unroll the loop.
bool BlockMayHoldMarker(const std::uint8_t* bytes, const __m128i& marker)
{
    __m128i lanes0 = _mm_setzero_si128();
    __m128i lanes1 = _mm_setzero_si128();
    __m128i lanes2 = _mm_setzero_si128();
    __m128i lanes3 = _mm_setzero_si128();
    for (std::size_t at = 0; at < kScanBlock; at += 64) {
        lanes0 = _mm_or_si128(lanes0, MarkerLanes(bytes + at, marker));
        lanes1 = _mm_or_si128(lanes1, MarkerLanes(bytes + at + 16, marker));
        lanes2 = _mm_or_si128(lanes2, MarkerLanes(bytes + at + 32, marker));
        lanes3 = _mm_or_si128(lanes3, MarkerLanes(bytes + at + 48, marker));
    }
    const __m128i lanes = _mm_or_si128(_mm_or_si128(lanes0, lanes1), _mm_or_si128(lanes2, lanes3));
    return _mm_movemask_epi8(lanes) != 0;
}

#ifdef SCAN_WITH_AVX2
// The same with 256-bit compares: half the loads for the same bytes. Under Wine the pass over
// a chunk just read cost 12 ms per GiB with SSE2 and 5 ms with these, beside 42 ms of reading.
__attribute__((target("avx2"))) __m256i Avx2MarkerLanes(const std::uint8_t* bytes,
                                                        const __m256i& marker)
{
    return _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)), marker);
}

__attribute__((target("avx2"))) bool Avx2BlockMayHoldMarker(const std::uint8_t* bytes,
                                                            const __m256i& marker)
{
    __m256i lanes0 = _mm256_setzero_si256();
    __m256i lanes1 = _mm256_setzero_si256();
    __m256i lanes2 = _mm256_setzero_si256();
    __m256i lanes3 = _mm256_setzero_si256();
    for (std::size_t at = 0; at < kScanBlock; at += 128) {
        lanes0 = _mm256_or_si256(lanes0, Avx2MarkerLanes(bytes + at, marker));
        lanes1 = _mm256_or_si256(lanes1, Avx2MarkerLanes(bytes + at + 32, marker));
        lanes2 = _mm256_or_si256(lanes2, Avx2MarkerLanes(bytes + at + 64, marker));
        lanes3 = _mm256_or_si256(lanes3, Avx2MarkerLanes(bytes + at + 96, marker));
    }
    const __m256i lanes =
            _mm256_or_si256(_mm256_or_si256(lanes0, lanes1), _mm256_or_si256(lanes2, lanes3));
    return _mm256_testz_si256(lanes, lanes) == 0;
}

__attribute__((target("avx2"))) std::size_t Avx2SkipBlocks(const std::uint8_t* bytes,
                                                           std::size_t size)
{
    const __m256i marker = _mm256_set1_epi32(static_cast<int>(ANCHOR_MARKER));
    std::size_t at = 0;
    while (at + kScanBlock <= size && !Avx2BlockMayHoldMarker(bytes + at, marker))
        at += kScanBlock;
    return at;
}

// Asked once: the answer holds for the process.
bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#endif

// The offset of the first block of `bytes[0, size)` that may hold the marker, or of the
// words after the last whole block: where the word-by-word search starts.
std::size_t SkipBlocksWithoutMarker(const std::uint8_t* bytes, std::size_t size)
{
#ifdef SCAN_WITH_AVX2
    if (HasAvx2())
        return Avx2SkipBlocks(bytes, size);
#endif
    const __m128i marker = _mm_set1_epi32(static_cast<int>(ANCHOR_MARKER));
    std::size_t at = 0;
    while (at + kScanBlock <= size && !BlockMayHoldMarker(bytes + at, marker))
        at += kScanBlock;
    return at;
}
#else
std::size_t SkipBlocksWithoutMarker(const std::uint8_t*, std::size_t)
{
    return 0; // no vector compare here: every word is looked at one by one
}
#endif

} // namespace

std::int64_t FindMarkerIn(const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t at = SkipBlocksWithoutMarker(bytes, size); at + 4 <= size; at += 4)
        if (ReadLe32(bytes + at) == ANCHOR_MARKER)
            return static_cast<std::int64_t>(at);
    return -1;
}

std::int64_t FindAnchorEnd(std::FILE* file, std::size_t chunkSize)
{
    if (SeekFile(file, 0, SEEK_SET) != 0 || chunkSize < 4)
        return -1;
    std::vector<std::uint8_t> chunk(chunkSize);
    std::int64_t chunkStart = 0; // file offset of chunk[0], always a multiple of 4
    std::size_t held = 0; // bytes in the chunk; 1 to 3 of them may wait for the rest of a word
    for (;;) {
        const std::size_t got = std::fread(chunk.data() + held, 1, chunk.size() - held, file);
        if (got == 0)
            return -1; // the end, or a read error: no marker either way
        held += got;
        const std::size_t words = held / 4 * 4;
        const std::int64_t marker = FindMarkerIn(chunk.data(), words);
        if (marker >= 0)
            return chunkStart + marker + 4;
        for (std::size_t k = words; k < held; ++k)
            chunk[k - words] = chunk[k];
        chunkStart += static_cast<std::int64_t>(words);
        held -= words;
    }
}

RecordSearch LocateRecord(std::FILE* file, const std::string& car, RecordPlace& place)
{
    place = RecordPlace{};
    place.fileLength = LengthOfOpenFile(file);
    if (place.fileLength <= 0)
        return RecordSearch::EmptyFile;
    const std::int64_t anchorEnd = FindAnchorEnd(file);
    if (anchorEnd < 0)
        return RecordSearch::NoMarker;
    const std::int32_t recordOffset = FindCarOffset(car);
    if (recordOffset < 0)
        return RecordSearch::UnknownCar;
    place.position = anchorEnd + recordOffset;
    // A record cut off by the file's end is refused whole: writing it would extend the file.
    if (place.position < 0 || place.position + kRecordExtent > place.fileLength)
        return RecordSearch::PastEnd;
    return RecordSearch::Found;
}

RecordSearch SearchRecordFile(const std::string& path, const std::string& car, RecordPlace& place)
{
    place = RecordPlace{};
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr)
        return RecordSearch::EmptyFile;
    const RecordSearch search = LocateRecord(file, car, place);
    std::fclose(file);
    return search;
}

std::string RecordSearchText(RecordSearch search, const std::string& car, const std::string& path)
{
    switch (search) {
    case RecordSearch::Found:
        return std::string();
    case RecordSearch::EmptyFile:
        return "Failed to load data from: " + path;
    case RecordSearch::NoMarker:
        return "Unsupported GlobalMemoryFile.bin file!\r\nReport this to author.";
    case RecordSearch::UnknownCar:
        return "Car " + car + " is not supported by this installer.";
    case RecordSearch::PastEnd:
        return "Record of car " + car + " lies beyond the end of file: " + path;
    }
    return std::string();
}

std::string CannotUpdateText(const std::string& path)
{
    return "Failed to open file for writing: " + path;
}

bool ReadRecordBlocks(std::FILE* file, const RecordPlace& place, CarConfigRecord& record,
                      std::size_t blocks)
{
    std::uint8_t* bytes = RecordBytes(record);
    for (std::size_t i = 0; i < blocks; ++i) {
        const RecordBlock& block = kRecordBlocks[i];
        if (SeekFile(file, place.position + block.gameOffset, SEEK_SET) != 0 ||
            std::fread(bytes + block.recordOffset, 1, block.length, file) != block.length)
            return false;
    }
    return true;
}

bool WriteRecordBlocks(std::FILE* file, const RecordPlace& place, const CarConfigRecord& record,
                       std::size_t blocks)
{
    const std::uint8_t* bytes = RecordBytes(record);
    for (std::size_t i = 0; i < blocks; ++i) {
        const RecordBlock& block = kRecordBlocks[i];
        if (SeekFile(file, place.position + block.gameOffset, SEEK_SET) != 0 ||
            std::fwrite(bytes + block.recordOffset, 1, block.length, file) != block.length)
            return false;
    }
    return std::fflush(file) == 0;
}

bool ReadRecordFile(const std::string& path, const char* mode, const RecordPlace& place,
                    CarConfigRecord& record, std::size_t blocks)
{
    std::FILE* file = OpenFile(path, mode);
    if (file == nullptr)
        return false;
    const bool complete = ReadRecordBlocks(file, place, record, blocks);
    return std::fclose(file) == 0 && complete;
}
