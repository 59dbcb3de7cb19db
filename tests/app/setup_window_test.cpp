// End-to-end tests of the real setup.exe: each test copies it into a fresh folder with its
// own mod package and game folder, starts it, and drives it through its windows only.
#include "tests/app/setup_driver.h"
#include "tests/app/setup_fixture.h"
#include "tests/support/records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kButtonFace = RGB(40, 40, 160);
constexpr COLORREF kPressedFace = RGB(255, 40, 40);

constexpr char kAboutText[] = "Tarvex:Drovan Car Setup\r\n"
                              "author: kelvrin\r\n"
                              "email: kelvrin@example.com\r\n"
                              "www: http://www.example.com/";

// The car's files as the fixture made them, and no backups of its assets beside them.
void ExpectTheCarsOwnFiles(const SetupFixture& fixture)
{
    // Whole files are compared, so a stray change anywhere in them is found. CARSETUP_UNINSTALL is
    // not looked at here; a test that cares about it checks it itself.
    EXPECT_EQ(ReadFileBytes(fixture.globalMemoryFile), fixture.originalGlobal);
    EXPECT_EQ(ReadFileBytes(fixture.carFolder + "GEOMETRY.BIN"), fixture.originalGeometry);
    EXPECT_EQ(ReadFileBytes(fixture.carFolder + "TEXTURES.BIN"), fixture.originalTextures);
    EXPECT_FALSE(FileExists(fixture.carFolder + "GEOMETRY.BIN.BAK"));
    EXPECT_FALSE(FileExists(fixture.carFolder + "TEXTURES.BIN.BAK"));
}

// Right and bottom are exclusive, as is usual for a RECT: Area(370, 5, 140, 30) gives {370, 5,
// 510, 35}.
RECT Area(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

// A colour as gtest shows it on failure.
std::string Rgb(COLORREF colour)
{
    // Tested first because CLR_INVALID has all bits set and would otherwise read as (255, 255,
    // 255), the same as white.
    if (colour == CLR_INVALID)
        return "(outside the client area)";
    return "(" + std::to_string(GetRValue(colour)) + ", " + std::to_string(GetGValue(colour)) +
           ", " + std::to_string(GetBValue(colour)) + ")";
}

TEST(SetupWindow, StartsWithTheSummaryOfTheMod)
{
    const SetupFixture fixture = MakeSetupFixture("summary", FixtureModIni());
    RunningSetup setup(fixture.executable);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow)) << "the message loop does not run";

    EXPECT_EQ(TextOf(setup.Control(ID_SUMMARY)), FixtureSummary());
    EXPECT_TRUE(setup.process.IsRunning());
    EXPECT_EQ(setup.CloseAndWait(), 0);
}

