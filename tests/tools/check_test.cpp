// check: setup.exe's start-up checks with every fault, the warnings, and the dry run of Install.
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "config/drovan_writer.h"
#include "tests/package/profile_cases.h"
#include "tests/tools/bitmap_forms.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/support/scratch.h"
#else
#include <sys/stat.h>
#endif

namespace {

// Writes count bytes from position at as two lower-case digits per byte, the form of the tool's
// dump lines: bytes 0x0A and 0xFF give "0a ff". Nothing here checks the range, so the caller must
// keep at + count within bytes; the dumps below shorten their last row for that reason.
std::string Hex(const Bytes& bytes, std::size_t at, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = at; i < at + count; ++i) {
        // The space goes before each byte but the first, so a row has no trailing space; the
        // expected output is compared character by character and would differ by it.
        hex += i > at ? " " : "";
        // The upper four bits come first, then the lower four, so 0x3C reads "3c".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

// Shared by the cases whose settings key cannot be found, whether it is absent or the whole [info]
// section goes unread. It still holds "{mod}", so it has to pass through Filled before it is
// compared.
const std::string kNoSettingsWarning =
        "{mod}MOD.INI: warning: it has no value for settings, so setup.exe requires the "
        "configuration file settings.drovan; write \"settings=\" for a mod without one";

// What check predicts of a package: the exit status is 0 for the first alone. A configuration
// cut short starts and installs, zeros where its stream stopped, and check refuses it.
enum Verdict { kStartsAndInstalls, kInstallsACutConfiguration, kInstallRefuses, kRefusesToStart };

// One way to alter a good package, with what check must answer. The test builds a fresh good
// package before each case, so a case states just its difference from that package.
struct PackageCase {
    const char* what;
    // Runs after the package is complete. It gets the folder with its trailing separator, so a
    // file name can be appended directly.
    std::function<void(const std::string& mod)> spoil;
    // Decides both the expected exit status and which headline must stand in the output.
    Verdict verdict;
    // The whole error text in its order, continuation lines with their indent included. An empty
    // list means that check must report neither an error nor a warning.
    std::vector<std::string> err; // "{mod}" stands for the package folder
};

// Builds the table that the next test walks through. Several expected numbers follow from the
// inputs: a 514 x 285 picture with three bytes a pixel has rows of 1542 bytes, padded to 1544; 285
// rows make 440040 bytes, and 54 bytes of headers bring that to the 440094 of the preview cut
// short. Change an input and its message has to be worked out again.
std::vector<PackageCase> PackageCases()
{
    // Makes a step that replaces MOD.INI as a whole. The text is captured by value because the
    // step runs long after this function and its temporary strings are gone.
    const auto ini = [](const std::string& text) {
        return [text](const std::string& mod) { PutText(mod + "MOD.INI", text); };
    };
    // Makes a step that writes one package file with the given bytes. The bytes are copied into
    // the closure; the name is kept as a pointer, which holds for the string literals passed here
    // but would dangle for a temporary string.
    const auto file = [](const char* name, const Bytes& bytes) {
        return [name, bytes](const std::string& mod) { PutFile(mod + name, bytes); };
    };
    // Ends before author and settings, which the two cases on long authors add. "Mod: Shadow GT
    // by: " takes 19 characters, so the author of 55 makes 74, two lines of 64, and "Replace car"
    // makes the third. An author cut to 255 makes 274 characters, five lines, and so six in all.
    const std::string head = "[info]\r\ncar_folder=MURCIELAGO\r\ntarget_car_name=Shadow GT\r\n";
    // One case a line or two, as laid out by hand.
    // clang-format off
    return {
        {"a good package", [](const std::string&) {}, kStartsAndInstalls, {}},
        {"two files missing: both are named", [](const std::string& mod) {
             // Two files go at once to prove that check carries on after the first missing one;
             // the expected errors name README.TXT before VIEW.BMP.
             std::filesystem::remove(mod + "README.TXT");
             std::filesystem::remove(mod + "VIEW.BMP");
         }, kRefusesToStart,
         {"{mod}README.TXT: error: Failed to open file: {mod}README.TXT",
          "{mod}VIEW.BMP: error: Failed to open file: {mod}VIEW.BMP"}},
        {"no MOD.INI: its values are not read",
         [](const std::string& mod) { std::filesystem::remove(mod + "MOD.INI"); }, kRefusesToStart,
         {"{mod}MOD.INI: error: Failed to open file: {mod}MOD.INI"}},
        {"an empty MOD.INI: all three values and the default configuration", ini(""), kRefusesToStart,
         {"{mod}MOD.INI: error: Car folder in mod.ini is not set.",
          "{mod}MOD.INI: error: Car target name in mod.ini is not set.",
          "{mod}MOD.INI: error: Car author in mod.ini is not set.", kNoSettingsWarning,
          "{mod}settings.drovan: error: Failed to open file: {mod}settings.drovan"}},
        {"a car folder that leads elsewhere", ini(ModIni("..\\x")), kRefusesToStart,
         {"{mod}MOD.INI: error: Car folder in mod.ini is not a valid folder name: \"..\\x\"",
          "    It must not hold \\, / or :.",
          "{mod}MOD.INI: error: car_folder \"..\\x\" is none of the game's cars: the summary ends "
          "\"Replace car: Unknown\" and Install refuses with: Car ..\\x is not supported by this "
          "installer.",
          "    'carsetup-tool cars' lists the game's cars"}},
        {"an inline comment after car_folder: Install refuses the car", ini(ModIni("MURCIELAGO ; the car")), kInstallRefuses,
         {"{mod}MOD.INI: warning: car_folder is \"MURCIELAGO ; the car\": Windows keeps everything "
          "after \"=\", an inline comment included; put a comment on a line of its own that "
          "begins with \";\"",
          "{mod}MOD.INI: error: car_folder \"MURCIELAGO ; the car\" is none of the game's cars: "
          "the summary ends \"Replace car: Unknown\" and Install refuses with: Car MURCIELAGO ; "
          "the car is not supported by this installer.",
          "    without the text from \";\" on it would be MURCIELAGO"}},
        {"an inline comment after settings", ini(ModIni("MURCIELAGO", "shadow ; the record")), kRefusesToStart,
         {"{mod}MOD.INI: warning: settings is \"shadow ; the record\": Windows keeps everything "
          "after \"=\", an inline comment included; put a comment on a line of its own that "
          "begins with \";\"",
          "{mod}shadow ; the record.drovan: error: Failed to open file: {mod}shadow ; the record.drovan"}},
        {"settings with the extension", ini(ModIni("MURCIELAGO", "shadow.drovan")), kRefusesToStart,
         {"{mod}shadow.drovan.drovan: error: Failed to open file: {mod}shadow.drovan.drovan",
          "    settings names the file without its extension: write settings=shadow"}},
        {"the folder above the package", [](const std::string& mod) {
             // Moves the package's files one level down, so that check is handed the parent
             // folder. The hint about the inner folder is expected once, under MOD.INI, while the
             // other four files get their plain error.
             MakeFolders(mod + "MOD");
             // shadow.drovan stays behind and no error speaks of it: with MOD.INI out of reach,
             // its settings value is not read either.
             for (const char* name : {"MOD.INI", "README.TXT", "VIEW.BMP", "GEOMETRY.BIN", "TEXTURES.BIN"})
                 std::filesystem::rename(mod + name, mod + "MOD" + kSep + name);
         }, kRefusesToStart,
         {"{mod}MOD.INI: error: Failed to open file: {mod}MOD.INI",
          "    the package is the folder {mod}MOD: check takes the folder MOD itself",
          "{mod}README.TXT: error: Failed to open file: {mod}README.TXT",
          "{mod}VIEW.BMP: error: Failed to open file: {mod}VIEW.BMP",
          "{mod}GEOMETRY.BIN: error: Failed to open file: {mod}GEOMETRY.BIN",
          "{mod}TEXTURES.BIN: error: Failed to open file: {mod}TEXTURES.BIN"}},
        {"an identifier in lower case: Install refuses the car", ini(ModIni("murcielago")), kInstallRefuses,
         {"{mod}MOD.INI: error: car_folder \"murcielago\" is none of the game's cars: the summary "
          "ends \"Replace car: Unknown\" and Install refuses with: Car murcielago is not supported "
          "by this installer.",
          "    identifiers are matched in their case: write MURCIELAGO"}},
        {"no settings key, and settings.drovan there", [](const std::string& mod) {
             // The same values as a good MOD.INI, but without the settings line, so the default
             // name settings.drovan applies.
             PutText(mod + "MOD.INI", "[info]\r\ncar_folder=MURCIELAGO\r\ntarget_car_name=Shadow GT\r\nauthor=Jo\r\n");
             // Puts a valid configuration under the default name. Without this copy the case would
             // refuse to start, as the empty MOD.INI does, and would not show that the missing key
             // alone is just a warning.
             std::filesystem::copy_file(mod + "shadow.drovan", mod + "settings.drovan");
         }, kStartsAndInstalls, {kNoSettingsWarning}},
        {"an empty settings value: no configuration", ini(ModIni("MURCIELAGO", "")), kStartsAndInstalls, {}},
        {"a quoted value", ini("[info]\r\ncar_folder=\"MURCIELAGO\"\r\ntarget_car_name='Shadow GT'\r\n"
                               "author=Jo\r\nsettings=shadow\r\n"), kStartsAndInstalls, {}},
        {"a configuration of another type", file("shadow.drovan", Bytes(40, 'x')), kRefusesToStart,
         {"{mod}shadow.drovan: error: shadow.drovan:", "    Invalid file type."}},
        {"a configuration whose stream is corrupted", file("shadow.drovan", Slice(MakeDrovanFile(ModRecord()), 0, 25)), kRefusesToStart,
         {"{mod}shadow.drovan: error: Failed to process configuration data. Configuration file corrupted."}},
        {"a stream that yields 40 bytes",
         file("shadow.drovan", MakeDrovanFile(PatternBytes(40, 4))), kInstallsACutConfiguration,
         {"{mod}shadow.drovan: error: its stream yields 40 of the record's 84 bytes; setup.exe "
          "keeps bytes 40..83 zero and would install them so"}},
        {"a configuration cut short", file("shadow.drovan", Slice(MakeDrovanFile(ModRecord()), 0, 80)),
         kInstallsACutConfiguration,
         {"{mod}shadow.drovan: error: its stream yields 48 of the record's 84 bytes; setup.exe "
          "keeps bytes 48..83 zero and would install them so"}},
        {"a preview that is no bitmap", file("VIEW.BMP", Bytes(100, 'x')), kStartsAndInstalls,
         {"{mod}VIEW.BMP: warning: no bitmap that Windows loads: it does not begin with a bitmap's "
          "header (\"BM\"); setup.exe then paints a plain dark grey window"}},
        {"a preview cut short",
         file("VIEW.BMP", Slice(SolidBitmap(514, 285, 0x60, 0x60, 0x60), 0, 5000)), kStartsAndInstalls,
         {"{mod}VIEW.BMP: warning: a picture cut short, which setup.exe does not load, as Windows "
          "may fail inside LoadImageA on it: its pixels run past the end of the file (440094 bytes "
          "needed, 5000 there); setup.exe then paints a plain dark grey window"}},
        {"a preview whose rows run from the top", file("VIEW.BMP", FormBitmap({"", 40, 24, 0, true})),
         kStartsAndInstalls,
         {"{mod}VIEW.BMP: warning: setup.exe shows the window black under Wine: its rows run from "
          "the top (its height is negative); save it as an uncompressed bitmap whose rows run "
          "from the bottom, as most programs do"}},
        {"a preview that holds a JPEG image", file("VIEW.BMP", FormBitmap({"", 40, 0, 4, false})),
         kStartsAndInstalls,
         {"{mod}VIEW.BMP: warning: setup.exe shows the window black under Wine: it holds a JPEG "
          "image (compression 4), which only printers take; save it as an uncompressed bitmap "
          "whose rows run from the bottom, as most programs do"}},
        {"a preview of 520 x 250", file("VIEW.BMP", SolidBitmap(520, 250, 0x60, 0x60, 0x60)), kStartsAndInstalls,
         {"{mod}VIEW.BMP: warning: the picture is 520 x 250 and the window shows 514 x 285 from its "
          "top-left corner; the rest of the picture is cut off; the part of the window that it does "
          "not cover is never painted"}},
        {"a name too long for the summary's first line",
         ini(head + "author=Jo Demo, Sam Demo and all the others of the Demo family\r\nsettings=shadow\r\n"), kStartsAndInstalls,
         {"{mod}MOD.INI: warning: the summary takes 3 lines of the summary box, which shows 2 of 64 "
          "characters: what follows the second line is out of view; shorten target_car_name or author"}},
        {"a value of 300 characters", ini(head + "author=" + std::string(300, 'x') + "\r\nsettings=shadow\r\n"), kStartsAndInstalls,
         {"{mod}MOD.INI: warning: author has 300 characters; setup.exe reads only its first 255",
          "{mod}MOD.INI: warning: the summary takes 6 lines of the summary box, which shows 2 of 64 "
          "characters: what follows the second line is out of view; shorten target_car_name or author"}},
    };
    // clang-format on
}

// Runs check on the package alone, without a game folder, once per case. Status, error text and
// the headline of the output are compared together, so a fault that is reported but not reflected
// in the verdict also fails.
TEST(CarsetupToolCheck, ReportsEveryFaultOfAPackageAndWarnsOfWhatBitesLater)
{
    // One scratch folder serves the whole table; the MOD folder inside it is made anew for each
    // case.
    const std::string root = ToolScratch("check");
    for (const PackageCase& c : PackageCases()) {
        SCOPED_TRACE(c.what);
        const std::string mod = root + "MOD" + kSep;
        // Clears what the case before left, such as an added settings.drovan or the inner MOD
        // folder, which a rebuild over the old folder could leave in place.
        std::filesystem::remove_all(mod);
        // The good package has to be there before spoil runs, since some steps remove, rename or
        // copy its files.
        MakePackage(mod, ModIni("MURCIELAGO"), ModRecord());
        c.spoil(mod);
        const ToolRun run = RunTool({"check", mod});
        // Warnings alone keep the status at 0. The two verdicts in the middle start setup.exe but
        // still give 1.
        EXPECT_EQ(run.status, c.verdict == kStartsAndInstalls ? 0 : 1);
        // Compares the complete text, so an extra message fails as surely as a missing one.
        EXPECT_EQ(run.err, Filled(Lines(c.err), {{"{mod}", mod}}));
        // A package that starts shows its summary even if Install then refuses it or would install
        // a cut configuration. Those two verdicts look alike here and in the status; the error
        // text is what tells them apart.
        if (c.verdict != kRefusesToStart)
            EXPECT_NE(run.out.find(mod + ": setup.exe would show the summary:\n    Mod: "),
                      std::string::npos)
                    << run.out;
        else
            EXPECT_NE(run.out.find(mod + ": setup.exe would refuse to start, showing first:\n"),
                      std::string::npos)
                    << run.out;
    }
}

// Windows' GetPrivateProfileStringA reads MOD.INI in the code page, or as UTF-16 little-endian
// behind its mark; check judges as Windows does, where Wine reads more.
TEST(CarsetupToolCheck, ReadsMOD_INIInEachEncodingAsWindowsDoes)
{
#ifdef _WIN32
    // The tool writes text in the code page.
    const std::string meant = "Caf\xE9";
    // The UTF-8 form of the accented letter is the two bytes C3 A9. Read one byte at a time in the
    // code page they become two letters, and written back in that code page they are the same two
    // bytes.
    const std::string misread = "Caf\xC3\xA9"; // "Caf" and two letters of code page 1252
#else
    // Elsewhere the tool's output is UTF-8, so the correctly read letter is expected as two bytes,
    // although the MOD.INI in code page 1252 holds it as the single byte E9.
    const std::string meant = "Caf\xC3\xA9";
    // Each misread byte is encoded once more: C3 is the letter U+00C3, written C3 83, and A9 is
    // the sign U+00A9, written C2 A9.
    const std::string misread = "Caf\xC3\x83\xC2\xA9"; // the same two letters in UTF-8
#endif
    // The cases share this text and differ in the author and in how the file is encoded, so a
    // different result can come from nothing else.
    const std::string text = "[info]\r\ncar_folder=MURCIELAGO\r\ntarget_car_name=Shadow "
                             "GT\r\nauthor={author}\r\nsettings=shadow\r\n";
    const std::string ascii = Filled(text, {{"{author}", "Jo"}});
    // A lone E9 byte is not valid UTF-8, which sets this file apart from the next one.
    const std::string cafe1252 = Filled(text, {{"{author}", "Caf\xE9"}});
    const std::string cafeUtf8 = Filled(text, {{"{author}", "Caf\xC3\xA9"}});
    // What check reports when [info] is not found: the three required values count as unset, and
    // the configuration falls back to settings.drovan, which this package does not have.
    // "{reason}" marks the line that differs from case to case.
    const std::vector<std::string> noInfo = {
            "{mod}MOD.INI: error: Car folder in mod.ini is not set.",
            "{mod}MOD.INI: error: Car target name in mod.ini is not set.",
            "{mod}MOD.INI: error: Car author in mod.ini is not set.",
            "{reason}",
            kNoSettingsWarning,
            "{mod}settings.drovan: error: Failed to open file: {mod}settings.drovan"};
    // Copies the list and replaces its fourth line, index 3, with the given reason. The index is
    // tied to the place of "{reason}" above; a line added before it would make this overwrite the
    // wrong message.
    const auto noInfoBecause = [&](const std::string& reason) {
        std::vector<std::string> lines = noInfo;
        lines[3] = "{mod}MOD.INI: error: " + reason;
        return lines;
    };
    // One encoding of MOD.INI with the expected answer. The UTF-8 mark appears twice: directly
    // before [info] it hides the section and check refuses, while before a comment line it spoils
    // just that comment, so [info] on the second line is still found and a warning is enough.
    struct Case {
        const char* what;
        // The raw bytes of MOD.INI, mark included. The case of UTF-16 without a mark is made by
        // dropping the first two bytes of the marked form.
        std::string file;
        int status;
        std::vector<std::string> err;
        // Empty for the cases that refuse to start, where no summary can be expected.
        std::string author; // as the summary shows it
    };
    // clang-format off
    const Case cases[] = {
        {"ASCII", ascii, 0, {}, "Jo"},
        {"code page 1252", cafe1252, 0, {}, meant},
        {"UTF-8 without a mark, a letter beyond ASCII", cafeUtf8, 0,
         {"{mod}MOD.INI: warning: author \"" + meant + "\" shows as \"" + misread + "\": the file is saved as UTF-8, and setup.exe reads it in the Windows code page (here "
          "1252); save it in the Windows code page (Notepad's \"ANSI\") or as UTF-16 with its mark "
          "(\"Unicode\")"}, misread},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + ascii, 1,
         noInfoBecause("it begins with a UTF-8 byte order mark: setup.exe on Windows reads no [info] "
                       "on its first line, since Windows' GetPrivateProfileStringA takes the mark "
                       "for part of that line (Wine does not); save it without the mark"), ""},
        {"UTF-8 with a mark and a comment on its first line", "\xEF\xBB\xBF; the mod\r\n" + ascii, 0,
         {"{mod}MOD.INI: warning: it begins with a UTF-8 byte order mark, which Windows may read as "
          "part of its first line, and then finds no [info]: save it without one"}, "Jo"},
        {"UTF-16 little-endian with a mark, as Notepad saves \"Unicode\"", Utf16(cafe1252, false), 0,
         {}, meant},
        {"UTF-16 big-endian with a mark", Utf16(ascii, true), 1,
         noInfoBecause("it is saved as UTF-16 big-endian: setup.exe on Windows reads no [info], since "
                       "Windows' GetPrivateProfileStringA does not read UTF-16 big-endian (Wine "
                       "does); save it as UTF-16 little-endian (Notepad's \"Unicode\") or in the "
                       "Windows code page"), ""},
        {"UTF-16 little-endian without a mark", Utf16(ascii, false).substr(2), 1,
         noInfoBecause("it is saved as UTF-16 without a byte order mark: setup.exe reads no [info] "
                       "from it; save it with the mark (Notepad's \"Unicode\") or in the Windows "
                       "code page"), ""},
    };
    // clang-format on
    const std::string mod = ToolScratch("check-encodings") + "MOD" + kSep;
    // Built once: the cases replace nothing but MOD.INI, and the dry check leaves the other files
    // as they are.
    MakePackage(mod, ascii, ModRecord());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwrites the MOD.INI of the case before, so the order of the cases does not matter.
        PutText(mod + "MOD.INI", c.file);
        const ToolRun run = RunTool({"check", mod});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, Filled(Lines(c.err), {{"{mod}", mod}}));
        // The author has to stand in the summary exactly as setup.exe would show it, so the
        // misread letters are expected too, not just the warning about them.
        if (!c.author.empty()) {
            EXPECT_NE(run.out.find("    Mod: Shadow GT by: " + c.author + "\n"), std::string::npos)
                    << run.out;
        }
    }
}

