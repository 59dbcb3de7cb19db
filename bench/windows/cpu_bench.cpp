// The decoder and the marker scan as setup.exe runs them: the i686 build under Wine, each
// beside the plainest work of the same bytes, repetitions of the two by turns.
// - the JDLZ decoder on each input of the decoder's benchmark, beside memcpy of its 4 MiB;
// - the scan (FindAnchorEnd) of a 256 MiB file (16 MiB with --quick) in the page cache whose
//   only marker is its last word, beside ReadFile of the same file in 256 KiB chunks (the
//   scan's reads) into a buffer of whole pages, without looking at them; and where setup.exe
//   reads such a file in two halves at once (FindAnchorEndInHalves), the same beside the two
//   halves read so (plain_read.h).
// Each repetition appends a line of setup_bench.exe's samples format to SAMPLES_FILE.
//   cpu_bench.exe [--quick] SAMPLES_FILE SCRATCH_FOLDER
#include "bench/jdlz_inputs.h"
#include "bench/windows/bench_clock.h"
#include "bench/windows/plain_read.h"
#include "config/drovan_writer.h"
#include "config/jdlz.h"
#include "gamedata/car_record_file.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace jdlz_inputs;

constexpr char kUnder[] = " (i686 build under Wine)";

// Seconds per call of `work`, over as many calls as fill about 20 ms; false from `work` fails.
bool TimePerCall(const std::function<bool()>& work, double& seconds)
{
    int calls = 0;
    const double start = BenchSeconds();
    double spent = 0;
    while (spent < 0.02 || calls == 0) {
        if (!work())
            return false;
        ++calls;
        spent = BenchSeconds() - start;
    }
    seconds = spent / calls;
    return true;
}

void WriteSample(std::FILE* samples, const std::string& figure, const char* side,
                 const char* program, double seconds)
{
    std::fprintf(samples, "%s\t%s\t%s\t%.6f\t-1\n", figure.c_str(), side, program, seconds);
}

// The product and its bound by turns, the first of each pair alternating.
bool MeasurePair(std::FILE* samples, int runs, const std::string& figure, const char* product,
                 const std::function<bool()>& productWork, const char* bound,
                 const std::function<bool()>& boundWork)
{
    for (int i = 0; i < runs; ++i) {
        double productSeconds = 0;
        double boundSeconds = 0;
        const bool productFirst = i % 2 == 0;
        if ((productFirst && !TimePerCall(productWork, productSeconds)) ||
            !TimePerCall(boundWork, boundSeconds) ||
            (!productFirst && !TimePerCall(productWork, productSeconds))) {
            std::fprintf(stderr, "cpu_bench: %s: the work failed\n", figure.c_str());
            return false;
        }
        WriteSample(samples, figure, "product", product, productSeconds);
        WriteSample(samples, figure, "bound", bound, boundSeconds);
    }
    return true;
}

bool MeasureDecoder(std::FILE* samples, int runs, const char* name, Bytes (*makeData)())
{
    const Bytes data = makeData();
    const Bytes stream = CompressJdlz(data);
    Bytes output(data.size());
    Bytes copy(data.size());
    const bool measured = MeasurePair(
            samples, runs, std::string("Decoder, ") + name + ", 4 MiB" + kUnder, "DecompressJdlz",
            [&] { return DecompressJdlz(stream.data(), output.data()) == data.size(); },
            "memcpy of the same 4 MiB",
            [&] {
                std::memcpy(copy.data(), data.data(), data.size());
                return copy[data.size() - 1] == data[data.size() - 1];
            });
    if (measured && output != data)
        std::fprintf(stderr, "cpu_bench: %s did not decode to its data\n", name);
    return measured && output == data;
}

// A file of `size` bytes whose only marker is its last word; the counting pattern's
// neighbouring bytes differ by 7, so it holds none elsewhere.
bool WriteScanFile(const std::string& path, std::size_t size)
{
    std::vector<std::uint8_t> block(1u << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr;
    for (std::size_t put = 0; written && put < size; put += block.size())
        written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
    const std::uint8_t marker[] = {0x00, 0x80, 0xA5, 0x44};
    written = written && std::fseek(file, static_cast<long>(size - 4), SEEK_SET) == 0 &&
              std::fwrite(marker, 1, sizeof marker, file) == sizeof marker;
    return file != nullptr && std::fclose(file) == 0 && written;
}

bool MeasureScan(std::FILE* samples, int runs, std::size_t sizeMiB, const std::string& folder)
{
    const std::size_t size = sizeMiB << 20;
    const std::string path = folder + "scan.bin";
    const auto expected = static_cast<std::int64_t>(size);
    const auto scan = [&] {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const bool found = file != nullptr && FindAnchorEnd(file) == expected;
        return file != nullptr && std::fclose(file) == 0 && found;
    };
    const auto scanInHalves = [&] {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::FILE* second = std::fopen(path.c_str(), "rb");
        std::atomic<bool> stop{false};
        const bool found = file != nullptr && second != nullptr &&
                           FindAnchorEndInHalves(file, second, expected, stop) == expected;
        const bool closed = (file == nullptr || std::fclose(file) == 0) &&
                            (second == nullptr || std::fclose(second) == 0);
        return closed && found;
    };
    const auto read = [&](bool inHalves) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        const long long length = static_cast<long long>(size);
        const bool whole = inHalves ? PlainReadUpTo(file, path.c_str(), length, length)
                                    : PlainReadStretch(file, 0, length);
        return CloseHandle(file) != 0 && whole;
    };
    const std::string figure = "Marker scan, " + std::to_string(sizeMiB) + " MiB cached";
    // The halves' row only where setup.exe would read the file so.
    const bool measured =
            WriteScanFile(path, size) && read(false) &&
            MeasurePair(samples, runs, figure + ", one reader" + kUnder, "FindAnchorEnd", scan,
                        "ReadFile of the same bytes in the same 256 KiB chunks",
                        [&] { return read(false); }) &&
            (!WorthTwoReaders(expected) ||
             MeasurePair(samples, runs, figure + ", two readers" + kUnder, "FindAnchorEndInHalves",
                         scanInHalves,
                         "ReadFile of the same bytes in the same chunks, the two halves at once",
                         [&] { return read(true); }));
    DeleteFileA(path.c_str());
    return measured;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc == 4 && std::strcmp(argv[1], "--quick") == 0;
    if (argc != 3 && !quick) {
        std::fprintf(stderr, "usage: cpu_bench.exe [--quick] SAMPLES_FILE SCRATCH_FOLDER\n");
        return 2;
    }
    const int runs = quick ? 1 : 5;
    std::FILE* samples = std::fopen(argv[argc - 2], "wb");
    if (samples == nullptr) {
        std::fprintf(stderr, "cpu_bench: cannot write %s\n", argv[argc - 2]);
        return 1;
    }
    const bool measured = MeasureDecoder(samples, runs, "literal_heavy", LiteralHeavy) &&
                          MeasureDecoder(samples, runs, "match_heavy", MatchHeavy) &&
                          MeasureDecoder(samples, runs, "long_runs", LongRuns) &&
                          MeasureScan(samples, runs, quick ? 16 : 256, argv[argc - 1]);
    return std::fclose(samples) == 0 && measured ? 0 : 1;
}
