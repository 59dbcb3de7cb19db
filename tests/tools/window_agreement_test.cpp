// What the tool says of setup.exe's window, against the real thing: the bitmaps that
// LoadImageA loads as setup.exe loads its preview, and the window and summary box of a
// running setup.exe.
#include "tools/author/window_facts.h"

#include <gtest/gtest.h>

#include "tests/app/setup_driver.h"
#include "tests/app/setup_fixture.h"
#include "tests/tools/bitmap_cases.h"

namespace {

TEST(PreviewBitmap, WhatTheToolTakesLoadsAtItsSizeAndWhatFailsToLoadItRefuses)
{
    const std::string folder = MakeScratchFolder("bitmaps");
    int number = 0;
    for (const BitmapCase& c : BitmapCases()) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "view" + std::to_string(++number) + ".bmp";
        WriteFileBytes(path, c.file);
        HBITMAP bitmap = static_cast<HBITMAP>(
                LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        BITMAP loaded = {};
        if (bitmap != nullptr) {
            GetObjectA(bitmap, sizeof loaded, &loaded);
            DeleteObject(bitmap);
        }
        const BitmapFacts facts = InspectBitmap(c.file, c.file.size());
        if (facts.fault.empty()) {
            EXPECT_NE(bitmap, nullptr) << "the tool takes a bitmap that does not load";
            EXPECT_EQ(loaded.bmWidth, facts.width);
            EXPECT_EQ(loaded.bmHeight, facts.height);
        }
        if (bitmap == nullptr) {
            EXPECT_FALSE(facts.fault.empty()) << "the tool takes a file that does not load";
        }
    }
}

// A summary box's text set from outside, as the window marshals WM_SETTEXT.
LRESULT LineCountOf(HWND box, const std::string& text)
{
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return SendMessageA(box, EM_GETLINECOUNT, 0, 0);
}

// The top of a character in the box, from EM_POSFROMCHAR.
int TopOf(HWND box, WPARAM character)
{
    return static_cast<short>(HIWORD(SendMessageA(box, EM_POSFROMCHAR, character, 0)));
}

TEST(ToolWindowFacts, AreThoseOfARunningSetupExe)
{
    const SetupFixture fixture = MakeSetupFixture("window-facts", FixtureModIni());
    SetupProcess process(fixture.executable);
    ASSERT_TRUE(process.Started());
    HWND window = WaitForMainWindow(process);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntilIdle(window));

    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, kClientWidth);
    EXPECT_EQ(client.bottom, kClientHeight);
    for (const WindowArea& area : kCoveredAreas) {
        SCOPED_TRACE(area.what);
        const POINT corner = {area.left, area.top};
        HWND control = ChildWindowFromPoint(window, corner);
        EXPECT_NE(control, window) << "no control at the area's corner";
        RECT place = {};
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, area.left);
        EXPECT_EQ(place.top, area.top);
    }

    // The box wraps at 64 characters of 8 pixels, the width of "x" in Courier New and in
    // Wine's stand-in for it; the client area shows two of its lines whole.
    HWND box = GetDlgItem(window, 203);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(LineCountOf(box, std::string(kSummaryCharsPerLine, 'x')), 1);
    EXPECT_EQ(LineCountOf(box, std::string(kSummaryCharsPerLine + 1, 'x')), 2);
    LineCountOf(box, "a\r\nb\r\nc");
    const int lineHeight = TopOf(box, 3) - TopOf(box, 0);
    ASSERT_GT(lineHeight, 0);
    RECT summary = {};
    GetWindowRect(box, &summary);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&summary), 2);
    std::size_t wholeLines = 0;
    for (const WPARAM start : {WPARAM(0), WPARAM(3), WPARAM(6)})
        if (summary.top + TopOf(box, start) + lineHeight <= client.bottom)
            ++wholeLines;
    EXPECT_EQ(wholeLines, kSummaryLinesShown);

    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    EXPECT_TRUE(process.WaitForExit(kDialogTimeout, exitCode));
}

} // namespace