// Compares the complete output for a good package, where the tests above look for single lines.
// The ranges include both ends: a window 514 wide and 285 high has x 0..513, and the summary box
// reaches down to y 284.
TEST(CarsetupToolCheck, ShowsTheSummaryAndWhereThePictureLies)
{
#ifdef _WIN32
    // The accented letter of the car's name in the encoding the tool prints: one byte in the
    // Windows code page, two in UTF-8.
    const std::string e = "\xE9";
#else
    const std::string e = "\xC3\xA9";
#endif
    const std::string mod = MakePackage(ToolScratch("check-good") + "MOD" + kSep,
                                        ModIni("MURCIELAGO"), ModRecord());
    const ToolRun run = RunTool({"check", mod});
    EXPECT_EQ(run.status, 0);
    // Also fixes the order: the picture and the controls on top of it, then the summary, then the
    // count of errors and warnings.
    EXPECT_EQ(run.out,
              Filled(Lines({"{mod}VIEW.BMP: a picture of 514 x 285 in the window's 514 x 285, "
                            "with the controls on top of it:",
                            "    Install and Restore original over x 5..145, y 5..70",
                            "    Readme and About over x 370..510, y 5..70",
                            "    the summary box over x 0..513, y 250..284",
                            "{mod}: setup.exe would show the summary:", "    Mod: Shadow GT by: Jo",
                            "    Replace car: 2004 Lamborghini Murci" + e + "lago",
                            "0 errors, 0 warnings"}),
                     {{"{mod}", mod}}));
}

