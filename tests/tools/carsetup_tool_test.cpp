// The mod author's tool as its users run it: the built program, its exit status and what it
// writes, on the host and, built for Windows, under Wine.
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include "config/drovan_writer.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Status 2 stands for a command line the tool does not take; the tests below expect 1 where the
// command line is sound but a file or a car stops the tool. Help is asked for and ends with 0,
// with nothing on the error stream.
TEST(CarsetupTool, AnswersHelpAndRefusesCommandLinesItDoesNotTake)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* out; // begins so
        const char* err; // exactly
    };
    // The last number is 2^32 - 1, which fits 32 bits only without a sign; the switch is signed,
    // so the tool must refuse it and not wrap it to -1.
    const Case cases[] = {
            {{"--help"}, 0, "usage: carsetup-tool COMMAND [ARGUMENTS]", ""},
            {{"check", "--help"}, 0, "usage: carsetup-tool check MOD_FOLDER [GAME_FOLDER]", ""},
            {{"extract", "-h"},
             0,
             "usage: carsetup-tool extract GAME_FOLDER CAR OUT.record [--switch N]",
             ""},
            {{}, 2, "", "carsetup-tool: no command given\nTry 'carsetup-tool --help'.\n"},
            {{"install"},
             2,
             "",
             "carsetup-tool: unknown command install\nTry 'carsetup-tool --help'.\n"},
            {{"pack", "a"},
             2,
             "",
             "carsetup-tool: takes 2 arguments, not 1\nTry 'carsetup-tool pack --help'.\n"},
            {{"cars", "--all"},
             2,
             "",
             "carsetup-tool: unknown option --all\nTry 'carsetup-tool cars --help'.\n"},
            {{"extract", "g", "CAMARON", "o", "--switch"},
             2,
             "",
             "carsetup-tool: --switch needs a number\nTry 'carsetup-tool extract --help'.\n"},
            {{"extract", "g", "CAMARON", "o", "--switch=4294967295"},
             2,
             "",
             "carsetup-tool: --switch takes a whole number from -2147483648 to 2147483647, not "
             "\"4294967295\"\nTry 'carsetup-tool extract --help'.\n"},
            {{"check"},
             2,
             "",
             "carsetup-tool: takes a mod folder and, for a dry run of Install, a game folder\n"
             "Try 'carsetup-tool check --help'.\n"},
    };
    for (const Case& c : cases) {
        // The empty command line has no first argument to name the case by.
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments[0]);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // Compares only as many characters as the case gives, so the help may go on after its
        // usage line. An empty `out` matches whatever was printed; a shorter output than expected
        // counts as different.
        EXPECT_EQ(run.out.compare(0, std::string(c.out).size(), c.out), 0) << run.out;
        EXPECT_EQ(run.err, c.err);
    }
}

