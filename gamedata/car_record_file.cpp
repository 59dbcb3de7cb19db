#include "gamedata/car_record_file.h"

#include <system_error>
#include <thread>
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

// Where the scan's chunk starts in memory.
constexpr std::size_t kCacheLine = 64;

#ifdef SCAN_WITH_SSE2
// The words are compared in blocks of 128 (512 bytes), so that a block without the marker
// costs a few vector compares and one branch instead of 128 scalar compares and branches.
constexpr std::size_t kScanBlock = 512;

// The compares of one vector width. Each takes its vectors by reference, so that the one loop
// below, compiled without the width's instructions, passes none by value; it is inlined into a
// function built with them.
struct Sse2Words {
    using Vector = __m128i;
    static void SetMarker(Vector& marker)
    {
        marker = _mm_set1_epi32(static_cast<int>(ANCHOR_MARKER));
    }
    static void Clear(Vector& lanes) { lanes = _mm_setzero_si128(); }
    // All ones in the lane of each word at `bytes` that is the marker, added to `lanes`.
    static void AddMarkerLanes(Vector& lanes, const std::uint8_t* bytes, const Vector& marker)
    {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        lanes = _mm_or_si128(lanes, _mm_cmpeq_epi32(words, marker));
    }
    static bool AnyLane(const Vector& a, const Vector& b, const Vector& c, const Vector& d)
    {
        return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0;
    }
};

#ifdef SCAN_WITH_AVX2
// The same with 256-bit compares: half the loads for the same bytes. Under Wine the pass over
// a chunk just read cost 12 ms per GiB with SSE2 and 5 ms with these, beside 34 ms of reading.
#define AVX2_CODE __attribute__((target("avx2")))
struct Avx2Words {
    using Vector = __m256i;
    AVX2_CODE static void SetMarker(Vector& marker)
    {
        marker = _mm256_set1_epi32(static_cast<int>(ANCHOR_MARKER));
    }
    AVX2_CODE static void Clear(Vector& lanes) { lanes = _mm256_setzero_si256(); }
    AVX2_CODE static void AddMarkerLanes(Vector& lanes, const std::uint8_t* bytes,
                                         const Vector& marker)
    {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        lanes = _mm256_or_si256(lanes, _mm256_cmpeq_epi32(words, marker));
    }
    AVX2_CODE static bool AnyLane(const Vector& a, const Vector& b, const Vector& c,
                                  const Vector& d)
    {
        const __m256i lanes = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
        return _mm256_testz_si256(lanes, lanes) == 0;
    }
};
// Inlined whole into the function built with AVX2, so that its compares are too.
#define SCAN_LOOP_INLINE __attribute__((always_inline)) inline
#else
#define SCAN_LOOP_INLINE inline
#endif

// The offset of the first block of `bytes[0, size)` that may hold the marker, or of the
// words after the last whole block: where the word-by-word search starts. The chunk is read
// back from the cache just after the read wrote it, and that read is most of what the scan
// costs. Four sets of lanes, each waiting only for its own compares, keep the scan close to
// it; one chain made each compare wait for the one before, worst in the release build (-Os),
// which does not unroll the loop.
template <class Words>
SCAN_LOOP_INLINE std::size_t SkipBlocksWith(const std::uint8_t* bytes, std::size_t size)
{
    constexpr std::size_t kWidth = sizeof(typename Words::Vector);
    typename Words::Vector marker, lanes0, lanes1, lanes2, lanes3;
    Words::SetMarker(marker);
    std::size_t at = 0;
    for (; at + kScanBlock <= size; at += kScanBlock) {
        Words::Clear(lanes0);
        Words::Clear(lanes1);
        Words::Clear(lanes2);
        Words::Clear(lanes3);
        for (std::size_t step = at; step < at + kScanBlock; step += 4 * kWidth) {
            Words::AddMarkerLanes(lanes0, bytes + step, marker);
            Words::AddMarkerLanes(lanes1, bytes + step + kWidth, marker);
            Words::AddMarkerLanes(lanes2, bytes + step + 2 * kWidth, marker);
            Words::AddMarkerLanes(lanes3, bytes + step + 3 * kWidth, marker);
        }
        if (Words::AnyLane(lanes0, lanes1, lanes2, lanes3))
            break;
    }
    return at;
}

#ifdef SCAN_WITH_AVX2
AVX2_CODE std::size_t Avx2SkipBlocks(const std::uint8_t* bytes, std::size_t size)
{
    return SkipBlocksWith<Avx2Words>(bytes, size);
}

// Asked once: the answer holds for the process.
bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#endif

