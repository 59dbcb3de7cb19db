// What check predicts of a package against what the real setup.exe does with it: whether it
// starts, the message it refuses with, the summary, and what its window shows of the
// preview picture. Each package is checked by the built tool and then started as a user
// would start it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>

#include "tests/app/setup_driver.h"
#include "tests/app/setup_fixture.h"
#include "tests/package/profile_cases.h"
#include "tests/tools/bitmap_forms.h"
#include "tests/tools/tool_runner.h"
#include "tools/author/window_facts.h"

namespace {

// A package is described by how it departs from a good one: the test lays out a complete mod
// folder and then calls `spoil` to change it.
struct Package {
    std::string name; // of the test and of its scratch folder
    std::function<void(const SetupFixture&)> spoil;
};

// GoogleTest finds this by its name and argument type and prints the package's name, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const Package& package, std::ostream* out) { *out << package.name; }

// What check says setup.exe would do.
struct Verdict {
    bool starts = false;
    std::string firstError;                // the text of the box it refuses with
    std::vector<std::string> summaryLines; // as the box wraps them
    // Kept apart from `picture`, whose starting value Plain is also a real prediction; without it,
    // silence about the picture would pass for one.
    bool pictureKnown = false;
    PreviewShows picture = PreviewShows::Plain;
};

// Empty lines within the text are kept, but the line end at the close adds none: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The indented lines that follow the line `head` in `out`.
std::vector<std::string> LinesAfter(const std::string& out, const std::string& head)
{
    std::vector<std::string> lines = LinesOf(out);
    std::vector<std::string> after;
    // Just the first line equal to `head` counts. The inner loop moves the same index on and stops
    // at the first line that does not start with two blanks, an empty one included. Without the
    // heading the result is empty.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != head)
            continue;
        for (++i; i < lines.size() && lines[i].compare(0, 2, "  ") == 0; ++i)
            after.push_back(lines[i]);
        break;
    }
    return after;
}

// Reads the verdict from the wording of check's output, so a change of these phrases in the tool
// has to be made here as well.
Verdict VerdictOf(const ToolRun& run, const std::string& mod)
{
    Verdict verdict;
    const std::vector<std::string> refusal =
            LinesAfter(run.out, mod + ": setup.exe would refuse to start, showing first:");
    // No refusal heading means that check expects setup.exe to start.
    verdict.starts = refusal.empty();
    // The message box's text has CR LF between its lines, so the lines "    a" and "    b" are
    // joined to "a\r\nb".
    for (const std::string& line : refusal)
        verdict.firstError += (verdict.firstError.empty() ? "" : "\r\n") + line.substr(4);
    // A line shown is indented by four blanks; one out of view stands in "  ( ... )  out of view".
    const std::string outOfView = " )  out of view";
    // Both forms have 4 characters in front of the text. The second also has 15 behind it: "  (
    // abc )  out of view" is 22 long, and 22 - 4 - 15 leaves the 3 of "abc".
    for (const std::string& line : LinesAfter(run.out, mod + ": setup.exe would show the summary:"))
        verdict.summaryLines.push_back(
                line.compare(0, 4, "    ") == 0
                        ? line.substr(4)
                        : line.substr(4, line.size() - 4 - outOfView.size()));
    const std::pair<const char*, PreviewShows> pictures[] = {
            {"VIEW.BMP: a picture of ", PreviewShows::Picture},
            {"setup.exe shows the window black under Wine", PreviewShows::Black},
            {"setup.exe then paints a plain dark grey window", PreviewShows::Plain},
            {"Wine shows such a file in part or black", PreviewShows::Varies},
    };
    // The loop does not stop at a match, so the last phrase found decides. The order of the rows
    // matters: output that names a picture and also says the window is black under Wine gives
    // Black, not Picture.
    for (const auto& picture : pictures) {
        if ((run.out + run.err).find(picture.first) != std::string::npos) {
            verdict.pictureKnown = true;
            verdict.picture = picture.second;
        }
    }
    return verdict;
}

