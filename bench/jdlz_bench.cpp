// Decoding speed of JDLZ on three kinds of 4 MiB data, next to memcpy of the same size and
// next to lz4's safe decoder on an lz4 compression of the very same data: the first ratio is
// the decoder's cost over the machine's plain copy, the second its place among tuned LZ77
// decoders. Bytes per second count output bytes.
#include "bench/jdlz_inputs.h"
#include "config/drovan_writer.h"
#include "config/jdlz.h"

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace jdlz_inputs;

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
