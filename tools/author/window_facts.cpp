/*
 * Foretells what setup.exe's window shows of a package: how the summary breaks into lines, and
 * whether the preview bitmap loads and at what size. The two jobs share no state and open no file;
 * the caller hands over the text, or the bitmap's first bytes with the whole file's size. A bitmap
 * meets its checks in a fixed order, and the first that fails gives both the fault and what the
 * window shows.
 */
#include "tools/author/window_facts.h"

#include <algorithm>
#include <cstdint>

#include "common/bitmap_file.h"
#include "common/little_endian.h"

namespace {

// Low byte first: 34 12 gives 0x1234. Nothing checks the range, so the caller must know that both
// bytes are there.
std::uint16_t Le16(const Bytes& file, std::size_t at)
{
    return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
}

std::uint32_t Le32(const Bytes& file, std::size_t at) { return ReadLe32(file.data() + at); }

// The lines that one line of text takes in the box.
void WrapLine(std::string line, std::vector<std::string>& lines)
{
    while (line.size() > kSummaryCharsPerLine) {
        // The search starts at index 64, one past the last column, so a word ending exactly at the
        // edge stays whole. With blanks at 60 and 66, a line of 70 characters gives 60, then the 9
        // from index 61 on.
        const std::size_t blank = line.rfind(' ', kSummaryCharsPerLine);
        // A cut at a leading blank would only add an empty line, so that case is cut at the full
        // width, like a word without blanks.
        const std::size_t cut =
                blank == std::string::npos || blank == 0 ? kSummaryCharsPerLine : blank;
        lines.push_back(line.substr(0, cut));
        const std::size_t next = line.find_first_not_of(' ', cut);
        line = next == std::string::npos ? std::string() : line.substr(next);
    }
    lines.push_back(line);
}

bool KnownHeaderSize(std::uint32_t size)
{
    return size == 12 || size == 40 || size == 108 || size == 124;
}

bool KnownDepth(std::uint32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Uncompressed, run-length encoded (8 and 4 bits) or bit fields (16 and 32 bits).
bool CompressionFits(std::uint32_t compression, std::uint32_t bits)
{
    return compression == 0 || (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
           (compression == 3 && (bits == 16 || bits == 32));
}

BitmapFacts Refused(const std::string& fault, PreviewShows shows)
{
    return BitmapFacts{fault, shows, 0, 0};
}

} // namespace

std::vector<std::string> SummaryBoxLines(const std::string& summary)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Only a CR LF pair ends a line. An empty summary gives one empty line, and a pair at the very
    // end adds an empty line after it.
    for (;;) {
        const std::size_t end = summary.find("\r\n", at);
        WrapLine(summary.substr(at, end == std::string::npos ? end : end - at), lines);
        if (end == std::string::npos)
            return lines;
        at = end + 2;
    }
}

// Every Windows loads a bitmap of a known header, depth and compression whose pixels are
// there, and setup.exe loads none whose pixels are not all there. Beyond that, what shows is
// what Wine was seen to do with each form.
BitmapFacts InspectBitmap(const Bytes& file, std::uint64_t fileSize)
{
    // The header's size takes bytes 14 to 17, hence at least 18 bytes before it is read.
    if (file.size() < 18 || file[0] != 'B' || file[1] != 'M')
        return Refused("it does not begin with a bitmap's header (\"BM\")", PreviewShows::Plain);
    const std::uint32_t headerSize = Le32(file, 14);
    if (!KnownHeaderSize(headerSize))
        return Refused("its header has an unknown size, " + std::to_string(headerSize) + " bytes",
                       PreviewShows::Plain);
    // The length is worked out from the headers and compared with the whole file's size, since
    // `file` may hold only its head.
    const std::uint64_t needed =
            BitmapLengthNeeded(file.data(), std::min(file.size(), kBitmapHeadersRead));
    if (needed > fileSize) {
        BitmapFacts cut = Refused(fileSize < 14 + headerSize
                                          ? std::string("it ends inside its header")
                                          : "its pixels run past the end of the file (" +
                                                    std::to_string(needed) + " bytes needed, " +
                                                    std::to_string(fileSize) + " there)",
                                  PreviewShows::Plain);
        cut.cut = true;
        return cut;
    }
    // The 12-byte header keeps its sizes in 16 bits and has no compression field, so 0 stands in
    // for it.
    const bool core = headerSize == 12;
    const std::int64_t width = core ? Le16(file, 18) : static_cast<std::int32_t>(Le32(file, 18));
    const std::int64_t height = core ? static_cast<std::int16_t>(Le16(file, 20))
                                     : static_cast<std::int32_t>(Le32(file, 22));
    const std::uint32_t planes = Le16(file, core ? 22 : 26);
    const std::uint32_t bits = Le16(file, core ? 24 : 28);
    const std::uint32_t compression = core ? 0 : Le32(file, 30);
    // Tested ahead of the depth and the fit, whose messages would not name the embedded image.
    if (compression == 4 || compression == 5)
        return Refused(std::string("it holds a ") + (compression == 4 ? "JPEG" : "PNG") +
                               " image (compression " + std::to_string(compression) +
                               "), which only printers take",
                       PreviewShows::Black);
    if (width <= 0 || height == 0)
        return Refused("it is " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels",
                       PreviewShows::Black);
    if (planes != 1)
        return Refused("it has " + std::to_string(planes) + " planes instead of 1",
                       PreviewShows::Black);
    if (!KnownDepth(bits))
        return Refused("it has " + std::to_string(bits) + " bits per pixel", PreviewShows::Black);
    if (!CompressionFits(compression, bits))
        return Refused("its compression " + std::to_string(compression) + " does not go with " +
                               std::to_string(bits) + " bits per pixel",
                       PreviewShows::Black);
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    // Exactly 1 GiB still passes; above it the answer is Varies, and from 2 GiB on Plain.
    if (fileSize > kLargestPreviewShown)
        return Refused("it has " + std::to_string(fileSize) +
                               " bytes, and LoadImageA maps the whole file into the memory of "
                               "setup.exe, a 32-bit program",
                       fileSize >= kSmallestPreviewRefused ? PreviewShows::Plain
                                                           : PreviewShows::Varies);
    // A height of -480 is no fault: it gives 480 rows, an empty fault and Black.
    const PreviewShows shows = height < 0 ? PreviewShows::Black : PreviewShows::Picture;
    return BitmapFacts{std::string(), shows, static_cast<int>(width), static_cast<int>(rows)};
}
