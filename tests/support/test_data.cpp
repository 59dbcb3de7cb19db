/*
 * Makes and inspects byte sequences and texts for test cases. The functions that take a position
 * check the whole range first through CheckRange, so a bad position throws before anything is
 * written. PutLittleEndian changes its argument in place and SolidBitmap writes its header numbers
 * with it; the others hand back new values. The same arguments give the same bytes on each call.
 */
#include "tests/support/test_data.h"

#include <algorithm>
#include <stdexcept>

namespace {

void CheckRange(const Bytes& bytes, std::size_t at, std::size_t count)
{
    // Subtracts instead of adding, since `at + count` could wrap round. With 84 bytes, 4 from 80
    // on pass and 5 throw; an empty range at the very end passes.
    if (at > bytes.size() || count > bytes.size() - at)
        throw std::out_of_range("a range past the end of the bytes");
}

} // namespace

void PutLittleEndian(Bytes& bytes, std::size_t at, std::uint32_t value, std::size_t width)
{
    // `width` is at most 4, as `value` has 32 bits to shift out. Writing 54 gives 36 00 00 00.
    CheckRange(bytes, at, width);
    for (std::size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t LittleEndianAt(const Bytes& bytes, std::size_t at)
{
    CheckRange(bytes, at, 4);
    std::uint32_t value = 0;
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t(bytes[at + i]) << (8 * i);
    return value;
}

Bytes Slice(const Bytes& bytes, std::size_t at, std::size_t count)
{
    CheckRange(bytes, at, count);
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    // In one block of the exact size, so that AddressSanitizer sees a read past the end.
    std::size_t size = 0;
    for (const Bytes& part : parts)
        size += part.size();
    Bytes joined;
    joined.reserve(size);
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Bytes Overwritten(Bytes target, std::size_t at, const Bytes& bytes)
{
    CheckRange(target, at, bytes.size());
    std::copy(bytes.begin(), bytes.end(), target.begin() + static_cast<std::ptrdiff_t>(at));
    return target;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes PatternBytes(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    // `i >> 8` moves the pattern on by one every 256 bytes, so blocks of 256 differ. With seed 3,
    // byte 0 is 93 and byte 256 is 94.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed * 31u + i * 7u + (i >> 8));
    return bytes;
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes) {
        // A linear congruential generator, wrapping at 32 bits. The top byte is taken because the
        // low bits of such a generator repeat after short cycles.
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

Bytes SolidBitmap(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Rows are padded to a multiple of four bytes: 514 pixels take 1542 bytes and fill a row of
    // 1544.
    const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    const std::size_t pixelBytes = rowSize * static_cast<std::size_t>(height);
    Bytes file(54 + pixelBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutLittleEndian(file, 2, static_cast<std::uint32_t>(file.size()));
    PutLittleEndian(file, 10, 54);
    PutLittleEndian(file, 14, 40);
    PutLittleEndian(file, 18, static_cast<std::uint32_t>(width));
    PutLittleEndian(file, 22, static_cast<std::uint32_t>(height));
    file[26] = 1;  // planes
    file[28] = 24; // bits per pixel
    PutLittleEndian(file, 34, static_cast<std::uint32_t>(pixelBytes));
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row)
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            std::uint8_t* pixel = &file[54 + row * rowSize + x * 3];
            pixel[0] = blue;
            pixel[1] = green;
            pixel[2] = red;
        }
    return file;
}

std::string Filled(std::string text, const std::vector<std::pair<std::string, std::string>>& values)
{
    // Pairs are applied in order, so a later key is also found in an earlier value. The search
    // goes on behind each inserted value, so a value may contain its own key. Keys must not be
    // empty.
    for (const auto& value : values)
        for (std::size_t at = 0; (at = text.find(value.first, at)) != std::string::npos;
             at += value.second.size())
            text.replace(at, value.first.size(), value.second);
    return text;
}

const std::vector<std::pair<const char*, std::string>>& NamesInScripts()
{
    static const std::vector<std::pair<const char*, std::string>> names = {
            {"Cyrillic", "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0"},
            {"Greek", "\xCE\xA0\xCE\xB1\xCE\xB9\xCF\x87\xCE\xBD\xCE\xAF\xCE\xB4\xCE\xB9"},
            {"CJK", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},
            {"full-width", "\xEF\xBC\xA7\xEF\xBD\x81\xEF\xBD\x8D\xEF\xBD\x85"},
    };
    return names;
}