std::vector<Package> Packages()
{
    const auto ini = [](const std::string& text) {
        return [text](const SetupFixture& f) { WriteFileText(f.modFolder + "MOD.INI", text); };
    };
    const auto remove = [](const char* name) {
        return [name](const SetupFixture& f) { DeleteFileA((f.modFolder + name).c_str()); };
    };
    std::vector<Package> packages = {
            {"a_good_package", [](const SetupFixture&) {}},
            // UTF-16 big-endian and a UTF-8 mark are read by Wine and not by Windows, whose
            // reading check follows: check_test has them.
            {"MOD_INI_in_UTF_16", ini(Utf16(FixtureModIni(), false))},
            {"MOD_INI_in_UTF_16_without_a_mark", ini(Utf16(FixtureModIni(), false).substr(2))},
            {"an_inline_comment_after_car_folder",
             ini(ModIniText("MURCIELAGO ; the car", "Shadow GT", "Jo", "shadow"))},
            {"a_summary_longer_than_its_box",
             ini(ModIniText("MURCIELAGO", "Shadow GT", std::string(90, 'x').c_str(), "shadow"))},
            {"no_README_TXT", remove("README.TXT")},
            {"no_car_folder", ini(ModIniText(nullptr, "Shadow GT", "Jo", "shadow"))},
            {"settings_with_the_extension",
             ini(ModIniText("MURCIELAGO", "Shadow GT", "Jo", "shadow.drovan"))},
            // check exits 1 for it, and setup.exe starts and would install it.
            {"a_configuration_cut_short",
             [](const SetupFixture& f) {
                 const Bytes file = ReadFileBytes(f.modFolder + "shadow.drovan");
                 WriteFileBytes(f.modFolder + "shadow.drovan", Slice(file, 0, file.size() - 20));
             }},
            {"a_configuration_of_another_type",
             [](const SetupFixture& f) {
                 WriteFileText(f.modFolder + "shadow.drovan", std::string(40, 'x'));
             }},
            {"a_preview_that_is_no_bitmap",
             [](const SetupFixture& f) { WriteFileText(f.modFolder + "VIEW.BMP", "no picture"); }},
            // Sparse: the picture and then nothing on the disk, up to the size.
            {"a_preview_in_a_file_of_1_GiB",
             [](const SetupFixture& f) { SetFileLength(f.modFolder + "VIEW.BMP", 1LL << 30); }},
            {"a_preview_in_a_file_of_2_GiB",
             [](const SetupFixture& f) { SetFileLength(f.modFolder + "VIEW.BMP", 2LL << 30); }},
    };
    for (const BitmapForm& form : BitmapForms()) {
        std::string name = std::string("a_preview_of_") + form.what;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        const Bytes file = FormBitmap(form);
        packages.push_back({name, [file](const SetupFixture& f) {
                                WriteFileBytes(f.modFolder + "VIEW.BMP", file);
                            }});
    }
    // Cut short, a picture is not loaded: setup.exe shows the window as without one.
    for (const std::uint32_t bits : {8u, 24u, 32u}) {
        const Bytes file = FormBitmap({"", 40, bits, 0, false});
        const std::size_t rowSize = (514 * bits + 31) / 32 * 4;
        const std::size_t pixelsAt = file.size() - 285 * rowSize;
        for (const std::size_t rows : {1u, 200u, 284u}) {
            const Bytes cut = Slice(file, 0, pixelsAt + rows * rowSize);
            packages.push_back({"a_preview_of_" + std::to_string(bits) + "_bits_cut_after_" +
                                        std::to_string(rows) + "_rows",
                                [cut](const SetupFixture& f) {
                                    WriteFileBytes(f.modFolder + "VIEW.BMP", cut);
                                }});
        }
    }
    return packages;
}