TEST(SetupWindow, MainWindowHasItsClassTitlePlaceAndControls)
{
    const SetupFixture fixture = MakeSetupFixture("layout", FixtureModIni());
    RunningSetup setup(fixture.executable);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));
    HWND window = setup.mainWindow;

    EXPECT_EQ(ClassOf(window), "TarvexBV");
    EXPECT_EQ(TextOf(window), "Tarvex:Drovan Car Setup v3.0 by kelvrin");
    EXPECT_EQ(GetClassLongA(window, GCL_STYLE), static_cast<DWORD>(CS_DBLCLKS));
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    // WS_CAPTION is two bits (WS_BORDER and WS_DLGFRAME), so the masked value is compared with the
    // whole mask; a test for non-zero would pass with just one of them.
    EXPECT_EQ(style & (WS_SYSMENU | WS_CAPTION), DWORD(WS_SYSMENU | WS_CAPTION));
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_CHILD | WS_POPUP),
              DWORD(0));
    // GA_PARENT gives the desktop for a top-level window, whereas GetParent would give its owner
    // or null.
    EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());

    RECT desktop = {};
    GetWindowRect(GetDesktopWindow(), &desktop);
    ASSERT_EQ(desktop.right, 1366) << "the test screen is 1366 x 768";
    ASSERT_EQ(desktop.bottom, 768) << "the test screen is 1366 x 768";
    RECT outer = {};
    GetWindowRect(window, &outer);
    // Centred on the screen: (1366 - 520) / 2 = 423 across and (768 - 310) / 2 = 229 down.
    EXPECT_EQ(outer.left, 423);
    EXPECT_EQ(outer.top, 229);
    EXPECT_EQ(outer.right - outer.left, 520);
    EXPECT_EQ(outer.bottom - outer.top, 310);

    struct Expected {
        const char* className;
        const char* text;
        int id;
        RECT place; // client coordinates of the main window
        LONG style;
    };
    // The styles are compared whole: 0x50000000 is WS_CHILD | WS_VISIBLE, 0xB makes the buttons
    // BS_OWNERDRAW, and 0x804 makes the edit box ES_READONLY | ES_MULTILINE. A WS_TABSTOP or
    // WS_BORDER added to a control would fail.
    const Expected controls[] = {
            {"Button", "Readme", ID_README, Area(370, 5, 140, 30), 0x5000000B},
            {"Button", "About", ID_ABOUT, Area(370, 40, 140, 30), 0x5000000B},
            {"Button", "Install", ID_INSTALL, Area(5, 5, 140, 30), 0x5000000B},
            {"Button", "Restore original", ID_RESTORE, Area(5, 40, 140, 30), 0x5000000B},
            {"Edit", "", ID_SUMMARY, Area(0, 250, 520, 70), 0x50000804},
    };
    const std::vector<HWND> children = ChildrenInOrder(window);
    // ASSERT, because the loop indexes both lists with one counter. Matching by position also
    // tests the order of the children.
    ASSERT_EQ(children.size(), std::size(controls));
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(controls[i].text);
        HWND child = children[i];
        // Windows ignores case in class names, so "EDIT" is as good as "Edit".
        EXPECT_STRCASEEQ(ClassOf(child).c_str(), controls[i].className);
        EXPECT_EQ(GetDlgCtrlID(child), controls[i].id);
        if (controls[i].id != ID_SUMMARY) {
            EXPECT_EQ(TextOf(child), controls[i].text);
        }
        EXPECT_EQ(GetWindowLongA(child, GWL_STYLE), controls[i].style);
        // WS_EX_NOPARENTNOTIFY may be there or not; no other extended style may.
        EXPECT_EQ(GetWindowLongA(child, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);
        RECT place = {};
        GetWindowRect(child, &place);
        // GetWindowRect gives screen coordinates. A RECT is two POINTs in a row, hence the count
        // of 2, and the null source window stands for the screen.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, controls[i].place.left);
        EXPECT_EQ(place.top, controls[i].place.top);
        EXPECT_EQ(place.right, controls[i].place.right);
        EXPECT_EQ(place.bottom, controls[i].place.bottom);
    }
    EXPECT_EQ(setup.CloseAndWait(), 0);
}

