// Decoding speed of JDLZ on three kinds of 4 MiB data, next to memcpy of the same size and
// next to lz4's safe decoder on an lz4 compression of the very same data: the first ratio is
// the decoder's cost over the machine's plain copy, the second its place among tuned LZ77
// decoders. Bytes per second count output bytes.
#include "config/drovan_writer.h"
#include "config/jdlz.h"

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kOutputSize = 4 << 20;

struct Random {
    std::uint32_t state;
    std::uint32_t Next(std::uint32_t bound)
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint32_t>((std::uint64_t(state) * bound) >> 32);
    }
};

// Mostly noise, with a short repeat from up to 2 KiB back now and then.
Bytes LiteralHeavy()
{
    Random random{1};
    Bytes data;
    while (data.size() < kOutputSize) {
        if (data.size() > 2064 && random.Next(16) == 0) {
            const std::size_t from = data.size() - 17 - random.Next(2000);
            for (std::size_t k = 0, n = 3 + random.Next(10); k < n; ++k) {
                data.push_back(data[from + k]);
            }
        } else {
            data.push_back(static_cast<std::uint8_t>(random.Next(256)));
        }
    }
    data.resize(kOutputSize);
    return data;
}

// Text-like: words of a small vocabulary, so most bytes come from short far matches.
Bytes MatchHeavy()
{
    Random random{2};
    std::vector<Bytes> words;
    for (int i = 0; i < 300; ++i) {
        Bytes word;
        for (std::uint32_t n = 2 + random.Next(9); n > 0; --n) {
            word.push_back(static_cast<std::uint8_t>('a' + random.Next(26)));
        }
        words.push_back(word);
    }
    Bytes data;
    while (data.size() < kOutputSize) {
        const Bytes& word = words[random.Next(static_cast<std::uint32_t>(words.size()))];
        data.insert(data.end(), word.begin(), word.end());
        data.push_back(random.Next(10) == 0 ? '\n' : ' ');
    }
    data.resize(kOutputSize);
    return data;
}

// Long runs of one byte or of a short pattern: near matches that overlap what they write.
Bytes LongRuns()
{
    Random random{3};
    Bytes data;
    while (data.size() < kOutputSize) {
        const std::uint32_t period = 1 + random.Next(8);
        Bytes pattern;
        for (std::uint32_t i = 0; i < period; ++i) {
            pattern.push_back(static_cast<std::uint8_t>(random.Next(256)));
        }
        for (std::uint32_t n = 500 + random.Next(20000); n > 0; --n) {
            data.push_back(pattern[n % period]);
        }
    }
    data.resize(kOutputSize);
    return data;
}

void BM_DecompressJdlz(benchmark::State& state, Bytes (*makeData)())
{
    const Bytes data = makeData();
    const Bytes stream = CompressJdlz(data);
    Bytes output(data.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecompressJdlz(stream.data(), output.data()));
        benchmark::ClobberMemory();
    }
    if (output != data) {
        state.SkipWithError("the stream did not decode to its data");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
    state.counters["stream_bytes"] = double(stream.size());
}

void BM_DecompressLz4(benchmark::State& state, Bytes (*makeData)())
{
    const Bytes data = makeData();
    const int dataSize = static_cast<int>(data.size());
    Bytes stream(static_cast<std::size_t>(LZ4_compressBound(dataSize)));
    const int streamSize = LZ4_compress_default(reinterpret_cast<const char*>(data.data()),
                                                reinterpret_cast<char*>(stream.data()), dataSize,
                                                static_cast<int>(stream.size()));
    Bytes output(data.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(LZ4_decompress_safe(reinterpret_cast<const char*>(stream.data()),
                                                     reinterpret_cast<char*>(output.data()),
                                                     streamSize, dataSize));
        benchmark::ClobberMemory();
    }
    if (streamSize <= 0 || output != data) {
        state.SkipWithError("the lz4 stream did not decode to its data");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
    state.counters["stream_bytes"] = double(streamSize);
}

void BM_Memcpy(benchmark::State& state)
{
    const Bytes data = MatchHeavy();
    Bytes output(data.size());
    for (auto _ : state) {
        std::memcpy(output.data(), data.data(), data.size());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}

} // namespace

BENCHMARK_CAPTURE(BM_DecompressJdlz, literal_heavy, LiteralHeavy)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecompressJdlz, match_heavy, MatchHeavy)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecompressJdlz, long_runs, LongRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecompressLz4, literal_heavy, LiteralHeavy)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecompressLz4, match_heavy, MatchHeavy)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecompressLz4, long_runs, LongRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
