#pragma once

// The decoder benchmarks' inputs: three kinds of 4 MiB data, the same on every build.
#include <cstdint>
#include <vector>

namespace jdlz_inputs {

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
inline Bytes LiteralHeavy()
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
inline Bytes MatchHeavy()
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
inline Bytes LongRuns()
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

} // namespace jdlz_inputs