// The points of the window that the preview picture covers and no control does.
const POINT kPicturePoints[] = {{257, 150}, {100, 200}, {500, 100}};

// Varies stands for no one colour and shares the grey of Plain merely to return something; the
// test does not ask for it.
COLORREF ColourShown(PreviewShows shows)
{
    switch (shows) {
    case PreviewShows::Picture:
        return RGB(kFormRed, kFormGreen, kFormBlue);
    case PreviewShows::Black:
        return RGB(0, 0, 0);
    case PreviewShows::Plain:
    case PreviewShows::Varies:
        break;
    }
    return RGB(64, 64, 64);
}

// Adds nothing to its base: it is there to give the suite its name and parameter type.
class CheckAgainstSetup : public ::testing::TestWithParam<Package> {};

TEST_P(CheckAgainstSetup, TheVerdictIsWhatSetupExeDoes)
{
    const Package& package = GetParam();
    const SetupFixture fixture = MakeSetupFixture(package.name, FixtureModIni());
    // A picture of the window's size, in a colour of its own, unless the package has another.
    WriteFileBytes(fixture.modFolder + "VIEW.BMP", FormBitmap({"", 40, 24, 0, false}));
    package.spoil(fixture);
    const ToolRun run = RunTool({"check", fixture.modFolder});
    ASSERT_NE(run.status, -1) << "check did not end";
    const Verdict verdict = VerdictOf(run, fixture.modFolder);
    SCOPED_TRACE("check said:\n" + run.out + run.err);

    SetupProcess setup(fixture.executable);
    ASSERT_TRUE(setup.Started());
    HWND window = WaitForMainWindow(setup);
    ASSERT_NE(window, nullptr);
    if (!verdict.starts) {
        EXPECT_EQ(run.status, 1);
        HWND box = WaitForDialog(setup, kStartTimeout);
        ASSERT_NE(box, nullptr) << "setup.exe started";
        // The box begins with check's verdict; a line after it gives the system's reason,
        // which only the failing call knows.
        const std::string text = DescribeDialog(box).text;
        const std::string added = text.substr(std::min(text.size(), verdict.firstError.size()));
        EXPECT_EQ(text.substr(0, text.size() - added.size()), verdict.firstError);
        EXPECT_TRUE(added.empty() || added.compare(0, 2, "\r\n") == 0) << added;
        EXPECT_TRUE(AnswerDialog(box, IDOK));
        DWORD exitCode = 1;
        EXPECT_TRUE(setup.WaitForExit(kExitTimeout, exitCode));
        return;
    }
    ASSERT_TRUE(WaitUntilIdle(window, kStartTimeout));
    EXPECT_EQ(FindVisibleWindow(setup, "#32770"), nullptr) << "setup.exe refused to start";
    EXPECT_EQ(SummaryBoxLines(TextOf(GetDlgItem(window, ID_SUMMARY))), verdict.summaryLines);
    ASSERT_TRUE(verdict.pictureKnown) << "check said nothing of the picture";
    if (verdict.picture != PreviewShows::Varies) {
        std::vector<WantedPixel> wanted;
        for (const POINT& point : kPicturePoints)
            wanted.push_back({point.x, point.y, ColourShown(verdict.picture)});
        const ClientImage image = WaitForClientPixels(window, wanted);
        for (const WantedPixel& pixel : wanted)
            EXPECT_EQ(image.At(pixel.x, pixel.y), pixel.colour)
                    << "at " << pixel.x << ", " << pixel.y;
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    EXPECT_TRUE(setup.WaitForExit(kExitTimeout, exitCode));
}

INSTANTIATE_TEST_SUITE_P(Packages, CheckAgainstSetup, ::testing::ValuesIn(Packages()),
                         [](const ::testing::TestParamInfo<Package>& row) {
                             // The name becomes part of the test's full name, which is why
                             // Packages() keeps to characters allowed there.
                             return row.param.name;
                         });

} // namespace
