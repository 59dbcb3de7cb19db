// The marker scan of the global memory file beside a plain read of the same file in the same
// chunks, both from the page cache: what the scan itself costs over reading. The file holds
// its only marker in its last word, so both read it whole. Bytes per second count file bytes.
// A third row reads the same chunks and loads each once more without comparing anything: the
// least that a scan of a chunk just read can cost.
#include "gamedata/car_record_file.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

// Every byte of `bytes[0, size)` ORed together, eight at a time: a pass that only loads.
std::uint64_t OrOfWords(const std::uint8_t* bytes, std::size_t size)
{
    std::uint64_t bits = 0;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        bits |= word;
    }
    return bits;
}

// Reads the file in the scan's chunks; with `passOverChunk`, loads each chunk once more.
void ReadInChunks(benchmark::State& state, bool passOverChunk)
{
    std::FILE* file = MakeGlobalMemoryFile();
    if (file == nullptr) {
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    std::vector<std::uint8_t> chunk(kScanChunk);
    for (auto _ : state) {
        std::rewind(file);
        std::size_t total = 0;
        std::uint64_t bits = 0;
        std::size_t got;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
            if (passOverChunk)
                bits |= OrOfWords(chunk.data(), got);
            total += got;
        }
        benchmark::DoNotOptimize(chunk.data());
        benchmark::DoNotOptimize(bits);
        if (total != kFileSize)
            state.SkipWithError("the read fell short");
    }
    std::fclose(file);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

void BM_PlainChunkedRead(benchmark::State& state) { ReadInChunks(state, false); }

void BM_ChunkedReadAndOnePass(benchmark::State& state) { ReadInChunks(state, true); }

} // namespace

BENCHMARK(BM_ScanForMarker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainChunkedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkedReadAndOnePass)->Unit(benchmark::kMillisecond);