TEST(SetupWindow, RefusedStartShowsTheReasonOverTheWindowAndEnds)
{
    struct Case {
        const char* name;
        std::function<void(const SetupFixture&)> spoil;
        std::function<std::string(const SetupFixture&)> text;
        const char* caption;
    };
    const Case cases[] = {
            {"missing_readme",
             [](const SetupFixture& f) { DeleteFileA((f.modFolder + "README.TXT").c_str()); },
             [](const SetupFixture& f) {
                 return WithSystemReason("Failed to open file: " + f.modFolder + "README.TXT",
                                         ERROR_FILE_NOT_FOUND);
             },
             ""},
            {"no_car_folder",
             [](const SetupFixture& f) {
                 WriteFileText(f.modFolder + "MOD.INI",
                               ModIniText(nullptr, "Shadow GT", "Jo", "shadow"));
             },
             [](const SetupFixture&) { return std::string("Car folder in mod.ini is not set."); },
             "ERROR"},
            {"foreign_configuration",
             [](const SetupFixture& f) {
                 WriteFileText(f.modFolder + "shadow.drovan", std::string(40, 'x'));
             },
             [](const SetupFixture&) {
                 return std::string("shadow.drovan:\r\nInvalid file type.");
             },
             ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SetupFixture fixture = MakeSetupFixture(c.name, FixtureModIni());
        c.spoil(fixture);
        RunningSetup setup(fixture.executable);
        ASSERT_RUNNING(setup);

        HWND box = WaitForDialog(setup.process);
        ASSERT_NE(box, nullptr) << "no message box";
        EXPECT_TRUE(IsWindowVisible(setup.mainWindow)) << "the window is shown before the box";
        EXPECT_EQ(TextOf(setup.Control(ID_SUMMARY)), "");
        EXPECT_EQ(DescribeDialog(box),
                  InformationBox(c.text(fixture), c.caption, setup.mainWindow));

        ASSERT_TRUE(AnswerDialog(box, IDOK));
        DWORD exitCode = 1;
        ASSERT_TRUE(setup.process.WaitForExit(kExitTimeout, exitCode))
                << "still running after the refusal";
        EXPECT_EQ(exitCode, 0u);
    }
}

TEST(SetupWindow, InstallThroughTheFolderDialogThenRestoreWithoutIt)
{
    // setup.exe, its package and the game in folders named in ASCII, and, as a player's
    // download folder or user name may be on a Western Windows, in other scripts.
    std::vector<std::pair<const char*, std::string>> names = {{"ASCII", "install_restore"}};
    names.insert(names.end(), NamesInScripts().begin(), NamesInScripts().begin() + 3);
    for (const auto& name : names) {
        SCOPED_TRACE(name.first);
        const SetupFixture fixture = MakeSetupFixture(name.second, FixtureModIni());
        RunningSetup setup(fixture.executable);
        ASSERT_RUNNING(setup);
        ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));
        // MOD.INI read by its folder's own name.
        EXPECT_EQ(TextOf(setup.Control(ID_SUMMARY)), FixtureSummary());

        ClickButton(setup.Control(ID_INSTALL));
        HWND dialog = WaitForDialog(setup.process);
        ASSERT_NE(dialog, nullptr) << "no folder dialog";
        const SeenDialog browse = DescribeDialog(dialog);
        ASSERT_TRUE(browse.isFolderDialog) << browse.text;
        EXPECT_EQ(browse.owner, setup.mainWindow);
        EXPECT_THAT(browse.labels, testing::Contains("Locate Tarvex:Drovan main folder"));
        ASSERT_TRUE(ChooseFolder(setup.process, dialog,
                                 fixture.game.substr(0, fixture.game.size() - 1)));
        // The folder's name in full only in the box's wide text.
        const SeenDialog installed = setup.AnswerNextDialog();
        EXPECT_EQ(installed, InformationBox(installed.text, "", setup.mainWindow));
        EXPECT_EQ(installed.wideText,
                  Utf16TextOf("Mod installed successfully.\r\nGame folder: " + fixture.game));

        // The mod's files and record are in the game; the originals are kept beside them, the
        // record with the mod's extra switch 0.
        const std::size_t record = fixture.recordPosition;
        EXPECT_EQ(ReadFileBytes(fixture.globalMemoryFile),
                  WithRecord(fixture.originalGlobal, record, RecordOf(fixture.modRecord), true));
        EXPECT_EQ(ReadFileBytes(fixture.carFolder + "GEOMETRY.BIN"), fixture.modGeometry);
        EXPECT_EQ(ReadFileBytes(fixture.carFolder + "TEXTURES.BIN"), fixture.modTextures);
        EXPECT_EQ(ReadFileBytes(fixture.carFolder + "GEOMETRY.BIN.BAK"), fixture.originalGeometry);
        EXPECT_EQ(ReadFileBytes(fixture.carFolder + "TEXTURES.BIN.BAK"), fixture.originalTextures);
        EXPECT_EQ(ReadFileBytes(fixture.carFolder + "CARSETUP_UNINSTALL"),
                  UninstallBackupBytes(fixture.originalGlobal, record, true, 0));

        // The folder is known now: Restore original asks for nothing.
        ClickButton(setup.Control(ID_RESTORE));
        const SeenDialog uninstalled = setup.AnswerNextDialog();
        EXPECT_EQ(uninstalled, InformationBox(uninstalled.text, "", setup.mainWindow));
        EXPECT_EQ(uninstalled.wideText,
                  Utf16TextOf("Mod uninstalled successfully.\r\nGame folder: " + fixture.game));
        ExpectTheCarsOwnFiles(fixture);
        EXPECT_EQ(setup.CloseAndWait(), 0);
    }
}

