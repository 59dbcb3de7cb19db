// What the tool knows of setup.exe's window: the summary box's lines and the bitmaps it loads.
#include "tools/author/window_facts.h"

#include <gtest/gtest.h>

#include "tests/tools/bitmap_cases.h"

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

} // namespace
