/*
 * Builds whole bitmap files in memory, filled with one colour, in a range of header and pixel
 * layouts. BitmapForms lists the layouts and FormBitmap turns one of them into bytes: it works out
 * the sizes first, makes the pixels through PutPixelRow or RunLengthPixels, then writes headers,
 * masks and colour table and appends the pixels. The indexed layouts rest on an agreement between
 * these steps: the pixel helpers write index 1, and FormBitmap puts the colour in entry 1 of the
 * table. The JPEG and PNG entries carry filler bytes in place of pixels.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/test_data.h"

// A preview picture of the window's 514 x 285 in one form of the bitmap file, every pixel of
// kFormColour: the form's header, its colour table or masks, and its pixels.
constexpr std::uint8_t kFormRed = 0, kFormGreen = 255, kFormBlue = 0;

// The fields are not checked against each other, so a new entry has to be a combination the format
// allows. The 12-byte header has no place for the compression, and FormBitmap then leaves it out.
struct BitmapForm {
    const char* what;
    std::uint32_t headerSize; // 12, 40, 108 or 124
    std::uint32_t bits;
    std::uint32_t compression; // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields, 4 JPEG, 5 PNG
    bool topDown;
};

namespace bitmap_forms {

// Writes the pixels of one row from offset at and leaves the padding behind them as it was; b must
// already hold the whole row.
inline void PutPixelRow(Bytes& b, std::size_t at, std::size_t width, const BitmapForm& form)
{
    for (std::size_t x = 0; x < width; ++x) {
        switch (form.bits) {
        case 32:
            b[at + 4 * x] = kFormBlue, b[at + 4 * x + 1] = kFormGreen, b[at + 4 * x + 2] = kFormRed;
            break;
        case 24:
            b[at + 3 * x] = kFormBlue, b[at + 3 * x + 1] = kFormGreen, b[at + 3 * x + 2] = kFormRed;
            break;
        case 16:
            // Green fills six bits, 0x07E0, under the masks FormBitmap writes, and five bits,
            // 0x03E0, in the plain 16-bit layout.
            PutLittleEndian(b, at + 2 * x, form.compression == 3 ? 0x07E0 : 0x03E0, 2);
            break;
        case 8:
            b[at + x] = 1;
            break;
        case 4:
            // Two pixels share a byte, so pixels 512 and 513 both write byte 256; 0x11 is index 1
            // in each half.
            b[at + x / 2] = 0x11;
            break;
        case 1:
            b[at + x / 8] = 0xFF;
            break;
        }
    }
}

// Runs of colour 1 over each row, then the end of the bitmap.
inline Bytes RunLengthPixels(int width, int height, std::uint32_t bits)
{
    Bytes pixels;
    for (int row = 0; row < height; ++row) {
        // The count of a run is one byte, so a row is split: 514 pixels become runs of 254, 254
        // and 6.
        for (int left = width; left > 0; left -= 254) {
            const int run = left < 254 ? left : 254;
            pixels.push_back(static_cast<std::uint8_t>(run));
            pixels.push_back(bits == 8 ? 0x01 : 0x11);
        }
        // A zero count makes the next byte a command: 0 ends the row, and the 1 after the loop
        // ends the bitmap.
        pixels.push_back(0);
        pixels.push_back(0);
    }
    pixels.push_back(0);
    pixels.push_back(1);
    return pixels;
}

} // namespace bitmap_forms

inline Bytes FormBitmap(const BitmapForm& form, int width = 514, int height = 285)
{
    using namespace bitmap_forms;
    const bool core = form.headerSize == 12;
    const std::size_t colours = form.bits >= 1 && form.bits <= 8 ? std::size_t(1) << form.bits : 0;
    const std::size_t table = colours * (core ? 3 : 4);
    // Longer headers hold the masks within themselves, at the same offset 54, so no bytes are
    // added for them.
    const std::size_t masks = form.compression == 3 && form.headerSize == 40 ? 12 : 0;
    const std::size_t pixelsAt = 14 + form.headerSize + table + masks;
    // Rows are padded to a multiple of 4 bytes: 514 pixels of 24 bits are 12336 bits, or 1542
    // bytes, and take 1544.
    const std::size_t rowSize = (static_cast<std::size_t>(width) * form.bits + 31) / 32 * 4;
    Bytes pixels;
    if (form.compression == 1 || form.compression == 2) {
        pixels = RunLengthPixels(width, height, form.bits);
    } else if (form.compression == 4 || form.compression == 5) {
        pixels = Bytes(4096, 0x40); // no image of that kind: what such a picture shows
    } else {
        pixels = Bytes(rowSize * static_cast<std::size_t>(height), 0);
        for (int row = 0; row < height; ++row)
            PutPixelRow(pixels, rowSize * static_cast<std::size_t>(row),
                        static_cast<std::size_t>(width), form);
    }
    Bytes b(pixelsAt, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLittleEndian(b, 10, static_cast<std::uint32_t>(pixelsAt));
    PutLittleEndian(b, 14, form.headerSize);
    // A negative height marks rows stored from the top: 285 becomes 0xFFFFFEE3. The pixels need no
    // reordering, since the rows are alike.
    const std::uint32_t signedHeight =
            form.topDown ? static_cast<std::uint32_t>(-height) : static_cast<std::uint32_t>(height);
    if (core) {
        PutLittleEndian(b, 18, static_cast<std::uint32_t>(width), 2);
        PutLittleEndian(b, 20, signedHeight, 2);
        PutLittleEndian(b, 22, 1, 2);
        PutLittleEndian(b, 24, form.bits, 2);
    } else {
        PutLittleEndian(b, 18, static_cast<std::uint32_t>(width));
        PutLittleEndian(b, 22, signedHeight);
        PutLittleEndian(b, 26, 1, 2);
        PutLittleEndian(b, 28, form.bits, 2);
        PutLittleEndian(b, 30, form.compression);
        PutLittleEndian(b, 34, static_cast<std::uint32_t>(pixels.size()));
    }
    if (form.compression == 3) {
        const std::size_t at = form.headerSize == 40 ? 54 : 54; // the masks follow the 40 bytes
        PutLittleEndian(b, at, form.bits == 16 ? 0xF800 : 0xFF0000);
        PutLittleEndian(b, at + 4, form.bits == 16 ? 0x07E0 : 0xFF00);
        PutLittleEndian(b, at + 8, form.bits == 16 ? 0x001F : 0xFF);
    }
    if (colours > 0) {
        // Entry 1 is the colour; entry 0 black.
        const std::size_t at = 14 + form.headerSize + (core ? 3u : 4u);
        b[at] = kFormBlue, b[at + 1] = kFormGreen, b[at + 2] = kFormRed;
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    // The file size is known once the pixels are in, so this field is filled last.
    PutLittleEndian(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

inline std::vector<BitmapForm> BitmapForms()
{
    return {
            {"24 bits", 40, 24, 0, false},
            {"24 bits, rows from the top", 40, 24, 0, true},
            {"32 bits", 40, 32, 0, false},
            {"32 bits, rows from the top", 40, 32, 0, true},
            {"32 bits with masks", 40, 32, 3, false},
            {"16 bits", 40, 16, 0, false},
            {"16 bits with masks", 40, 16, 3, false},
            {"16 bits with masks, rows from the top", 40, 16, 3, true},
            {"8 bits", 40, 8, 0, false},
            {"8 bits, rows from the top", 40, 8, 0, true},
            {"8 bits run-length encoded", 40, 8, 1, false},
            {"4 bits", 40, 4, 0, false},
            {"4 bits run-length encoded", 40, 4, 2, false},
            {"1 bit", 40, 1, 0, false},
            {"the old core header, 24 bits", 12, 24, 0, false},
            {"the old core header, 8 bits", 12, 8, 0, false},
            {"a version 4 header", 108, 24, 0, false},
            {"a version 5 header", 124, 24, 0, false},
            {"a version 5 header, rows from the top", 124, 24, 0, true},
            {"JPEG inside", 40, 0, 4, false},
            {"PNG inside", 40, 0, 5, false},
    };
}