// The text of the status line above the summary box once it is `wanted`, or as it stands when
// the bound passes: the line changes once the command's last box has gone.
std::string WaitForStatus(const RunningSetup& setup, const std::string& wanted)
{
    const ULONGLONG deadline = GetTickCount64() + kDialogTimeout;
    std::string text = TextOf(setup.Control(ID_STATUS));
    while (text != wanted && GetTickCount64() < deadline) {
        WaitUntilIdle(setup.mainWindow);
        text = TextOf(setup.Control(ID_STATUS));
    }
    return text;
}

TEST(SetupWindow, TheStatusLineShowsTheCarsStateInTheFolderOfTheLastCommand)
{
    SetupFixture fixture = MakeSetupFixture("car_state", FixtureModIni());
    RunningSetup setup(fixture.executable);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));
    const std::string& game = fixture.game;
    // The status line shows the folder without its final "\".
    const std::string shown = game.substr(0, game.size() - 1);
    const std::string installed = "Mod installed successfully.\r\nGame folder: " + game;
    EXPECT_EQ(setup.Control(ID_STATUS), nullptr) << "a status line before any command";

    // The game folder's path pasted into the dialog's box, over the folder it shows.
    ClickButton(setup.Control(ID_INSTALL));
    HWND dialog = WaitForDialog(setup.process);
    ASSERT_NE(dialog, nullptr) << "no folder dialog";
    ASSERT_TRUE(PasteFolder(dialog, shown));
    // A click handled in the loop of the command's box starts nothing: the click comes before
    // the box's OK in the queue, and the next dialog after the box is About's.
    HWND box = WaitForDialog(setup.process);
    ASSERT_NE(box, nullptr) << "no success box";
    ClickButton(setup.Control(ID_INSTALL));
    EXPECT_EQ(DescribeDialog(box), InformationBox(installed, "", setup.mainWindow));
    ASSERT_TRUE(AnswerDialog(box, IDOK));
    ClickButton(setup.Control(ID_ABOUT));
    EXPECT_EQ(setup.AnswerNextDialog(), InformationBox(kAboutText, "About", setup.mainWindow));
    EXPECT_EQ(WaitForStatus(setup, "This mod installed in " + shown),
              "This mod installed in " + shown);

    // The package is another mod now: the car holds a mod that is not the package's. A
    // cancelled dialog keeps the folder of the state line.
    MakeAnotherMod(fixture);
    ClickButton(setup.Control(ID_INSTALL));
    EXPECT_TRUE(setup.AnswerNextDialog(IDCANCEL).isFolderDialog);
    EXPECT_EQ(setup.AnswerNextDialog(),
              InformationBox("Installation canceled.", "", setup.mainWindow));
    EXPECT_EQ(WaitForStatus(setup, "Another mod installed in " + shown),
              "Another mod installed in " + shown);

    // Install over it: the dialog starts at the folder chosen last, and OK takes it.
    ClickButton(setup.Control(ID_INSTALL));
    dialog = WaitForDialog(setup.process);
    ASSERT_NE(dialog, nullptr) << "no folder dialog";
    ASSERT_TRUE(AnswerDialog(dialog, IDOK));
    EXPECT_EQ(setup.AnswerNextDialog(), InformationBox(installed, "", setup.mainWindow));
    EXPECT_EQ(ReadFileBytes(fixture.carFolder + "GEOMETRY.BIN"), fixture.modGeometry);
    EXPECT_EQ(WaitForStatus(setup, "This mod installed in " + shown),
              "This mod installed in " + shown);

    ClickButton(setup.Control(ID_RESTORE));
    EXPECT_EQ(setup.AnswerNextDialog(),
              InformationBox("Mod uninstalled successfully.\r\nGame folder: " + game, "",
                             setup.mainWindow));
    EXPECT_EQ(WaitForStatus(setup, "Original car in " + shown), "Original car in " + shown);
    ExpectTheCarsOwnFiles(fixture);

    // The summary's two lines stay as start-up wrote them.
    EXPECT_EQ(TextOf(setup.Control(ID_SUMMARY)), FixtureSummary());
    EXPECT_EQ(setup.CloseAndWait(), 0);
}

