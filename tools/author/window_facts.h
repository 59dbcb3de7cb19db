#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/author/tool_files.h"

// What setup.exe's window shows of the package: the preview picture and the summary box.
//
// The window is 520 x 310 with the style WS_SYSMENU, which Windows gives a caption and a
// fixed frame. Measured under Wine (the caption 19 pixels high, the frame 3 pixels wide),
// its client area is 514 x 285; Windows themes differ by a few pixels.
constexpr int kClientWidth = 514;
constexpr int kClientHeight = 285;

// The picture is drawn at its own size from the client area's top-left corner. The four
// buttons stand over its top corners, the summary box over its bottom.
struct WindowArea {
    const char* what;
    int left, top, right, bottom; // right and bottom inclusive
};
constexpr WindowArea kCoveredAreas[] = {
        {"Install and Restore original", 5, 5, 145, 70},
        {"Readme and About", 370, 5, 510, 70},
        {"the summary box", 0, 250, kClientWidth - 1, kClientHeight - 1},
};

// The summary box: an edit control from y 250, 520 wide and 70 high, so the client area cuts
// it to 35 pixels. Its font is Courier New of height 15, whose advance is 8 pixels (0.6 of its
// em, 15 * 2048 / 2320 pixels); the box wraps its lines in 512 pixels (4 pixels of margin on
// each side, measured under Wine), which is 64 characters. Two lines of 15 pixels show whole;
// a third shows its top 5 pixels.
constexpr std::size_t kSummaryCharsPerLine = 64;
constexpr std::size_t kSummaryLinesShown = 2;

// The summary's lines as the box wraps them: at the last blank that keeps a line within
// kSummaryCharsPerLine, or inside a word longer than a line.
std::vector<std::string> SummaryBoxLines(const std::string& summary);

// A bitmap file as the program loads it (LoadImageA from the file): the reason it is none, or
// empty with its size.
struct BitmapFacts {
    std::string fault;
    int width = 0;
    int height = 0;
};
// The bitmap's facts come from its headers and its colour table, within its first
// kBitmapHeadRead bytes, and the file's size.
constexpr std::size_t kBitmapHeadRead = 64 * 1024;
BitmapFacts InspectBitmap(const Bytes& head, std::uint64_t fileSize);