// One obstacle in the game folder with the messages the dry run must give. There is no verdict
// field because each of these cases must end with status 1.
struct GameCase {
    const char* what;
    // Used for the package's car_folder and for the game that is built, so even the unknown ZONDA2
    // has a game to run against. With a game folder its car_folder line is a warning and the error
    // comes from the global memory file; for a package alone the same line is the error.
    const char* car;
    // Gets the finished game and spoils it through the fixture's paths; the package stays good.
    std::function<void(const GameFixture&)> spoil;
    // "{mod}" is filled in here as well, for the messages that name the file being copied.
    std::vector<std::string> err; // "{file}": the global memory file, "{car}": the car folder
};

// Collects the cases for all platforms first and then adds those that need a link, a FIFO or a
// read-only file. The record cut at 300 bytes shows how far a record must reach: the plan tests
// below place extraBlockB at 310 within it, so the file ends before that block.
std::vector<GameCase> GameCases()
{
    // Puts a folder under a name where Install needs a file, which blocks the name without any
    // change of access rights.
    const auto folder = [](const char* name) {
        return [name](const GameFixture& game) { MakeFolders(game.carFolder + name); };
    };
    // One case a line or two, as laid out by hand.
    // clang-format off
    std::vector<GameCase> cases = {
        {"no global memory file", "MURCIELAGO",
         [](const GameFixture& g) { std::filesystem::remove(g.globalMemoryFile); },
         {"{file}: error: Failed to open file: {file}"}},
        // Install stops at the first file that does not open, and so does its dry run.
        {"no car files", "MURCIELAGO", [](const GameFixture& g) { std::filesystem::remove_all(g.carFolder); },
         {"{car}GEOMETRY.BIN: error: Failed to open file: {car}GEOMETRY.BIN"}},
        {"an empty global memory file", "MURCIELAGO", [](const GameFixture& g) { PutFile(g.globalMemoryFile, {}); },
         {"{file}: error: Failed to load data from: {file}"}},
        {"no marker", "MURCIELAGO",
         [](const GameFixture& g) { PutFile(g.globalMemoryFile, PatternBytes(9000, 9)); },
         {"{file}: error: Unsupported GlobalMemoryFile.bin file!", "    Report this to author."}},
        {"a record past the end", "MURCIELAGO",
         [](const GameFixture& g) { PutFile(g.globalMemoryFile, Slice(g.global, 0, g.recordPosition + 300)); },
         {"{file}: error: Record of car MURCIELAGO lies beyond the end of file: {file}"}},
        {"an unknown car", "ZONDA2", [](const GameFixture&) {},
         {"{mod}MOD.INI: warning: car_folder \"ZONDA2\" is none of the game's cars: the summary ends "
          "\"Replace car: Unknown\"",
          "    'carsetup-tool cars' lists the game's cars",
          "{file}: error: Car ZONDA2 is not supported by this installer.",
          "    'carsetup-tool cars' lists the game's cars"}},
        {"a folder where the backup goes", "MURCIELAGO", folder("GEOMETRY.BIN.BAK"),
         {"{car}GEOMETRY.BIN.BAK: error: Installation failed. Cannot back up: {car}GEOMETRY.BIN to: "
          "{car}GEOMETRY.BIN.BAK"}},
        {"a folder where the copy is staged", "MURCIELAGO", folder("TEXTURES.BIN.NEW"),
         {"{car}TEXTURES.BIN.NEW: error: Installation failed. Cannot copy from: {mod}TEXTURES.BIN "
          "to: {car}TEXTURES.BIN"}},
        {"an uninstall backup that is no whole record", "MURCIELAGO",
         [](const GameFixture& g) { PutFile(g.carFolder + "CARSETUP_UNINSTALL", PatternBytes(50, 1)); },
         {"{car}CARSETUP_UNINSTALL: error: Installation failed. A file that this program did not make "
          "has a name it needs: {car}CARSETUP_UNINSTALL",
          "    Move it elsewhere and try again."}},
        {"a file of the player's where a file is set aside", "MURCIELAGO",
         [](const GameFixture& g) { PutFile(g.carFolder + "TEXTURES.BIN.OLD", PatternBytes(10, 1)); },
         {"{car}TEXTURES.BIN.OLD: error: Installation failed. A file that this program did not make "
          "has a name it needs: {car}TEXTURES.BIN.OLD",
          "    Move it elsewhere and try again."}},
    };
    // clang-format on
    // Under Wine a Unix link to a file is no reparse point: the Windows build of the tool, as
    // setup.exe, sees it through the file's final path.
    cases.push_back({"a car file that is a link",
                     "MURCIELAGO",
                     [](const GameFixture& g) {
                         // Outside the game folder, which goes before the next case.
                         const std::string car = g.carFolder + "GEOMETRY.BIN";
                         // The path climbs out of the game folder into the scratch root, so the
                         // link's target lies outside what is deleted between the cases.
                         const std::string elsewhere = g.folder + ".." + kSep + "GEOMETRY.BIN";
                         // The real file has to move away first, as the link takes over its name.
                         // Its content stays reachable through the link, so the case tests the
                         // link itself and not a missing file.
                         std::filesystem::rename(car, elsewhere);
#ifdef _WIN32
                         // A fatal assertion returns from this function alone, which is why the
                         // step must return void; the test then goes on and fails in its own
                         // comparisons as well.
                         ASSERT_TRUE(MakeSymbolicLink(elsewhere, car));
#else
                         std::filesystem::create_symlink(elsewhere, car);
#endif
                     },
                     {"{car}GEOMETRY.BIN: error: File is a link: {car}GEOMETRY.BIN",
                      "    This program does not move or write the file that a link points to."}});
#ifndef _WIN32
    // A FIFO is no file to Install: it stops where it first needs the name (the Windows tier
    // runs the same against Install itself).
    const auto fifo = [](const char* name) {
        // Captures the name by value, because the step runs after the helper that made it has
        // returned.
        return [name](const GameFixture& g) {
            // mkfifo returns 0 on success, so a failed set-up shows here and not just as a
            // puzzling difference in the messages.
            ASSERT_EQ(mkfifo((g.carFolder + name).c_str(), 0600), 0);
        };
    };
    // The work record's name is blocked, and the expected text is that of a failed save, not the
    // one about a file that this program did not make.
    cases.push_back({"a FIFO under the work record's name",
                     "MURCIELAGO",
                     fifo("CARSETUP_INSTALLING"),
                     {"{car}CARSETUP_INSTALLING: error: Failed to save data to file: "
                      "{car}CARSETUP_INSTALLING"}});
    // The FIFO stands under the .NEW name, yet the message names CARSETUP_UNINSTALL, the file that
    // the staged copy would become.
    cases.push_back({"a FIFO where the uninstall backup is staged",
                     "MURCIELAGO",
                     fifo("CARSETUP_UNINSTALL.NEW"),
                     {"{car}CARSETUP_UNINSTALL: error: Failed to save data to file: "
                      "{car}CARSETUP_UNINSTALL"}});
#endif
#ifdef _WIN32
    // Only an ordinary user, as the Windows tier runs, is refused a read-only file.
    cases.push_back({"a read-only global memory file",
                     "MURCIELAGO",
                     [](const GameFixture& g) { SetReadOnly(g.globalMemoryFile, true); },
                     {"{file}: error: Failed to open file for writing: {file}"}});
    // Just the second car file is read-only, so GEOMETRY.BIN has to pass without a message before
    // the error on TEXTURES.BIN.
    cases.push_back({"a read-only car file",
                     "MURCIELAGO",
                     [](const GameFixture& g) { SetReadOnly(g.carFolder + "TEXTURES.BIN", true); },
                     {"{car}TEXTURES.BIN: error: Installation failed. Cannot copy from: "
                      "{mod}TEXTURES.BIN to: {car}TEXTURES.BIN"}});
#endif
    return cases;
}