// A file of `mebibytes` MiB, each MiB of one byte value of its own, written out in full.
void WriteLargeFile(const std::string& path, int mebibytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    std::vector<char> chunk(1024 * 1024);
    for (int i = 0; i < mebibytes; ++i) {
        std::fill(chunk.begin(), chunk.end(), static_cast<char>(i % 251));
        DWORD written = 0;
        ASSERT_TRUE(
                WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr));
    }
    CloseHandle(file);
}

// How long the window may take to answer while it works: Windows marks a window that has not
// answered for five seconds as not responding.
constexpr DWORD kAnswerBound = 1000;
constexpr DWORD kReadingPause = 20;

// The MiB copied that the status line shows, read through the window's own message handling
// within kAnswerBound; -1 when it did not answer in time, -2 when it shows no copy.
long long CopiedMiB(HWND line)
{
    char text[256] = {};
    DWORD_PTR length = 0;
    if (SendMessageTimeoutA(line, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_NORMAL, kAnswerBound, &length) == 0)
        return -1;
    const std::string shown(text, length);
    const std::string copying = "Copying GEOMETRY.BIN: ";
    if (shown.rfind(copying, 0) != 0)
        return -2;
    return std::stoll(shown.substr(copying.size()));
}

// Readings of the status line until one differs from `unlike`, or until `deadline`. They are
// paced as a person's would be: readings sent back to back take the window's time from the
// copy, and the copy would show more steps than it has.
struct Readings {
    long long last = -2;
    int count = 0;
    ULONGLONG longestAnswer = 0; // ms
};

Readings ReadUntilItDiffers(HWND line, long long unlike, ULONGLONG deadline)
{
    Readings readings;
    readings.last = unlike;
    while (readings.last == unlike && GetTickCount64() < deadline) {
        const ULONGLONG asked = GetTickCount64();
        readings.last = CopiedMiB(line);
        readings.longestAnswer = std::max(readings.longestAnswer, GetTickCount64() - asked);
        ++readings.count;
        if (readings.last == -1)
            break;
        if (readings.last == unlike)
            Sleep(kReadingPause);
    }
    return readings;
}

std::string Told(const Readings& readings)
{
    return std::to_string(readings.count) + " readings, the longest answered in " +
           std::to_string(readings.longestAnswer) + " ms, the last " +
           std::to_string(readings.last);
}

