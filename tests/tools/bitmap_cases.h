#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_data.h"
#include "tools/author/window_facts.h"

// Bitmap files for the preview picture, with what the tool makes of them: the size of a
// bitmap that every Windows loads, or a refusal, and what setup.exe's window shows of it under
// Wine (none of a file cut short, which setup.exe does not load). Wine loads far more than
// every Windows does; each bitmap that the tool accepts Wine loads at the same size, and each
// that Wine refuses the tool refuses.
struct BitmapCase {
    const char* what;
    Bytes file;
    bool accepted; // by every Windows
    // Varies stands only at cases where the file does not hold all its pixels at the place it
    // states.
    PreviewShows shows;
    // The size expected when the file is accepted, with the height positive even where the file
    // stores it negative; both are 0 for a refusal.
    int width;
    int height;
};

namespace bitmap_cases {

// A bitmap with a header of `headerSize` bytes (12: the old core header), a palette for 8
// bits or fewer, bit masks for compression 3, and pixel bytes of 0x40.
inline Bytes Bitmap(int width, int height, std::uint32_t bits, std::uint32_t headerSize = 40,
                    std::uint32_t compression = 0)
{
    // Rounds a row up to whole 32-bit units: 201 pixels of 8 bits are 1608 bits and take 204
    // bytes, 514 pixels of 24 bits take 1544.
    const std::size_t rowSize = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    // An entry takes 4 bytes, or 3 with the core header, so 8 bits with a 40-byte header need
    // 1024.
    const std::size_t palette =
            bits <= 8 ? (std::size_t(1) << bits) * (headerSize == 12 ? 3 : 4) : 0;
    // Only the 40-byte header has its three masks behind it; the longer ones have room for them
    // inside.
    const std::size_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
    // 54 for plain 24 bits, 66 for 16 bits with masks, 1078 for 8 bits with a palette.
    const std::size_t pixelsAt = 14 + headerSize + palette + masks;
    // The fill is 0x40 throughout and then zero up to the pixels, so header fields not set below,
    // and the palette, are 0. In the run-length case the same bytes read as pairs of count and
    // colour: 0x40 0x40 is a run of 64 pixels, as wide as that picture.
    Bytes b(pixelsAt + rowSize * rows, 0x40);
    for (std::size_t at = 0; at < pixelsAt; ++at)
        b[at] = 0;
    b[0] = 'B';
    b[1] = 'M';
    PutLittleEndian(b, 2, static_cast<std::uint32_t>(b.size()));
    PutLittleEndian(b, 10, static_cast<std::uint32_t>(pixelsAt));
    PutLittleEndian(b, 14, headerSize);
    if (headerSize == 12) {
        // The core header keeps its sizes in 16 bits, so the fields behind them stand at other
        // offsets than in the longer headers.
        PutLittleEndian(b, 18, static_cast<std::uint32_t>(width), 2);
        PutLittleEndian(b, 20, static_cast<std::uint32_t>(height), 2);
        PutLittleEndian(b, 22, 1, 2);
        PutLittleEndian(b, 24, bits, 2);
    } else {
        PutLittleEndian(b, 18, static_cast<std::uint32_t>(width));
        // A negative height, for rows from the top, goes in as two's complement: -285 becomes
        // 0xFFFFFEE3.
        PutLittleEndian(b, 22, static_cast<std::uint32_t>(height));
        PutLittleEndian(b, 26, 1, 2);
        PutLittleEndian(b, 28, bits, 2);
        PutLittleEndian(b, 30, compression);
    }
    if (masks > 0) {
        // The masks start at 54, behind the 14 and 40 bytes of headers, in the order red, green,
        // blue: 5, 6 and 5 bits for 16-bit pixels, 8 each for 32-bit ones.
        PutLittleEndian(b, 54, bits == 16 ? 0xF800 : 0xFF0000);
        PutLittleEndian(b, 58, bits == 16 ? 0x07E0 : 0xFF00);
        PutLittleEndian(b, 62, bits == 16 ? 0x001F : 0xFF);
    }
    return b;
}

// Takes the file by value, so the good bitmap in BitmapCases stays whole for the next case.
inline Bytes With16(Bytes b, std::size_t at, std::uint32_t v)
{
    PutLittleEndian(b, at, v, 2);
    return b;
}

inline Bytes With32(Bytes b, std::size_t at, std::uint32_t v)
{
    PutLittleEndian(b, at, v);
    return b;
}

} // namespace bitmap_cases