// Runs check with a game folder against each obstacle. Besides the messages it asserts that no
// plan is printed next to an error and that the global memory file keeps its bytes.
TEST(CarsetupToolCheck, DryRunReportsWhatStopsInstallInItsWords)
{
    const std::string root = ToolScratch("dry-run-faults");
    for (const GameCase& c : GameCases()) {
        SCOPED_TRACE(c.what);
        const std::string mod = root + "MOD" + kSep;
        const std::string gameFolder = root + "game" + kSep;
#ifdef _WIN32
        // Windows' calls would delete through a link what it points to.
        if (Exists(gameFolder)) {
            // Runs before remove_all, so that a link left by the case before is gone when the
            // Windows calls walk the folder.
            ASSERT_TRUE(RemoveWithUnixTools(gameFolder));
        }
#endif
        std::filesystem::remove_all(mod);
        // Gives each case a new game, so that links, blocked names and cut files do not add up.
        std::filesystem::remove_all(gameFolder);
        MakePackage(mod, ModIni(c.car), ModRecord());
        const GameFixture game = MakeGame(gameFolder, c.car);
        c.spoil(game);
        // Read after spoil, since some cases change or remove this file themselves; what is
        // compared is the effect of the tool alone.
        const std::vector<Bytes> before = {FileBytes(game.globalMemoryFile)};
        const ToolRun run = RunTool({"check", mod, gameFolder});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, Filled(Lines(c.err), {{"{file}", game.globalMemoryFile},
                                                 {"{car}", game.carFolder},
                                                 {"{mod}", mod}}));
        EXPECT_EQ(FileBytes(game.globalMemoryFile), before[0]);
        // "Install would" opens the plan. Printed here, it would promise steps that the reported
        // error prevents.
        EXPECT_EQ(run.out.find("Install would"), std::string::npos) << run.out;
    }
}

