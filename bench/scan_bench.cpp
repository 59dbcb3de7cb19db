// The marker scan of the global memory file beside the plainest read of the same file in the
// same 256 KiB chunks (pread(2) into a buffer of whole pages, the bytes not looked at), both
// from the page cache: what the scan costs over reading. The file holds its only marker in its
// last word, so both read it whole. Bytes per second count file bytes. Native; cpu_bench.exe
// measures the i686 build under Wine.
#include "gamedata/car_record_file.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t kFileSize = 256u << 20;

// A temporary file of kFileSize bytes whose only marker stands in its last word; the
// counting pattern's neighbouring bytes differ by 7, so it holds none elsewhere.
std::FILE* MakeGlobalMemoryFile()
{
    std::FILE* file = std::tmpfile();
    std::vector<std::uint8_t> block(1u << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t written = 0; file != nullptr && written < kFileSize; written += block.size())
        if (std::fwrite(block.data(), 1, block.size(), file) != block.size())
            return nullptr;
    const std::uint8_t marker[] = {0x00, 0x80, 0xA5, 0x44};
    if (file == nullptr || std::fseek(file, static_cast<long>(kFileSize - 4), SEEK_SET) != 0 ||
        std::fwrite(marker, 1, sizeof marker, file) != sizeof marker || std::fflush(file) != 0)
        return nullptr;
    return file;
}

void BM_ScanForMarker(benchmark::State& state)
{
    std::FILE* file = MakeGlobalMemoryFile();
    if (file == nullptr) {
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    for (auto _ : state)
        if (FindAnchorEnd(file) != static_cast<std::int64_t>(kFileSize))
            state.SkipWithError("the scan missed the marker");
    std::fclose(file);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

void BM_PlainChunkedRead(benchmark::State& state)
{
    std::FILE* file = MakeGlobalMemoryFile();
    if (file == nullptr) {
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    const int descriptor = fileno(file);
    constexpr std::size_t kReadChunk = 256 * 1024;
    void* const chunk = std::aligned_alloc(4096, kReadChunk);
    for (auto _ : state) {
        off_t total = 0;
        ssize_t got;
        while ((got = pread(descriptor, chunk, kReadChunk, total)) > 0)
            total += got;
        benchmark::DoNotOptimize(chunk);
        if (total != static_cast<off_t>(kFileSize))
            state.SkipWithError("the read fell short");
    }
    std::free(chunk);
    std::fclose(file);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

} // namespace

BENCHMARK(BM_ScanForMarker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainChunkedRead)->Unit(benchmark::kMillisecond);