TEST(SetupWindow, DuringALongCopyTheWindowAnswersShowsProgressAndTakesNoSecondCommand)
{
    // Out of the system's cache Wine copies a GiB in about 200 ms: four of the line's steps.
    constexpr int kGeometryMiB = 1024;
    const SetupFixture fixture = MakeSetupFixture("long_copy", FixtureModIni());
    WriteLargeFile(fixture.modFolder + "GEOMETRY.BIN", kGeometryMiB);
    RunningSetup setup(fixture.executable);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));

    ClickButton(setup.Control(ID_INSTALL));
    HWND dialog = WaitForDialog(setup.process);
    ASSERT_NE(dialog, nullptr) << "no folder dialog";
    ASSERT_TRUE(
            ChooseFolder(setup.process, dialog, fixture.game.substr(0, fixture.game.size() - 1)));

    // The first reading of the copy, then a click on Install and a close while it runs, then
    // a reading further on: the window handled both and went on copying.
    ULONGLONG deadline = GetTickCount64() + kStartTimeout;
    HWND line = nullptr;
    while (line == nullptr && GetTickCount64() < deadline)
        line = setup.Control(ID_STATUS);
    ASSERT_NE(line, nullptr) << "no status line";
    const Readings first = ReadUntilItDiffers(line, -2, deadline);
    ASSERT_NE(first.last, -1) << "the window did not answer within " << kAnswerBound << " ms";
    ASSERT_GE(first.last, 0) << "no progress shown: " << Told(first);
    ClickButton(setup.Control(ID_INSTALL));
    PostMessageA(setup.mainWindow, WM_CLOSE, 0, 0);
    deadline = GetTickCount64() + kStartTimeout;
    const Readings later = ReadUntilItDiffers(line, first.last, deadline);
    ASSERT_NE(later.last, -1) << "the window did not answer within " << kAnswerBound << " ms";
    EXPECT_GT(later.last, first.last) << "the progress did not advance: " << Told(later);
    EXPECT_LE(later.last, kGeometryMiB);

    // The click started nothing, and the close waited for the command's end. The copy's flush
    // to the disk comes before the box, and may take long on a busy disk.
    HWND box = WaitForDialog(setup.process, kStartTimeout);
    ASSERT_NE(box, nullptr) << "no box after the copy";
    EXPECT_EQ(CopiedMiB(line), kGeometryMiB) << "the line does not show the copy's end";
    EXPECT_EQ(DescribeDialog(box),
              InformationBox("Mod installed successfully.\r\nGame folder: " + fixture.game, "",
                             setup.mainWindow));
    ASSERT_TRUE(AnswerDialog(box, IDOK));
    DWORD exitCode = 1;
    EXPECT_TRUE(setup.process.WaitForExit(kExitTimeout, exitCode)) << "the close was lost";
    EXPECT_EQ(exitCode, 0u);
    const std::string installed = fixture.carFolder + "GEOMETRY.BIN";
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExA(installed.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ((static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
              static_cast<long long>(kGeometryMiB) * 1024 * 1024);
    EXPECT_EQ(ReadFileBytes(fixture.carFolder + "TEXTURES.BIN"), fixture.modTextures);
    // The disk is shared: the large files go with the test.
    DeleteFileA(installed.c_str());
    DeleteFileA((fixture.modFolder + "GEOMETRY.BIN").c_str());
}

TEST(SetupWindow, CancelledFolderDialogChangesNothingAndRestoreAsksAgain)
{
    const SetupFixture fixture = MakeSetupFixture("cancel", FixtureModIni());
    RunningSetup setup(fixture.executable);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));

    // The second pass shows that a cancelled dialog leaves no folder behind: had Install
    // remembered one, Restore would not ask, and its first dialog would not be a folder dialog.
    for (int command : {ID_INSTALL, ID_RESTORE}) {
        SCOPED_TRACE(command);
        ClickButton(setup.Control(command));
        EXPECT_TRUE(setup.AnswerNextDialog(IDCANCEL).isFolderDialog);
        EXPECT_EQ(setup.AnswerNextDialog(),
                  InformationBox("Installation canceled.", "", setup.mainWindow));
    }
    ExpectTheCarsOwnFiles(fixture);
    EXPECT_FALSE(FileExists(fixture.carFolder + "CARSETUP_UNINSTALL"));
    EXPECT_EQ(setup.CloseAndWait(), 0);
}

TEST(SetupWindow, AboutShowsFourLinesWithTheCaptionAbout)
{
    const SetupFixture fixture = MakeSetupFixture("about", FixtureModIni());
    RunningSetup setup(fixture.executable);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));

    ClickButton(setup.Control(ID_ABOUT));
    EXPECT_EQ(setup.AnswerNextDialog(), InformationBox(kAboutText, "About", setup.mainWindow));
    EXPECT_TRUE(setup.process.IsRunning());
    EXPECT_EQ(setup.CloseAndWait(), 0);
}

TEST(SetupWindow, ClosingTheWindowEndsTheProcessWithExitCodeZero)
{
    const SetupFixture fixture = MakeSetupFixture("close", FixtureModIni());
    RunningSetup setup(fixture.executable);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));

    EXPECT_EQ(setup.CloseAndWait(), 0);
    // The process has ended by now, so its window handle must no longer name a window.
    EXPECT_FALSE(IsWindow(setup.mainWindow));
}