// The list is checked by its length and by four lines, among them the first and the last, which
// fix the order. Display names start in column 15, whatever the identifier's length: MURCIELAGO640
// has 13 characters and two spaces after it.
TEST(CarsetupTool, ListsTheNinetyThreeCarsWithTheirDisplayNames)
{
#ifdef _WIN32
    // Written to a file, the text keeps the system code page, 1252 in the test prefix.
    ASSERT_EQ(GetACP(), 1252u);
    const std::string e = "\xE9";
#else
    const std::string e = "\xC3\xA9"; // UTF-8
#endif
    const ToolRun run = RunTool({"cars"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines;
    // Splits at line feeds. Text after the last line feed would not be counted as a line, so the
    // list must end with one to reach 93.
    for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(run.out.substr(at, end - at));
    // An ASSERT, because the lines below index up to 92 and must not be reached with a shorter
    // list.
    ASSERT_EQ(lines.size(), 93u);
    EXPECT_EQ(lines[0], "CAMARON        2006 Chevrolet Camaro Concept");
    EXPECT_EQ(lines[9], "MURCIELAGO     2004 Lamborghini Murci" + e + "lago");
    EXPECT_EQ(lines[69], "MURCIELAGO640  2007 Lamborghini Murci" + e + "lago LP640");
    EXPECT_EQ(lines[92], "TRAF4DSEDA     Traffic car: Sedan a");
}

// Each record goes through both commands and must come back unchanged. The packed file is also
// compared with MakeDrovanFile's result, so that a fault which pack and unpack share, and which
// would cancel out in the round trip, still shows.
TEST(CarsetupTool, PackAndUnpackGiveBackEveryRecord)
{
    const std::string folder = ToolScratch("pack-unpack");
    // 43 records in all: three of one repeated value, one of them with the switch set to -1, and
    // 40 of random-looking bytes. Together they give the packing both very regular data and data
    // with nothing to shorten.
    std::vector<Bytes> records = {Bytes(84, 0), Bytes(84, 0xFF), WithSwitch(Bytes(84, 0x3F), -1)};
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
        records.push_back(RandomBytes(84, seed));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        PutFile(folder + "in.record", records[i]);
        const ToolRun pack = RunTool({"pack", folder + "in.record", folder + "car.drovan"});
        // ASSERT, as the steps after it read the file that pack writes. The names are the same in
        // every round, so from the second round on both commands write over files that are there.
        ASSERT_EQ(pack.status, 0) << pack.err;
        EXPECT_EQ(FileBytes(folder + "car.drovan"), MakeDrovanFile(records[i]));
        const ToolRun unpack = RunTool({"unpack", folder + "car.drovan", folder + "out.record"});
        ASSERT_EQ(unpack.status, 0) << unpack.err;
        EXPECT_EQ(unpack.err, "");
        EXPECT_EQ(FileBytes(folder + "out.record"), records[i]);
    }
}

// The switch given on the command line replaces the record's own; the rest of the record and the
// input file stay as they were.
TEST(CarsetupTool, PackSetsTheSwitchWhenAsked)
{
    const std::string folder = ToolScratch("pack-switch");
    // The record starts with 3, which is none of the values asked for, so a switch left alone
    // would show in each round.
    const Bytes record = WithSwitch(RandomBytes(84, 9), 3);
    PutFile(folder + "in.record", record);
    for (const std::int32_t extraSwitch : {-1, 0, 2147483647}) {
        SCOPED_TRACE(extraSwitch);
        // The number is an argument of its own here, ahead of the file names. For -1 the tool must
        // take a word that begins with a dash as the option's value and not as another option.
        const ToolRun run = RunTool({"pack", "--switch", std::to_string(extraSwitch),
                                     folder + "in.record", folder + "car.drovan"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FileBytes(folder + "car.drovan"),
                  MakeDrovanFile(WithSwitch(record, extraSwitch)));
    }
    // Checked after all three runs: pack must put the switch into its output only.
    EXPECT_EQ(FileBytes(folder + "in.record"), record);
}

// One byte too few, one too many and none at all. The size alone decides, and the message states
// the size found, with a hint for authors who pass a configuration file by mistake.
TEST(CarsetupTool, PackTakesOnlyARecordOfEightyFourBytes)
{
    const std::string folder = ToolScratch("pack-sizes");
    for (std::size_t size : {0u, 83u, 85u}) {
        SCOPED_TRACE(size);
        PutFile(folder + "odd.record", RandomBytes(size, 3));
        const ToolRun run = RunTool({"pack", folder + "odd.record", folder + "odd.drovan"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, folder +
                                   "odd.record: error: not a record: a record has exactly 84 "
                                   "bytes, this file " +
                                   std::to_string(size) +
                                   " (a configuration file's name ends in .drovan)\n");
        // A refusal must leave no output file behind, not even an empty one.
        EXPECT_FALSE(Exists(folder + "odd.drovan"));
    }
    // A file that is not there gets a message of its own, not the one about the size.
    const ToolRun missing = RunTool({"pack", folder + "none.record", folder + "odd.drovan"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, folder + "none.record: error: cannot read the file\n");
}

// Each case spoils one thing in a valid file. The tool puts the path and "error:" before the
// reader's words, so where those words name the path too, it appears twice.
TEST(CarsetupTool, UnpackReportsTheReadersFailuresInItsWords)
{
    const std::string folder = ToolScratch("unpack-faults");
    const std::string path = folder + "blue.drovan";
    const Bytes valid = MakeDrovanFile(ModRecord());
    struct Case {
        const char* what;
        bool exists;
        Bytes file;
        long long length;    // the file grown to this length, sparse; 0 to keep it
        const char* message; // "{path}" stands for the file's path
    };
    // The cases show the layout they rely on: the magic ends at byte 3, a little-endian version
    // number starts at byte 4, and the payload starts at byte 24. Writing {2} changes just the
    // lowest byte of the version, while four FF bytes must be read as an unsigned number,
    // 4294967295 and not -1. The last case is 2147483748 bytes long, just past what a signed
    // 32-bit size can hold.
    const Case cases[] = {
            {"no file", false, {}, 0, "Failed to open file: {path}"},
            {"10 bytes", true, Slice(valid, 0, 10), 0, "Failed to load data from file: {path}"},
            {"another magic", true, Overwritten(valid, 3, {'X'}), 0,
             "blue.drovan:\n    Invalid file type."},
            {"version 2", true, Overwritten(valid, 4, {2}), 0,
             "blue.drovan:\n    Unsupported version: 2"},
            {"version FF FF FF FF", true, Overwritten(valid, 4, {0xFF, 0xFF, 0xFF, 0xFF}), 0,
             "blue.drovan:\n    Unsupported version: 4294967295"},
            {"no payload", true, Slice(valid, 0, 24), 0,
             "Failed to process configuration data. Configuration file corrupted."},
            {"past 32 bits", true, valid, 2147483648LL + 100, "File is too large: {path}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed first: a file of an earlier case must not stand in for the
        // missing one, and an old output must not be taken for one that this run wrote.
        std::filesystem::remove(path);
        std::filesystem::remove(folder + "out.record");
        if (c.exists)
            PutFile(path, c.file);
        // Grown only after the valid bytes are written, so the file starts as a proper
        // configuration and its length is the one thing wrong with it.
        if (c.length > 0)
            std::filesystem::resize_file(path, static_cast<std::uintmax_t>(c.length));
        const ToolRun run = RunTool({"unpack", path, folder + "out.record"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, path + ": error: " + Filled(c.message, {{"{path}", path}}) + "\n");
        EXPECT_FALSE(Exists(folder + "out.record"));
    }
    // The last case leaves a file more than 2 GiB long, which should not stay in the scratch
    // folder.
    std::filesystem::remove(path);
}

// A stream that ends early is a warning and not an error: status 0, and the output is still a full
// record.
TEST(CarsetupTool, UnpackWarnsOfAStreamShorterThanARecord)
{
    const std::string folder = ToolScratch("unpack-short");
    PutFile(folder + "short.drovan", MakeDrovanFile(PatternBytes(40, 3)));
    const ToolRun run = RunTool({"unpack", folder + "short.drovan", folder + "out.record"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              folder + "short.drovan: warning: its stream yields 40 of the record's 84 "
                       "bytes; setup.exe keeps bytes 40..83 zero and would install them so\n");
    // 40 bytes from the stream and 44 zeros make up the 84.
    EXPECT_EQ(FileBytes(folder + "out.record"), Join({PatternBytes(40, 3), Bytes(44, 0)}));
}

// Without an option the extracted record has switch 0. Both spellings of the option are tried, the
// number as a separate word and after an equals sign.
TEST(CarsetupTool, ExtractsTheRecordAsInstallFindsIt)
{
    const std::string folder = ToolScratch("extract");
    const GameFixture game = MakeGame(folder + "game" + kSep, "MURCIELAGO");
    const Bytes record = GameRecord(game);
    struct Case {
        std::vector<std::string> option;
        std::int32_t extraSwitch;
    };
    const Case cases[] = {{{}, 0}, {{"--switch", "-1"}, -1}, {{"--switch=7"}, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraSwitch);
        std::vector<std::string> arguments = {"extract", game.folder, "MURCIELAGO",
                                              folder + "car.record"};
        // Behind the command and ahead of the file names, so the tool must find its three plain
        // arguments after an option.
        arguments.insert(arguments.begin() + 1, c.option.begin(), c.option.end());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(FileBytes(folder + "car.record"), WithSwitch(record, c.extraSwitch));
    }
    // The game folder without its final separator, and GLOBAL spelt as Windows would take it.
    std::filesystem::rename(game.folder + "GLOBAL", game.folder + "Global");
    // Both changes are tried in one run, which must give the same record as before.
    const ToolRun run = RunTool({"extract", game.folder.substr(0, game.folder.size() - 1),
                                 "MURCIELAGO", folder + "again.record"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileBytes(folder + "again.record"), record);
}

// Each name serves as the game folder, as part of the mod folder's name and as the output's name,
// so it passes through check and extract both for reading and for writing.
TEST(CarsetupTool, TakesFoldersNamedInAnyScriptAsNamed)
{
    // Through the code page such names came as "?", or, full-width, as the folder "Game" beside
    // them, which holds no game.
    const std::string root = ToolScratch("scripts");
    // The empty folder is a decoy: a tool that turned the full-width name into its best fit would
    // end up here and find no game.
    MakeFolders(root + "Game");
    for (const auto& name : NamesInScripts()) {
        SCOPED_TRACE(name.first);
        const std::string folder = root + name.second + kSep;
        const GameFixture game = MakeGame(folder, "MURCIELAGO");
        const std::string mod =
                MakePackage(root + "MOD " + name.second + kSep, ModIni("MURCIELAGO"), ModRecord());
        const ToolRun checked = RunTool({"check", mod, folder});
        EXPECT_EQ(checked.status, 0) << checked.err;
        // A dry run of Install with nothing to warn of: a folder that was not found under its name
        // would be reported here.
        EXPECT_EQ(checked.err, "");
        // The folder's name without its separator, with an ending: the output lies beside the game
        // folder, since extract refuses to write inside it.
        const std::string output = folder.substr(0, folder.size() - 1) + ".record";
        const ToolRun extracted = RunTool({"extract", folder, "MURCIELAGO", output});
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        EXPECT_EQ(FileBytes(output), GameRecord(game));
    }
}

TEST(CarsetupTool, ExtractTakesPathsLongerThanMaxPath)
{
    // A game folder of 225 characters: the outputs' paths pass 259, one beside the game folder
    // and one in it, which is told as in it however long its path.
    std::string gameFolder = ToolScratch("extract-long");
    // Adds folders of at most 50 characters, so that no single name gets near a file system's
    // limit, and shortens the last to land on 225. From 100 the length goes to 151, 202 and 225,
    // the last step being 22 letters and the separator.
    while (gameFolder.size() < 225)
        gameFolder += std::string(std::min<std::size_t>(50, 224 - gameFolder.size()), 'e') + kSep;
    const GameFixture game = MakeGame(gameFolder, "MURCIELAGO");
    // 224 + 40 = 264 characters. The path begins with the game folder's own text but goes on with
    // letters where the separator would be, so a tool that compared only the beginnings would take
    // it for a path in the game folder.
    const std::string beside = gameFolder.substr(0, gameFolder.size() - 1) + std::string(40, 'r');
    const std::string inside = game.carFolder + "MURCIELAGO-extracted.record";
    // 259 characters is the most that MAX_PATH leaves once its 260 include the closing null.
    // Should a fixture's names get shorter, the test stops here and does not pass without trying
    // long paths.
    ASSERT_GT(beside.size(), 259u);
    ASSERT_GT(inside.size(), 259u);

    const ToolRun written = RunTool({"extract", gameFolder, "MURCIELAGO", beside});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(FileBytes(beside), GameRecord(game));
    // The refusal must be the one about the game folder, not a failure to open a long path, and
    // nothing may be written there.
    const ToolRun refused = RunTool({"extract", gameFolder, "MURCIELAGO", inside});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, inside + ": error: it lies in the game folder " + gameFolder +
                                   "; the tool changes nothing in a game folder\n");
    EXPECT_FALSE(Exists(inside));
}

// What an author with a hex editor goes by: each block's place in the game's file, which the
// record's position does not give (the base block starts 16 bytes past it).
TEST(CarsetupTool, ExtractStatesWhereEachBlockLiesInTheGameFile)
{
    const std::string folder = ToolScratch("extract-places");
    const GameFixture game = MakeGame(folder + "game" + kSep, "MURCIELAGO");
    const std::string out = folder + "car.record";
    const ToolRun run = RunTool({"extract", game.folder, "MURCIELAGO", out});
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the first line is compared here; the lines for the blocks are read one by one below.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
              out + ": the record of MURCIELAGO in " + game.globalMemoryFile +
                      ", extraSwitch 0 (Install writes all three blocks)\n");

    // Each stated place, in decimal and in hex, holds the bytes that the record file holds for
    // the block.
    const std::regex place("    (\\w+) +bytes (\\d+)\\.\\.(\\d+) +at (\\d+)\\.\\.(\\d+) "
                           "\\((0x[0-9a-f]+)\\.\\.(0x[0-9a-f]+)\\) in GLOBALMEMORYFILE\\.BIN");
    // The bytes come from the file that extract wrote, so the stated places are checked against
    // the real output and not against the fixture's idea of the record.
    const Bytes record = FileBytes(out);
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> blocks;
    while (std::getline(lines, line)) {
        // Groups: 1 is the block's name, 2 and 3 its range in the record, 4 and 5 its range in the
        // game's file, 6 and 7 the same in hex. Lines of any other form are passed over.
        std::smatch m;
        if (!std::regex_match(line, m, place))
            continue;
        blocks.push_back(m[1]);
        const std::size_t first = std::stoul(m[2]);
        // Ranges include both ends, so 64..69 is 6 bytes.
        const std::size_t length = std::stoul(m[3]) - first + 1;
        // Slice throws for a place past the end of the game's file, which fails the test as well.
        EXPECT_EQ(Slice(game.global, std::stoul(m[4]), length), Slice(record, first, length))
                << line;
        EXPECT_EQ(std::stoul(m[5]) - std::stoul(m[4]) + 1, length) << line;
        // In base 16, stoul accepts the 0x prefix that the pattern captures.
        EXPECT_EQ(std::stoul(m[6], nullptr, 16), std::stoul(m[4])) << line;
        EXPECT_EQ(std::stoul(m[7], nullptr, 16), std::stoul(m[5])) << line;
    }
    // Without this check, a change in the wording could leave no line matching the pattern, and
    // the loop would pass without having compared anything.
    EXPECT_EQ(blocks, (std::vector<std::string>{"baseBlock", "extraBlockA", "extraBlockB"}));
}

// While an install is pending, the plain command gives the record the game holds now, with a
// warning, and --original gives the car's own without one. Once the .BAK files are gone,
// --original is refused.
TEST(CarsetupTool, ExtractTellsOfAnInstallNotYetRestoredAndReadsTheOriginalWhenAsked)
{
    const std::string folder = ToolScratch("extract-pending");
    const GameFixture game = MakeGame(folder + "game" + kSep, "MURCIELAGO");
    const Bytes original = GameRecord(game);
    const std::string uninstall = game.carFolder + "CARSETUP_UNINSTALL";
    const std::string out = folder + "car.record";
    const std::string pending = game.globalMemoryFile +
                                ": warning: an install of a mod is not yet restored in " +
                                game.carFolder +
                                " (its .BAK files are there): the game holds the mod's record, and "
                                "the car's own is kept in " +
                                uninstall + "; extract --original reads it from there\n";
    struct Case {
        const char* what;
        bool extraBlocks; // written by the install, and held by its backup
    };
    for (const Case& c : {Case{"all three blocks", true}, Case{"the base block alone", false}}) {
        SCOPED_TRACE(c.what);
        // The folder as an install leaves it: the mod's record in the game, the car's own
        // files and record in the backups.
        const Bytes installed =
                WithRecord(game.global, game.recordPosition, RecordOf(ModRecord()), c.extraBlocks);
        PutFile(game.globalMemoryFile, installed);
        PutFile(game.carFolder + "GEOMETRY.BIN.BAK", OriginalGeometry());
        PutFile(game.carFolder + "TEXTURES.BIN.BAK", OriginalTextures());
        // The last argument is the backup's switch: 0 where the install wrote all three blocks, -1
        // where it wrote the base block alone.
        PutFile(uninstall, UninstallBackupBytes(game.global, game.recordPosition, c.extraBlocks,
                                                c.extraBlocks ? 0 : -1));

        const ToolRun current = RunTool({"extract", game.folder, "MURCIELAGO", out});
        EXPECT_EQ(current.status, 0);
        EXPECT_EQ(current.err, pending);
        // All three blocks with switch 0 in both cases, because a plain extract reads what is in
        // the game's file, whichever blocks the install wrote. The backup's builder serves here to
        // form the expected record from the installed bytes.
        EXPECT_EQ(FileBytes(out), UninstallBackupBytes(installed, game.recordPosition, true, 0));
        const ToolRun own = RunTool({"extract", game.folder, "MURCIELAGO", out, "--original"});
        EXPECT_EQ(own.status, 0) << own.err;
        EXPECT_EQ(own.err, "");
        // The full record also in the second case, where the backup holds the base block alone:
        // the install left the extra blocks in the game's file as they were.
        EXPECT_EQ(FileBytes(out), original);
    }
    // Restored: nothing to read the original from.
    std::filesystem::remove(game.carFolder + "GEOMETRY.BIN.BAK");
    // CARSETUP_UNINSTALL is still there on purpose. The .BAK files are what marks an install as
    // pending, so its presence alone must not make --original read it.
    std::filesystem::remove(game.carFolder + "TEXTURES.BIN.BAK");
    // The option stands before the file names here and after them above; both places must work.
    const ToolRun none = RunTool({"extract", "--original", game.folder, "MURCIELAGO", out});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, game.carFolder +
                                ": error: --original reads the car's own record from the "
                                "uninstall backup of an install not yet restored, and no install "
                                "is pending here (no .BAK file): the game's record is the car's "
                                "own; extract it without --original\n");
}

// The first four cases damage the game's file, the last two leave it whole and name a car the tool
// does not take. The error begins with the global memory file's path in each of them, also where
// the car's name is at fault.
TEST(CarsetupTool, ExtractReportsWhatStopsItInInstallsWords)
{
    const std::string folder = ToolScratch("extract-faults");
    struct Case {
        const char* what;
        const char* car;
        std::function<void(const GameFixture&)> spoil;
        const char* message; // "{file}" stands for the global memory file
    };
    // The pattern of 9000 bytes cannot hold the marker, as its neighbouring bytes differ by 7 or
    // 8. An identifier wrong only in its case gets the right spelling as a hint, an unknown one
    // the command that lists the cars.
    const Case cases[] = {
            {"no global memory file", "MURCIELAGO",
             [](const GameFixture& g) { std::filesystem::remove(g.globalMemoryFile); },
             "Failed to open file: {file}"},
            {"an empty file", "MURCIELAGO",
             [](const GameFixture& g) { PutFile(g.globalMemoryFile, {}); },
             "Failed to load data from: {file}"},
            {"no marker", "MURCIELAGO",
             [](const GameFixture& g) { PutFile(g.globalMemoryFile, PatternBytes(9000, 9)); },
             "Unsupported GlobalMemoryFile.bin file!\n    Report this to author."},
            {"a record past the end", "MURCIELAGO",
             [](const GameFixture& g) {
                 // Cut 315 bytes after the record's position: the position itself still lies in
                 // the file, but the record does not fit. The tool must check the end of what it
                 // reads and not just the start.
                 PutFile(g.globalMemoryFile, Slice(g.global, 0, g.recordPosition + 315));
             },
             "Record of car MURCIELAGO lies beyond the end of file: {file}"},
            {"an identifier in another case", "murcielago", [](const GameFixture&) {},
             "Car murcielago is not supported by this installer.\n"
             "    identifiers are matched in their case: write MURCIELAGO"},
            {"an unknown car", "ZONDA2", [](const GameFixture&) {},
             "Car ZONDA2 is not supported by this installer.\n"
             "    'carsetup-tool cars' lists the game's cars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The game is made anew for each case, since `spoil` damages it.
        const GameFixture game = MakeGame(ToolScratch("extract-faults-game"), "MURCIELAGO");
        c.spoil(game);
        // An output left by an earlier run would make the check at the end of the loop fail for
        // the wrong reason.
        std::filesystem::remove(folder + "car.record");
        const ToolRun run = RunTool({"extract", game.folder, c.car, folder + "car.record"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, game.globalMemoryFile + ": error: " +
                                   Filled(c.message, {{"{file}", game.globalMemoryFile}}) + "\n");
        EXPECT_FALSE(Exists(folder + "car.record"));
    }
}

// The same record is shown once from a plain file and once from a configuration, and only the
// heading may differ.
TEST(CarsetupTool, ShowsARecordOrAConfigurationFieldByField)
{
    const std::string folder = ToolScratch("show");
    Bytes record(84);
    // Each byte holds its own offset, so a byte printed in the wrong place shows at once:
    // extraBlockA starts at 64 and its first byte reads 40 in hex.
    for (std::size_t i = 0; i < 84; ++i)
        record[i] = static_cast<std::uint8_t>(i);
    // Takes the place of bytes 76..79, which would read 4c to 4f; the unused bytes behind them
    // keep 50 to 53.
    record = WithSwitch(record, -1);
    PutFile(folder + "car.record", record);
    PutFile(folder + "car.drovan", MakeDrovanFile(record));
    const std::string fields = Lines({
            "baseBlock    bytes 0..63",
            "        0  00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f",
            "       16  10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f",
            "       32  20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f",
            "       48  30 31 32 33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f",
            "extraBlockA  bytes 64..69  40 41 42 43 44 45",
            "extraBlockB  bytes 70..75  46 47 48 49 4a 4b",
            "extraSwitch  bytes 76..79  -1 (ff ff ff ff): Install writes baseBlock only; the extra "
            "blocks stay as the game has them",
            "unused       bytes 80..83  50 51 52 53",
    });
    const ToolRun plain = RunTool({"show", folder + "car.record"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, folder + "car.record: a record of 84 bytes\n" + fields);
    const ToolRun packed = RunTool({"show", folder + "car.drovan"});
    EXPECT_EQ(packed.status, 0);
    EXPECT_EQ(packed.out,
              folder + "car.drovan: a configuration file whose stream yields 84 bytes\n" + fields);
}

// A record is compared with a configuration file, so the two kinds can be mixed. Differences are a
// result and not a failure: the status is 0.
TEST(CarsetupTool, DiffNamesTheFieldsThatDifferWithBothValues)
{
    const std::string folder = ToolScratch("diff");
    const Bytes a = WithSwitch(Bytes(84, 0x11), 0);
    Bytes b = a;
    // Bytes 5 and 6 are neighbours and share one line of the output, while byte 20 of the same
    // block gets its own. Bytes 69 and 83 are the last of their fields, where a range that ends
    // one too early would miss them.
    b[5] = 0x22;
    b[6] = 0x23;
    b[20] = 0x00;
    b[69] = 0x44;
    b = WithSwitch(b, -1);
    b[83] = 0x01;
    PutFile(folder + "a.record", a);
    PutFile(folder + "b.drovan", MakeDrovanFile(b));
    const ToolRun run = RunTool({"diff", folder + "a.record", folder + "b.drovan"});
    EXPECT_EQ(run.status, 0);
    // The switch is compared as a number, 0 against -1, and not as four bytes. extraBlockB is
    // equal in both and has no line.
    EXPECT_EQ(run.out,
              Lines({"field        bytes         " + folder + "a.record | " + folder + "b.drovan",
                     "baseBlock    bytes 5..6    11 11 | 22 23",
                     "baseBlock    byte 20       11 | 00", "extraBlockA  byte 69       11 | 44",
                     "extraSwitch  bytes 76..79  0 | -1", "unused       byte 83       11 | 01"}));
    // Equal records give one sentence and no table heading.
    const ToolRun same = RunTool({"diff", folder + "a.record", folder + "a.record"});
    EXPECT_EQ(same.out, folder + "a.record and " + folder + "a.record hold the same record\n");
}

} // namespace
