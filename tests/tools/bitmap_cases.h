#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bitmap files for the preview picture, with what the tool makes of them: the size of a
// bitmap that every Windows loads, or a refusal. Wine loads far more than that; each bitmap
// that the tool accepts Wine loads at the same size, and each that Wine refuses the tool
// refuses.
struct BitmapCase {
    const char* what;
    std::vector<std::uint8_t> file;
    bool accepted;
    int width;
    int height;
};

namespace bitmap_cases {

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A bitmap with a header of `headerSize` bytes (12: the old core header), a palette for 8
// bits or fewer, bit masks for compression 3, and pixel bytes of 0x40.
inline std::vector<std::uint8_t> Bitmap(int width, int height, std::uint32_t bits,
                                        std::uint32_t headerSize = 40, std::uint32_t compression = 0)
{
    const std::size_t rowSize = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    const std::size_t palette = bits <= 8 ? (std::size_t(1) << bits) * (headerSize == 12 ? 3 : 4) : 0;
    const std::size_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
    const std::size_t pixelsAt = 14 + headerSize + palette + masks;
    std::vector<std::uint8_t> b(pixelsAt + rowSize * rows, 0x40);
    for (std::size_t at = 0; at < pixelsAt; ++at)
        b[at] = 0;
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, static_cast<std::uint32_t>(pixelsAt));
    Put32(b, 14, headerSize);
    if (headerSize == 12) {
        Put16(b, 18, static_cast<std::uint32_t>(width));
        Put16(b, 20, static_cast<std::uint32_t>(height));
        Put16(b, 22, 1);
        Put16(b, 24, bits);
    } else {
        Put32(b, 18, static_cast<std::uint32_t>(width));
        Put32(b, 22, static_cast<std::uint32_t>(height));
        Put16(b, 26, 1);
        Put16(b, 28, bits);
        Put32(b, 30, compression);
    }
    if (masks > 0) {
        Put32(b, 54, bits == 16 ? 0xF800 : 0xFF0000);
        Put32(b, 58, bits == 16 ? 0x07E0 : 0xFF00);
        Put32(b, 62, bits == 16 ? 0x001F : 0xFF);
    }
    return b;
}

inline std::vector<std::uint8_t> With16(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v)
{
    Put16(b, at, v);
    return b;
}

inline std::vector<std::uint8_t> With32(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v)
{
    Put32(b, at, v);
    return b;
}

inline std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> b, std::size_t size)
{
    b.resize(size);
    return b;
}

} // namespace bitmap_cases

inline std::vector<BitmapCase> BitmapCases()
{
    using namespace bitmap_cases;
    const std::vector<std::uint8_t> window = Bitmap(514, 285, 24);
    return {
        {"24 bits, the window's size", window, true, 514, 285},
        {"rows from the top", Bitmap(514, -285, 24), true, 514, 285},
        {"the old core header", Bitmap(200, 100, 24, 12), true, 200, 100},
        {"a version 4 header", Bitmap(200, 100, 24, 108), true, 200, 100},
        {"a version 5 header", Bitmap(200, 100, 24, 124), true, 200, 100},
        {"32 bits", Bitmap(200, 100, 32), true, 200, 100},
        {"32 bits with masks", Bitmap(200, 100, 32, 40, 3), true, 200, 100},
        {"16 bits with masks", Bitmap(200, 100, 16, 40, 3), true, 200, 100},
        {"8 bits with a palette", Bitmap(201, 99, 8), true, 201, 99},
        {"4 bits", Bitmap(203, 10, 4), true, 203, 10},
        {"1 bit", Bitmap(205, 10, 1), true, 205, 10},
        {"8 bits run-length encoded", Bitmap(64, 64, 8, 40, 1), true, 64, 64},
        {"pixels one byte short", Cut(window, window.size() - 1), false, 0, 0},
        {"headers only", Cut(window, 54), false, 0, 0},
        {"cut inside the header", Cut(window, 40), false, 0, 0},
        {"pixels said to lie past the end", With32(window, 10, 5000000), false, 0, 0},
        {"no BM", With16(window, 0, 'X' | 'M' << 8), false, 0, 0},
        {"a header of 64 bytes", With32(window, 14, 64), false, 0, 0},
        {"a header of 52 bytes", Bitmap(200, 100, 24, 52), false, 0, 0},
        {"7 bits per pixel", With16(window, 28, 7), false, 0, 0},
        {"no planes", With16(window, 26, 0), false, 0, 0},
        {"JPEG inside", With32(window, 30, 4), false, 0, 0},
        {"masks with 24 bits", With32(window, 30, 3), false, 0, 0},
        {"width 0", With32(window, 18, 0), false, 0, 0},
        {"height 0", With32(window, 22, 0), false, 0, 0},
        {"100000 square without its pixels", With32(With32(Bitmap(1, 1, 24), 18, 100000), 22, 100000),
         false, 0, 0},
        {"an empty file", {}, false, 0, 0},
        {"BM alone", {'B', 'M'}, false, 0, 0},
    };
}