std::size_t SkipBlocksWithoutMarker(const std::uint8_t* bytes, std::size_t size)
{
#ifdef SCAN_WITH_AVX2
    if (HasAvx2())
        return Avx2SkipBlocks(bytes, size);
#endif
    return SkipBlocksWith<Sse2Words>(bytes, size);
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
    const std::int64_t anchorEnd = FindAnchorEndIn(file, ScanStretch{}, chunkSize);
    return anchorEnd < 0 ? -1 : anchorEnd;
}

std::int64_t FindAnchorEndIn(std::FILE* file, const ScanStretch& stretch, std::size_t chunkSize)
{
    if (SeekFile(file, stretch.from, SEEK_SET) != 0 || chunkSize < 4)
        return kStretchCutShort;
    const bool toTheEnd = stretch.to == INT64_MAX;
    // The chunk starts on a cache line, where the system's copy into it costs less: under Wine
    // a GiB read into it and scanned in 40 ms, 8 bytes past a line in 42.
    std::vector<std::uint8_t> storage(chunkSize + kCacheLine);
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(storage.data()) % kCacheLine;
    std::uint8_t* const chunk = storage.data() + (kCacheLine - misalignment) % kCacheLine;
    std::int64_t chunkStart = stretch.from; // file offset of chunk[0], always a multiple of 4
    std::size_t held = 0; // bytes in the chunk; 1 to 3 of them may wait for the rest of a word
    for (;;) {
        const std::int64_t at = chunkStart + static_cast<std::int64_t>(held);
        if (at >= stretch.to)
            return -1;
        if (stretch.stop != nullptr && stretch.stop->load(std::memory_order_relaxed))
            return kStretchCutShort;
        std::size_t want = chunkSize - held;
        if (stretch.to - at < static_cast<std::int64_t>(want))
            want = static_cast<std::size_t>(stretch.to - at);
        // The C library reads a request of kScanChunk's size straight into the chunk, past its
        // own buffer, so that each byte is copied once.
        const std::size_t got = std::fread(chunk + held, 1, want, file);
        if (got == 0)
            return toTheEnd ? -1 : kStretchCutShort; // the end, or a read error
        held += got;
        const std::size_t words = held / 4 * 4;
        const std::int64_t marker = FindMarkerIn(chunk, words);
        if (marker >= 0)
            return chunkStart + marker + 4;
        for (std::size_t k = words; k < held; ++k)
            chunk[k - words] = chunk[k];
        chunkStart += static_cast<std::int64_t>(words);
        held -= words;
    }
}

bool WorthTwoReaders(std::int64_t length)
{
    return length >= kTwoReadersFrom && std::thread::hardware_concurrency() >= 2;
}

std::int64_t FindAnchorEndInHalves(std::FILE* file, std::FILE* second, std::int64_t length,
                                   std::atomic<bool>& stop, std::size_t chunkSize)
{
    ScanStretch secondHalf;
    secondHalf.from = length / 2 / 4 * 4;
    secondHalf.stop = &stop;
    std::int64_t secondEnd = kStretchCutShort;
    std::thread reader;
    try {
        reader = std::thread([&] { secondEnd = FindAnchorEndIn(second, secondHalf, chunkSize); });
    } catch (const std::system_error&) {
        // No second thread: the second half waits for the first.
    }
    ScanStretch firstHalf;
    firstHalf.to = secondHalf.from;
    firstHalf.stop = &stop;
    const std::int64_t firstEnd = FindAnchorEndIn(file, firstHalf, chunkSize);
    if (firstEnd != -1)
        stop.store(true, std::memory_order_relaxed);
    if (reader.joinable())
        reader.join();
    else if (firstEnd == -1)
        secondEnd = FindAnchorEndIn(second, secondHalf, chunkSize);
    return AnchorEndOfHalves(firstEnd, secondEnd);
}

std::int64_t AnchorEndOfHalves(std::int64_t firstEnd, std::int64_t secondEnd)
{
    const std::int64_t anchorEnd = firstEnd == -1 ? secondEnd : firstEnd;
    return anchorEnd < 0 ? -1 : anchorEnd;
}

RecordSearch LocateRecord(std::FILE* file, const std::string& car, RecordPlace& place)
{
    const std::int64_t length = LengthOfOpenFile(file);
    return PlaceRecord(length, length > 0 ? FindAnchorEnd(file) : -1, car, place);
}

RecordSearch PlaceRecord(std::int64_t fileLength, std::int64_t anchorEnd, const std::string& car,
                         RecordPlace& place)
{
    place = RecordPlace{};
    place.fileLength = fileLength;
    if (fileLength <= 0)
        return RecordSearch::EmptyFile;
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