TEST(SetupWindow, CommandsFromTheSummaryBoxAndUnknownIdsDoNothing)
{
    const SetupFixture fixture = MakeSetupFixture("commands", FixtureModIni());
    RunningSetup setup(fixture.executable);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));
    const std::string summary = TextOf(setup.Control(ID_SUMMARY));
    // A window handle means the same in every process of the desktop, so it can be sent as it is,
    // unlike a pointer.
    const LPARAM summaryBox = reinterpret_cast<LPARAM>(setup.Control(ID_SUMMARY));

    // 456 is Install's id in its low byte.
    const WPARAM commands[] = {MAKEWPARAM(ID_SUMMARY, EN_SETFOCUS),
                               MAKEWPARAM(ID_SUMMARY, EN_CHANGE),
                               MAKEWPARAM(ID_SUMMARY, EN_KILLFOCUS),
                               MAKEWPARAM(ID_SUMMARY, BN_CLICKED),
                               0,
                               199,
                               205,
                               999,
                               0xFFFF,
                               456,
                               MAKEWPARAM(205, BN_CLICKED)};
    // The low word of a command is the id and the high word the notification code. The summary
    // box's commands carry its handle, as real notifications from a control do. 456 is 256 + 200,
    // so a handler that looked at only one byte of the id would take it for Install.
    for (WPARAM command : commands)
        PostMessageA(setup.mainWindow, WM_COMMAND, command,
                     LOWORD(command) == ID_SUMMARY ? summaryBox : 0);
    // Commands run in the order posted: had one of them opened anything, that would come
    // before the About box. Its notification code is not looked at either.
    PostMessageA(setup.mainWindow, WM_COMMAND, MAKEWPARAM(ID_ABOUT, BN_DOUBLECLICKED), 0);
    EXPECT_EQ(setup.AnswerNextDialog(), InformationBox(kAboutText, "About", setup.mainWindow));

    EXPECT_EQ(TextOf(setup.Control(ID_SUMMARY)), summary);
    EXPECT_EQ(ReadFileBytes(fixture.carFolder + "GEOMETRY.BIN"), fixture.originalGeometry);
    EXPECT_EQ(setup.CloseAndWait(), 0);
}

TEST(SetupWindow, ReadmeOpensTheModsReadme)
{
    const SetupFixture fixture = MakeSetupFixture("readme", FixtureModIni());
    RunningSetup setup(fixture.executable);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));

    ClickButton(setup.Control(ID_README));
    // The viewer is a program of its own, so it is searched for by its title and not among the
    // windows of setup.exe.
    HWND viewer = WaitForViewerOf("readme.txt");
    ASSERT_NE(viewer, nullptr) << "no window shows readme.txt";
    CloseViewer(viewer);
    EXPECT_TRUE(setup.process.IsRunning());
    EXPECT_EQ(setup.CloseAndWait(), 0);
}

// A button (client coordinates) as drawn: the face colour away from the caption and a black
// frame at its corners.
std::vector<WantedPixel> ButtonPixels(const RECT& button, COLORREF face)
{
    // Right and bottom are exclusive, so right - 5 lies as far in from the right edge as left + 4
    // from the left. For Area(5, 5, 140, 30) the face is read at (9, 9) and (140, 30), the frame
    // at (5, 5), (144, 5), (5, 34) and (144, 34).
    return {{button.left + 4, button.top + 4, face},
            {button.right - 5, button.bottom - 5, face},
            {button.left, button.top, kBlack},
            {button.right - 1, button.top, kBlack},
            {button.left, button.bottom - 1, kBlack},
            {button.right - 1, button.bottom - 1, kBlack}};
}

std::vector<WantedPixel> Joined(std::vector<WantedPixel> pixels,
                                const std::vector<WantedPixel>& more)
{
    pixels.insert(pixels.end(), more.begin(), more.end());
    return pixels;
}

// Compares the colours as text, so a failure shows red, green and blue instead of one number.
void ExpectPixels(const ClientImage& image, const std::vector<WantedPixel>& wanted)
{
    for (const WantedPixel& pixel : wanted)
        EXPECT_EQ(Rgb(image.At(pixel.x, pixel.y)), Rgb(pixel.colour)) << pixel.x << ", " << pixel.y;
}

