#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/window_layout.h"
#include "tools/author/tool_files.h"

// What setup.exe's window shows of the package: the preview picture and the summary box.

// The picture is drawn at its own size from the client area's top-left corner. The four
// buttons stand over its top corners, the summary box over its bottom.
struct WindowArea {
    const char* what;
    int left, top, right, bottom; // right and bottom inclusive
};

// The area of a column of two buttons, `top` above `bottom`.
constexpr WindowArea ButtonColumn(const char* what, ControlPlace top, ControlPlace bottom)
{
    return {what, top.x, top.y, top.x + top.width, bottom.y + bottom.height};
}

constexpr WindowArea kCoveredAreas[] = {
        ButtonColumn("Install and Restore original", kInstallPlace, kRestorePlace),
        ButtonColumn("Readme and About", kReadmePlace, kAboutPlace),
        {"the summary box", kSummaryPlace.x, kSummaryPlace.y, kClientWidth - 1, kClientHeight - 1},
};

// The summary box: an edit control at kSummaryPlace, which the client area cuts to 35 pixels. Its
// font is Courier New of height 15, whose advance is 8 pixels (0.6 of its em, 15 * 2048 / 2320
// pixels); the box wraps its lines in 512 pixels (4 pixels of margin on each side, measured under
// Wine), which is 64 characters. Two lines of 15 pixels show whole; a third shows its top 5 pixels.
constexpr std::size_t kSummaryCharsPerLine = 64;
constexpr std::size_t kSummaryLinesShown = 2;

// The summary's lines as the box wraps them: at the last blank that keeps a line within
// kSummaryCharsPerLine, or inside a word longer than a line.
std::vector<std::string> SummaryBoxLines(const std::string& summary);

// What setup.exe's window shows of a preview picture, as seen under Wine, where LoadImageA
// loads nearly anything that begins with BM and a bitmap header of a known size:
//  - Picture: the picture, at its own size;
//  - Black: a black window: a bitmap whose rows run from the top (a negative height), one
//    that holds a JPEG or PNG image, or one whose header Windows refuses;
//  - Plain: no bitmap loads, or setup.exe loads none from a file cut short (its headers promise
//    more than the file holds), and the window is a plain dark grey;
//  - Varies: a file between the sizes below it may fail to map.
enum class PreviewShows { Picture, Black, Plain, Varies };

// A bitmap file as the program loads it (LoadImageA from the file): what every Windows makes
// of it (`fault`: why not every Windows loads it, or empty), what the window shows, and its
// size when it loads.
struct BitmapFacts {
    std::string fault;
    PreviewShows shows = PreviewShows::Plain;
    int width = 0;
    int height = 0;
    bool cut = false; // the file is not whole, and setup.exe does not hand it to LoadImageA
};

// The bitmap's facts come from its headers, within its first kBitmapHeadRead bytes, and the
// file's size.
constexpr std::size_t kBitmapHeadRead = 64 * 1024;
// LoadImageA maps the whole file into the memory of setup.exe, a 32-bit program. Under Wine a
// picture in a file of 1 GiB showed, one in a file of 2 GiB did not load.
constexpr std::uint64_t kLargestPreviewShown = 1ull << 30;
constexpr std::uint64_t kSmallestPreviewRefused = 2ull << 30;
BitmapFacts InspectBitmap(const Bytes& head, std::uint64_t fileSize);
