#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/little_endian.h"

// A bitmap file's headers against the file's length. LoadImageA maps the file and reads the
// pixels that the headers promise: on Windows a file cut short faults inside the call, so
// setup.exe hands it only a picture that is whole, and the mod author's tool says which is not.

// The bytes that tell: the file header and the first 40 bytes of the bitmap's header, which
// every later header begins with.
constexpr std::size_t kBitmapHeadersRead = 14 + 40;

namespace bitmap_file {

inline std::uint32_t Le16(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8;
}

constexpr std::uint64_t kTooMany = std::numeric_limits<std::uint64_t>::max();

inline std::uint64_t Sum(std::uint64_t a, std::uint64_t b)
{
    return a > kTooMany - b ? kTooMany : a + b;
}

// The bytes of the pixels of an uncompressed image (or one of bit fields): rows of whole 32-bit
// words.
inline std::uint64_t PlainPixelBytes(std::int64_t width, std::int64_t height, std::uint32_t bits)
{
    if (width <= 0 || height == 0 || bits == 0)
        return 0; // no picture to read: LoadImageA refuses it, or shows it black
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    return rows > kTooMany / rowBytes ? kTooMany : rows * rowBytes;
}

} // namespace bitmap_file

// The length that a file must have for all that its headers describe to be in it: the headers,
// and the pixels from where the file header says they begin, as many as the bitmap's header
// says (for a compressed image, its image size). `head` holds the file's first `headLength`
// bytes: kBitmapHeadersRead, or the whole of a shorter file. 0 for a file that does not begin
// with "BM" and a bitmap header of a known size, which LoadImageA refuses by itself.
inline std::uint64_t BitmapLengthNeeded(const std::uint8_t* head, std::size_t headLength)
{
    using namespace bitmap_file;
    if (headLength < 2 || head[0] != 'B' || head[1] != 'M')
        return 0;
    if (headLength < 18)
        return 18;
    const std::uint32_t headerSize = ReadLe32(head + 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 108 && headerSize != 124)
        return 0;
    const std::uint64_t headers = 14 + headerSize;
    if (headLength < (headerSize == 12 ? 26 : kBitmapHeadersRead))
        return headers;
    const std::uint64_t pixelsAt = ReadLe32(head + 10);
    std::uint64_t pixels = 0;
    if (headerSize == 12) {
        pixels = PlainPixelBytes(Le16(head + 18), static_cast<std::int16_t>(Le16(head + 20)),
                                 Le16(head + 24));
    } else {
        const std::uint32_t compression = ReadLe32(head + 30);
        pixels = compression == 0 || compression == 3
                         ? PlainPixelBytes(static_cast<std::int32_t>(ReadLe32(head + 18)),
                                           static_cast<std::int32_t>(ReadLe32(head + 22)),
                                           Le16(head + 28))
                         : ReadLe32(head + 34);
    }
    const std::uint64_t end = Sum(pixelsAt, pixels);
    return end > headers ? end : headers;
}

// True unless the file begins as a bitmap whose headers promise more than `fileLength` bytes.
inline bool BitmapIsWhole(const std::uint8_t* head, std::size_t headLength,
                          std::uint64_t fileLength)
{
    return BitmapLengthNeeded(head, headLength) <= fileLength;
}