TEST(CarsetupToolCheck, DryRunTakesPathsLongerThanMaxPathAsInstallDoes)
{
    // With a game folder of 225 characters the staged and set-aside names of the uninstall
    // backup are longer than 259 characters, which Install's file calls take in their long form.
    std::string gameFolder = ToolScratch("dry-run-long");
    // Adds folder names of at most 50 characters and trims the last one to land on 225. From 60
    // the path grows to 111, 162 and 213; then 11 letters and a separator make 225. The explicit
    // type of std::min is needed because 50 is an int and the other value a size_t.
    while (gameFolder.size() < 225)
        gameFolder += std::string(std::min<std::size_t>(50, 224 - gameFolder.size()), 'd') + kSep;
    // Fails at once if the scratch path was longer than 225 to begin with, as the loop then adds
    // nothing.
    ASSERT_EQ(gameFolder.size(), 225u);
    // The package has a scratch folder of its own, outside the long path, so the game's side alone
    // exceeds the limit.
    const std::string mod =
            MakePackage(ToolScratch("dry-run-long-mod"), ModIni("MURCIELAGO"), ModRecord());
    const GameFixture game = MakeGame(gameFolder, "MURCIELAGO");
    // Guards the point of the test: MAX_PATH is 260 with the closing zero, so a path of more than
    // 259 characters is needed. With shorter names the test would pass without proving anything.
    ASSERT_GT((game.carFolder + "CARSETUP_UNINSTALL.NEW").size(), 259u);
    const ToolRun run = RunTool({"check", mod, gameFolder});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

// The plan's lines for a record change of the given bytes of one block.
std::vector<std::string> ChangeLines(const GameFixture& game, const Bytes& mod, const char* block,
                                     std::size_t blockOffset, std::size_t gameOffset,
                                     std::size_t start, std::size_t length)
{
    // The mod's record and the game's record place the same block differently, hence two offsets.
    // For extraBlockB, at 70 in the mod and 310 in the game, start 2 means byte 72 of the mod and
    // recordPosition + 312 of the file.
    const std::size_t at = game.recordPosition + gameOffset + start;
    // A single byte is named alone, a longer run by its first and last byte, both included: length
    // 2 at 100 gives "bytes 100..101".
    const std::string range =
            length == 1 ? "byte " + std::to_string(at)
                        : "bytes " + std::to_string(at) + ".." + std::to_string(at + length - 1);
    // The same range counted from the start of the block, so it does not depend on where the
    // record lies in the file.
    const std::string inBlock = length == 1 ? "byte " + std::to_string(start)
                                            : "bytes " + std::to_string(start) + ".." +
                                                      std::to_string(start + length - 1);
    std::string offset = std::to_string(at);
    // Pads the offset to five places so that the dump lines align. The comparison comes first
    // because 5 - size is unsigned and would wrap to a huge count for an offset of six digits or
    // more.
    offset.insert(0, offset.size() < 5 ? 5 - offset.size() : 0, ' ');
    // The old bytes come from the fixture's copy of the global memory file, the new ones from the
    // record that Install would write.
    return {"  change   " + game.globalMemoryFile + " " + range + " (" + block + " " + inBlock +
                    ")",
            "      old " + offset + "  " + Hex(game.global, at, length),
            "      new " + offset + "  " + Hex(mod, blockOffset + start, length)};
}

// Checks the complete plan of a first install, line by line and in order, and then that none of it
// was carried out.
TEST(CarsetupToolCheck, DryRunListsWhatInstallWouldChange)
{
    const std::string root = ToolScratch("dry-run");
    const std::string mod = root + "MOD" + kSep;
    const GameFixture game = MakeGame(root + "game" + kSep, "MURCIELAGO");
    // The game's own record with two bytes of the base block and one of block B changed.
    Bytes record = GameRecord(game);
    // Flipping all bits makes certain that a byte differs, whatever the game's record holds. Bytes
    // 3 and 4 are neighbours and have to appear as one change of two bytes.
    record[3] ^= 0xFF;
    record[4] ^= 0xFF;
    // Byte 72 lies in extraBlockB, which begins at 70 in the mod's record, so the plan has to call
    // it byte 2 of that block.
    record[72] ^= 0xFF;
    MakePackage(mod, ModIni("MURCIELAGO"), record);
    const std::string car = game.carFolder;
    // The order is part of what is tested: the install record first, then for each car file the
    // backup before the copy, then the saved car record, and the changes to the global memory file
    // last.
    std::vector<std::string> expected = {
            game.folder + ": Install would, changing nothing now:",
            "  write    " + car +
                    "CARSETUP_INSTALLED (the record of this install, which tells its backups):"};
    const Bytes installRecord = InstallRecordBytes(true);
    // Dumps the record in rows of 16 bytes, each led by its offset; the last row takes what is
    // left.
    for (std::size_t at = 0; at < installRecord.size(); at += 16) {
        std::string offset = std::to_string(at);
        // Pads without the check that ChangeLines makes, so it holds for offsets of up to five
        // digits.
        offset.insert(0, 5 - offset.size(), ' ');
        expected.push_back(
                "      " + offset + "  " +
                Hex(installRecord, at, std::min<std::size_t>(16, installRecord.size() - at)));
    }
    expected.insert(expected.end(),
                    {"  move     " + car + "GEOMETRY.BIN to " + car +
                             "GEOMETRY.BIN.BAK (the backup that Restore puts back)",
                     "  copy     " + mod + "GEOMETRY.BIN to " + car + "GEOMETRY.BIN",
                     "  move     " + car + "TEXTURES.BIN to " + car +
                             "TEXTURES.BIN.BAK (the backup that Restore puts back)",
                     "  copy     " + mod + "TEXTURES.BIN to " + car + "TEXTURES.BIN",
                     "  write    " + car +
                             "CARSETUP_UNINSTALL (the car's record, which Restore puts back):"});
    // The game's record before any change, not the mod's altered copy: it is what Restore would
    // put back.
    const Bytes saved = GameRecord(game);
    // 84 bytes make five full rows and a sixth at offset 80 with the remaining 4.
    for (std::size_t at = 0; at < 84; at += 16) {
        std::string offset = std::to_string(at);
        offset.insert(0, 5 - offset.size(), ' ');
        expected.push_back("      " + offset + "  " +
                           Hex(saved, at, std::min<std::size_t>(16, 84 - at)));
    }
    // The arguments are the block's offset in the mod's record, its offset in the game's record,
    // and then start and length. The untouched extraBlockA must get no line at all.
    for (const auto& change : {ChangeLines(game, record, "baseBlock", 0, 16, 3, 2),
                               ChangeLines(game, record, "extraBlockB", 70, 310, 2, 1)})
        expected.insert(expected.end(), change.begin(), change.end());
    expected.push_back("0 errors, 0 warnings");

    const ToolRun run = RunTool({"check", mod, game.folder});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The report on the package itself comes before the plan and is tested elsewhere, so the
    // comparison starts at the plan's headline and runs to the end of the output.
    const std::size_t plan = run.out.find(game.folder + ": Install would");
    ASSERT_NE(plan, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(plan), Lines(expected));
    // The run was a dry one: the global memory file keeps its bytes, and neither a backup nor the
    // saved record has appeared.
    EXPECT_EQ(FileBytes(game.globalMemoryFile), game.global);
    EXPECT_FALSE(Exists(car + "GEOMETRY.BIN.BAK"));
    EXPECT_FALSE(Exists(car + "CARSETUP_UNINSTALL"));
}

// Covers an install on top of one that was never restored. The existing backups hold the player's
// own files, so the plan has to keep them and copy the new files without a move; a new backup
// would save the earlier mod's files in their place.
TEST(CarsetupToolCheck, DryRunKeepsWhatAnInstallNotRestoredLeft)
{
    const std::string root = ToolScratch("dry-run-again");
    const std::string mod = root + "MOD" + kSep;
    const GameFixture game = MakeGame(root + "game" + kSep, "MURCIELAGO");
    const std::string car = game.carFolder;
    // An earlier install: its backups and its saved record, with leftovers of an interrupted
    // install and its work record beside them.
    const Bytes saved = WithSwitch(PatternBytes(84, 3), 0);
    // Together with this work record the .NEW and .OLD files count as leftovers to remove. In the
    // cases above, a TEXTURES.BIN.OLD in a game without such records is an error, as a file of the
    // player's.
    PutFile(car + "CARSETUP_INSTALLING", WorkRecordBytes());
    PutFile(car + "GEOMETRY.BIN.BAK", PatternBytes(10, 1));
    PutFile(car + "TEXTURES.BIN.BAK", PatternBytes(10, 2));
    // A whole record of 84 bytes; the 50 bytes in the cases above are refused under this name.
    PutFile(car + "CARSETUP_UNINSTALL", saved);
    PutFile(car + "CARSETUP_INSTALLED", InstallRecordBytes(true));
    PutFile(car + "GEOMETRY.BIN.NEW", PatternBytes(10, 4));
    PutFile(car + "TEXTURES.BIN.OLD", PatternBytes(10, 5));
    // A mod whose base block is the game's, and which writes the base block only: the car's own
    // extra blocks, which the saved record holds, come back beside it.
    MakePackage(mod, ModIni("MURCIELAGO"), WithSwitch(GameRecord(game), -1));
    // The leftovers go first and the work record after them, and each "keep" stands where a first
    // install would have a "move" or a "write".
    std::vector<std::string> expected = {
            game.folder + ": Install would, changing nothing now:",
            "  remove   " + car + "GEOMETRY.BIN.NEW (left by an interrupted command)",
            "  remove   " + car + "TEXTURES.BIN.OLD (left by an interrupted command)",
            "  remove   " + car + "CARSETUP_INSTALLING (left by an interrupted command)",
            "  keep     " + car + "CARSETUP_INSTALLED (the record of an install not yet restored)",
            "  keep     " + car + "GEOMETRY.BIN.BAK (the backup of an install not yet restored)",
            "  copy     " + mod + "GEOMETRY.BIN to " + car + "GEOMETRY.BIN",
            "  keep     " + car + "TEXTURES.BIN.BAK (the backup of an install not yet restored)",
            "  copy     " + mod + "TEXTURES.BIN to " + car + "TEXTURES.BIN",
            "  keep     " + car +
                    "CARSETUP_UNINSTALL (the car's record from before an install not yet "
                    "restored)"};
    // The new bytes come from the saved record, not from the mod: six bytes of each extra block,
    // at 64 and 70 there and at 296 and 310 in the game's record. The base block gets no line
    // because the mod's equals the game's.
    for (const auto& change : {ChangeLines(game, saved, "extraBlockA", 64, 296, 0, 6),
                               ChangeLines(game, saved, "extraBlockB", 70, 310, 0, 6)})
        expected.insert(expected.end(), change.begin(), change.end());
    expected.push_back("0 errors, 0 warnings");

    const ToolRun run = RunTool({"check", mod, game.folder});
    EXPECT_EQ(run.status, 0);
    const std::size_t plan = run.out.find(game.folder + ": Install would");
    ASSERT_NE(plan, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(plan), Lines(expected));
}

// An empty settings value means that the mod has no configuration, so the dry run must neither
// judge nor change the global memory file.
TEST(CarsetupToolCheck, DryRunOfAModWithoutConfigurationLeavesTheRecordAlone)
{
    const std::string root = ToolScratch("dry-run-plain");
    const std::string mod = root + "MOD" + kSep;
    const GameFixture game = MakeGame(root + "game" + kSep, "MURCIELAGO");
    // Never loaded without a configuration: a file without a marker passes.
    PutFile(game.globalMemoryFile, PatternBytes(100, 9));
    // ModRecord() is still passed to MakePackage, but the empty settings value is what decides
    // that no configuration is used.
    MakePackage(mod, ModIni("MURCIELAGO", ""), ModRecord());
    const ToolRun run = RunTool({"check", mod, game.folder});
    EXPECT_EQ(run.status, 0) << run.err;
    // The text runs on into the count of errors, which proves that nothing in the plan follows the
    // "leave" line.
    EXPECT_NE(run.out.find("  leave    " + game.globalMemoryFile +
                           " as it is: the mod has no configuration\n0 errors"),
              std::string::npos)
            << run.out;
    // With the car's record untouched there is nothing to save for Restore, so the plan must not
    // mention the uninstall backup.
    EXPECT_EQ(run.out.find("CARSETUP_UNINSTALL"), std::string::npos) << run.out;
}

#ifndef _WIN32
// The counterpart of the cases with a folder, a FIFO or a foreign file under such names: those
// stop Install, whereas a link whose target does not exist must give neither an error nor a
// warning.
TEST(CarsetupToolCheck, DryRunGoesOnOverDanglingLinksAsInstallDoes)
{
    // A link to nothing is no file: Install makes its own file there as at a free name (the
    // Windows tier runs the same against Install itself).
    const std::string root = ToolScratch("dry-run-dangling");
    // Built once before the loop, since nothing in the loop alters the package.
    const std::string mod = MakePackage(root + "MOD" + kSep, ModIni("MURCIELAGO"), ModRecord());
    // The work record's name and the staged or set-aside names of the files that Install handles,
    // tried one at a time so that a failure points to its name.
    for (const char* name : {"CARSETUP_INSTALLING", "GEOMETRY.BIN.NEW", "TEXTURES.BIN.OLD",
                             "CARSETUP_UNINSTALL.NEW", "CARSETUP_UNINSTALL.OLD"}) {
        SCOPED_TRACE(name);
        const std::string gameFolder = root + "game" + kSep;
        // Deletes the link itself and not what it points to, so the next name starts from a game
        // without links.
        std::filesystem::remove_all(gameFolder);
        const GameFixture game = MakeGame(gameFolder, "MURCIELAGO");
        // Nothing in this test creates "nowhere", so the link stays dangling.
        std::filesystem::create_symlink(root + "nowhere", game.carFolder + name);
        const ToolRun run = RunTool({"check", mod, gameFolder});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}
#endif

} // namespace
