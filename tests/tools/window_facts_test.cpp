// What the tool knows of setup.exe's window: the summary box's lines and the bitmaps it loads.
#include "tools/author/window_facts.h"

#include <gtest/gtest.h>

#include "common/bitmap_file.h"
#include "tests/tools/bitmap_cases.h"
#include "tests/tools/bitmap_forms.h"

namespace {

// A mismatch prints the summary that was wrapped, which tells the cases of the table apart.
TEST(SummaryBox, WrapsLinesAtTheLastBlankWithinSixtyFourCharacters)
{
    const std::string x64(64, 'x');
    struct Case {
        std::string summary;
        std::vector<std::string> lines;
    };
    // A blank at the break is dropped. With 60 a's, " bbbb" would end at character 65, so the
    // break falls at the blank after the a's. A run without blanks is cut at 64, so 130 y's give
    // 64, 64 and 2.
    const Case cases[] = {
            {"Mod: A by: B\r\nReplace car: Unknown", {"Mod: A by: B", "Replace car: Unknown"}},
            {x64 + "\r\nB", {x64, "B"}},
            {x64 + "x", {x64, "x"}},
            {"aaa " + x64, {"aaa", x64}},
            {std::string(60, 'a') + " bbbb cc", {std::string(60, 'a'), "bbbb cc"}},
            {std::string(64, 'a') + " cc", {std::string(64, 'a'), "cc"}},
            {std::string(130, 'y'), {std::string(64, 'y'), std::string(64, 'y'), "yy"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SummaryBoxLines(c.summary), c.lines) << c.summary;
}

TEST(PreviewBitmap, IsTakenOnlyWhenEveryWindowsLoadsItAndShowsAsUnderWine)
{
    // The file is whole here, so its length also serves as the file size.
    for (const BitmapCase& c : BitmapCases()) {
        SCOPED_TRACE(c.what);
        const BitmapFacts facts = InspectBitmap(c.file, c.file.size());
        EXPECT_EQ(facts.fault.empty(), c.accepted) << facts.fault;
        EXPECT_EQ(facts.shows, c.shows) << facts.fault;
        // Width and height are compared for accepted bitmaps alone.
        if (c.accepted) {
            EXPECT_EQ(facts.width, c.width);
            EXPECT_EQ(facts.height, c.height);
        }
    }
}

bool IsWhole(const Bytes& file)
{
    return BitmapIsWhole(file.data(), std::min(file.size(), kBitmapHeadersRead), file.size());
}

// The rule by which setup.exe hands a picture to LoadImageA, which on Windows may fault reading
// the pixels past the end of a file cut short.
TEST(BitmapFile, IsWholeOnlyWithEveryRowThatItsHeadersPromise)
{
    for (const BitmapForm& form : BitmapForms()) {
        SCOPED_TRACE(form.what);
        const Bytes file = FormBitmap(form);
        EXPECT_TRUE(IsWhole(file));
        EXPECT_FALSE(IsWhole(Slice(file, 0, file.size() - 1)));
        EXPECT_FALSE(IsWhole(Slice(file, 0, kBitmapHeadersRead)));
        EXPECT_FALSE(IsWhole(Slice(file, 0, 20)));
    }
    for (const std::uint32_t bits : {8u, 24u, 32u}) {
        for (const bool topDown : {false, true}) {
            const Bytes file = FormBitmap({"", 40, bits, 0, topDown});
            const std::size_t pixelsAt = ReadLe32(file.data() + 10);
            const std::size_t rowSize = (514 * bits + 31) / 32 * 4;
            for (const std::size_t rows : {0u, 1u, 100u, 200u, 284u}) {
                SCOPED_TRACE(std::to_string(bits) + " bits" + (topDown ? " from the top" : "") +
                             ", cut after " + std::to_string(rows) + " rows");
                EXPECT_FALSE(IsWhole(Slice(file, 0, pixelsAt + rows * rowSize)));
            }
            EXPECT_EQ(file.size(), pixelsAt + 285 * rowSize);
        }
    }
    // Not a bitmap, or one of a header that LoadImageA refuses by itself: nothing to cut.
    const Bytes window = FormBitmap({"", 40, 24, 0, false});
    EXPECT_TRUE(IsWhole(BytesOf("no picture")));
    EXPECT_TRUE(IsWhole(bitmap_cases::With32(Slice(window, 0, 100), 14, 64)));
    // Sizes that overflow are no length a file has.
    EXPECT_FALSE(IsWhole(
            bitmap_cases::With32(bitmap_cases::With32(window, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF)));
}

} // namespace