inline std::vector<BitmapCase> BitmapCases()
{
    using namespace bitmap_cases;
    const Bytes window = Bitmap(514, 285, 24);
    return {
            {"24 bits, the window's size", window, true, PreviewShows::Picture, 514, 285},
            {"rows from the top", Bitmap(514, -285, 24), true, PreviewShows::Black, 514, 285},
            {"the old core header", Bitmap(200, 100, 24, 12), true, PreviewShows::Picture, 200,
             100},
            {"a version 4 header", Bitmap(200, 100, 24, 108), true, PreviewShows::Picture, 200,
             100},
            {"a version 5 header", Bitmap(200, 100, 24, 124), true, PreviewShows::Picture, 200,
             100},
            {"32 bits", Bitmap(200, 100, 32), true, PreviewShows::Picture, 200, 100},
            {"32 bits with masks", Bitmap(200, 100, 32, 40, 3), true, PreviewShows::Picture, 200,
             100},
            {"16 bits with masks", Bitmap(200, 100, 16, 40, 3), true, PreviewShows::Picture, 200,
             100},
            {"8 bits with a palette", Bitmap(201, 99, 8), true, PreviewShows::Picture, 201, 99},
            {"4 bits", Bitmap(203, 10, 4), true, PreviewShows::Picture, 203, 10},
            {"1 bit", Bitmap(205, 10, 1), true, PreviewShows::Picture, 205, 10},
            {"8 bits run-length encoded", Bitmap(64, 64, 8, 40, 1), true, PreviewShows::Picture, 64,
             64},
            {"pixels one byte short", Slice(window, 0, window.size() - 1), false,
             PreviewShows::Plain, 0, 0},
            {"headers only", Slice(window, 0, 54), false, PreviewShows::Plain, 0, 0},
            {"cut inside the header", Slice(window, 0, 40), false, PreviewShows::Plain, 0, 0},
            {"pixels said to lie past the end", With32(window, 10, 5000000), false,
             PreviewShows::Plain, 0, 0},
            {"no BM", With16(window, 0, 'X' | 'M' << 8), false, PreviewShows::Plain, 0, 0},
            {"a header of 64 bytes", With32(window, 14, 64), false, PreviewShows::Plain, 0, 0},
            {"a header of 52 bytes", Bitmap(200, 100, 24, 52), false, PreviewShows::Plain, 0, 0},
            {"7 bits per pixel", With16(window, 28, 7), false, PreviewShows::Black, 0, 0},
            {"no planes", With16(window, 26, 0), false, PreviewShows::Black, 0, 0},
            {"JPEG inside", With32(window, 30, 4), false, PreviewShows::Black, 0, 0},
            {"masks with 24 bits", With32(window, 30, 3), false, PreviewShows::Black, 0, 0},
            {"width 0", With32(window, 18, 0), false, PreviewShows::Black, 0, 0},
            {"height 0", With32(window, 22, 0), false, PreviewShows::Black, 0, 0},
            {"100000 square without its pixels",
             With32(With32(Bitmap(1, 1, 24), 18, 100000), 22, 100000), false, PreviewShows::Plain,
             0, 0},
            {"an empty file", {}, false, PreviewShows::Plain, 0, 0},
            {"BM alone", {'B', 'M'}, false, PreviewShows::Plain, 0, 0},
    };
}