// The pixels that were waited for, and white caption pixels on each button.
void ExpectPainted(const ClientImage& image, const std::vector<WantedPixel>& wanted,
                   const std::vector<RECT>& buttons)
{
    // The captions are checked in the same capture but are not part of what was waited for. The
    // exact places of their letters depend on the font, so one white pixel anywhere in the button
    // is enough.
    ExpectPixels(image, wanted);
    for (const RECT& button : buttons)
        EXPECT_TRUE(image.Contains(button, kWhite)) << "no white caption";
}

TEST(SetupWindow, PaintsThePreviewPictureAndTheButtons)
{
    const SetupFixture fixture = MakeSetupFixture("paint", FixtureModIni());
    RunningSetup setup(fixture.executable);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));
    const RECT install = Area(5, 5, 140, 30);
    const RECT readme = Area(370, 5, 140, 30);
    const std::vector<RECT> buttons = {install, readme, Area(370, 40, 140, 30),
                                       Area(5, 40, 140, 30)};

    // The picture at its own size from the top-left corner, neither stretched nor moved.
    std::vector<WantedPixel> painted = {{0, 0, kPreviewColour},
                                        {kPreviewWidth - 1, kPreviewHeight - 1, kPreviewColour}};
    // Two of the buttons lie over the picture: Install covers x 5 to 144 and y 5 to 34 of its 200
    // x 120 pixels. Their pixels therefore also show that the picture does not hide them.
    for (const RECT& button : buttons)
        painted = Joined(painted, ButtonPixels(button, kButtonFace));
    ClientImage image = WaitForClientPixels(setup.mainWindow, painted);
    ExpectPainted(image, painted, buttons);
    // (208, 128) is just past the picture's last pixel (199, 119) and under no control, so a
    // stretched picture would show there.
    EXPECT_NE(Rgb(image.At(kPreviewWidth + 8, kPreviewHeight + 8)), Rgb(kPreviewColour));

    // Held down, a button turns red; let go, it is blue again.
    HWND readmeButton = setup.Control(ID_README);
    // BM_SETSTATE changes only the pressed look; no click follows, so the readme is not opened.
    // The timeout keeps a hung setup.exe from blocking the test.
    SendMessageTimeoutA(readmeButton, BM_SETSTATE, TRUE, 0, SMTO_NORMAL, kDialogTimeout, nullptr);
    const std::vector<WantedPixel> held =
            Joined(ButtonPixels(readme, kPressedFace), ButtonPixels(install, kButtonFace));
    image = WaitForClientPixels(setup.mainWindow, held);
    ExpectPainted(image, held, {readme, install});
    SendMessageTimeoutA(readmeButton, BM_SETSTATE, FALSE, 0, SMTO_NORMAL, kDialogTimeout, nullptr);
    const std::vector<WantedPixel> released = ButtonPixels(readme, kButtonFace);
    image = WaitForClientPixels(setup.mainWindow, released);
    ExpectPainted(image, released, {readme});
    EXPECT_EQ(setup.CloseAndWait(), 0);
}

// A picture that cannot be read is no reason to refuse the start, unlike the faults tested above:
// the window opens as usual, with grey in its place.
TEST(SetupWindow, PaintsAPlainBackgroundWhenThePictureIsNoBitmap)
{
    const SetupFixture fixture = MakeSetupFixture("no_picture", FixtureModIni());
    WriteFileText(fixture.modFolder + "VIEW.BMP", "not a picture");
    RunningSetup setup(fixture.executable);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));
    RECT client = {};
    ASSERT_TRUE(GetClientRect(setup.mainWindow, &client));

    const COLORREF plain = RGB(64, 64, 64);
    const RECT install = Area(5, 5, 140, 30);
    // (0, 0) lies where the picture would be, (250, 150) beyond its 200 x 120, and the third point
    // in the last column of the client area, below the About button, so the grey has to reach the
    // edge.
    const std::vector<WantedPixel> painted =
            Joined({{0, 0, plain}, {250, 150, plain}, {client.right - 1, 100, plain}},
                   ButtonPixels(install, kButtonFace));
    const ClientImage image = WaitForClientPixels(setup.mainWindow, painted);
    ExpectPainted(image, painted, {install});
    EXPECT_EQ(setup.CloseAndWait(), 0);
}

} // namespace
