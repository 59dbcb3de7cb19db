// The tool beside the real Install: a record extracted and packed by the tool is what
// setup.exe's reader and Install write back, and the dry run lists exactly what Install then
// changes. Install runs in-process over real files, with its folder dialog answered.
#include "installer/install.h"
#include "installer/restore.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "config/drovan_writer.h"
#include "readers/config_file.h"
#include "tests/installer/command_test.h"
#include "tests/support/scratch.h"
#include "tests/tools/tool_runner.h"

namespace {

// One step of the dry run's list, with the rows of bytes printed under it.
struct Row {
    std::string label; // "old", "new", or empty for the bytes of a file
    // Counted from the start of the file that the step names: the global memory file for a change,
    // the saved record for a write.
    std::size_t offset = 0;
    Bytes bytes;
};
// The verb is the first word of the line and words holds the rest, explanation included. Applied
// picks paths by position: in "move A to B" words[0] is A, words[1] is "to" and words[2] is B.
struct Step {
    std::string verb;
    std::vector<std::string> words;
    std::vector<Row> rows;
};

// Reads "old 1019 0a ff" as label "old", offset 1019 and two bytes; a row of a written file has no
// label and starts with its offset. The offset is decimal and the bytes are hexadecimal.
Row ParseRow(const std::vector<std::string>& words)
{
    Row row;
    std::size_t at = 0;
    if (words[0] == "old" || words[0] == "new")
        row.label = words[at++];
    row.offset = std::stoul(words[at++]);
    for (; at < words.size(); ++at)
        row.bytes.push_back(static_cast<std::uint8_t>(std::stoul(words[at], nullptr, 16)));
    return row;
}

// The steps that follow "<game>: Install would" up to the count of errors and warnings.
std::vector<Step> PlanOf(const std::string& out, const std::string& gameFolder)
{
    std::vector<Step> steps;
    const std::size_t start = out.find(gameFolder + ": Install would, changing nothing now:\n");
    EXPECT_NE(start, std::string::npos) << out;
    // A fatal assertion works only in a function that returns void, so the failure is noted above
    // and an empty plan goes back.
    if (start == std::string::npos)
        return steps;
    // Starts after the line break that ends the heading, so the first line read is the first step.
    std::istringstream lines(out.substr(out.find('\n', start) + 1));
    // Steps and rows are indented by at least two spaces. The count of errors and warnings is not,
    // and ends the loop.
    for (std::string line; std::getline(lines, line) && line.compare(0, 2, "  ") == 0;) {
        const std::vector<std::string> words = Words(line);
        // Six spaces mark a row of bytes, two a step. A row belongs to the step read last, so one
        // with no step before it is a failure.
        if (line.compare(0, 6, "      ") == 0) {
            EXPECT_FALSE(steps.empty()) << line;
            if (!steps.empty())
                steps.back().rows.push_back(ParseRow(words));
        } else {
            steps.push_back(
                    {words[0], std::vector<std::string>(words.begin() + 1, words.end()), {}});
        }
    }
    return steps;
}

// The game folder's files as the list says Install leaves them. A changed byte must hold the
// old value that the list gives.
FolderFiles Applied(const std::vector<Step>& steps, FolderFiles files,
                    const std::string& gameFolder)
{
    // files is keyed by the path below the game folder while the list gives full paths. A path
    // outside the game folder fails here: Install may change nothing there.
    const auto relative = [&](const std::string& path) {
        EXPECT_EQ(path.compare(0, gameFolder.size(), gameFolder), 0) << path;
        return path.substr(gameFolder.size());
    };
    // The order is part of what is tested: GEOMETRY.BIN has to be moved to its backup before the
    // copy writes that name, or the backup would receive the mod's file.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.verb + " " + step.words[0]);
        if (step.verb == "remove") {
            EXPECT_EQ(files.erase(relative(step.words[0])), 1u);
        } else if (step.verb == "move" || step.verb == "restore") {
            // at throws if the list names a file that is not there at this point, whereas the
            // target may be new or replaced.
            const std::string from = relative(step.words[0]);
            files[relative(step.words[2])] = files.at(from);
            files.erase(from);
        } else if (step.verb == "copy") {
            // The source is in the package and not among files, so it is read from disk.
            files[relative(step.words[2])] = ReadFileBytes(step.words[0]);
        } else if (step.verb == "write") {
            Bytes& written = files[relative(step.words[0])];
            written.clear();
            for (const Row& row : step.rows) {
                // Rows must join without gap or overlap: the offsets run 0, 16, 32 as the bytes
                // add up.
                EXPECT_EQ(row.offset, written.size());
                written.insert(written.end(), row.bytes.begin(), row.bytes.end());
            }
        } else if (step.verb == "change") {
            Bytes& changed = files.at(relative(step.words[0]));
            // The old row precedes the new one in the list, so the old value is compared before it
            // is overwritten.
            for (const Row& row : step.rows)
                for (std::size_t i = 0; i < row.bytes.size() && row.offset + i < changed.size();
                     ++i) {
                    if (row.label == "old")
                        EXPECT_EQ(changed[row.offset + i], row.bytes[i]) << row.offset + i;
                    else
                        changed[row.offset + i] = row.bytes[i];
                }
        } else {
            // These two verbs change nothing. A verb unknown here fails, so a new kind of step in
            // the tool has to be added to this function.
            EXPECT_TRUE(step.verb == "keep" || step.verb == "leave") << step.verb;
        }
    }
    return files;
}

std::string FirstLineOf(const std::string& text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

// The first line of the first error that check printed, without the file it names.
std::string FirstErrorLine(const std::string& err)
{
    const std::string marker = ": error: ";
    const std::size_t at = err.find(marker);
    return at == std::string::npos ? std::string() : FirstLineOf(err.substr(at + marker.size()));
}

class ToolAndInstall : public CommandTest {
public:
    // The mod's configuration file, decoded by setup.exe's own reader as at start-up.
    void UseConfiguration(const Bytes& file)
    {
        WriteFileBytes(package->folder + "shadow.drovan", file);
        modState.info.settings = "shadow";
        modState.hasConfig = true;
        modState.carConfig = CarConfigRecord{};
        ASSERT_TRUE(ReadCarConfigFile(package->folder, "shadow", modState.carConfig));
    }
    void UseNoConfiguration()
    {
        package.reset();
        package = std::make_unique<ModPackageFixture>(ModIniText("CAMARON", "Shadow GT", "Jo", ""));
        modState.modFolder = package->folder;
        modState.info.settings = "";
        modState.hasConfig = false;
    }

    // The folder is chosen first because Install asks for it. The assertion leaves this function
    // alone; a caller goes on after a failure.
    void InstallNow()
    {
        ChooseGameFolder();
        ASSERT_TRUE(InstallMod());
    }

    // The game folders of the dry run's cases.
    void FirstInstall() { UseConfiguration(MakeDrovanFile(RandomBytes(84, 3))); }
    void BaseBlockOnly() { UseConfiguration(MakeDrovanFile(WithSwitch(RandomBytes(84, 4), -1))); }
    void SecondInstall()
    {
        UseConfiguration(MakeDrovanFile(WithSwitch(RandomBytes(84, 5), -1)));
        InstallNow();
        UseConfiguration(MakeDrovanFile(WithSwitch(RandomBytes(84, 6), 0)));
    }
    void BaseBlockOnlyOverAnInstall()
    {
        UseConfiguration(MakeDrovanFile(WithSwitch(RandomBytes(84, 9), 0)));
        InstallNow();
        UseConfiguration(MakeDrovanFile(WithSwitch(RandomBytes(84, 10), -1)));
    }
    void NoConfigurationOverAnInstall()
    {
        UseConfiguration(MakeDrovanFile(RandomBytes(84, 11)));
        InstallNow();
        UseNoConfiguration();
    }
    void Leftovers()
    {
        UseConfiguration(MakeDrovanFile(RandomBytes(84, 7)));
        InstallNow();
        WriteFileBytes(game.carFolder + "CARSETUP_INSTALLING", WorkRecordBytes());
        WriteFileBytes(Path(kGeometry) + ".NEW", PatternBytes(10, 1));
        WriteFileBytes(Path(kTextures) + ".OLD", PatternBytes(10, 2));
        ASSERT_TRUE(MoveFileA(Path(kUninstallBackup).c_str(),
                              (Path(kUninstallBackup) + ".OLD").c_str()));
        UseConfiguration(MakeDrovanFile(WithSwitch(RandomBytes(84, 8), 5)));
    }
    // A restore leaves the uninstall backup: an install of the same mod keeps it.
    void AfterARestore()
    {
        UseConfiguration(MakeDrovanFile(RandomBytes(84, 11)));
        InstallNow();
        ASSERT_TRUE(RestoreOriginal());
    }
    void RecordAlreadyThere()
    {
        UseConfiguration(
                MakeDrovanFile(UninstallBackupBytes(original[kGlobalMemory], Position(), true, 0)));
    }

    // Installs after a dry run and expects the folder that the dry run described.
    void ExpectDryRunToBeInstall()
    {
        const FolderFiles before = GameFolderFiles();
        const ToolRun run = RunTool({"check", package->folder, game.folder});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Step> plan = PlanOf(run.out, game.folder);
        EXPECT_EQ(GameFolderFiles(), before) << "the dry run changed the game folder";
        ChooseGameFolder();
        ASSERT_TRUE(InstallMod());
        EXPECT_EQ(GameFolderFiles(), Applied(plan, before, game.folder)) << run.out;
    }
};

// Takes a record from one game folder, packs it with the tool, installs it in another and extracts
// it again, to show that no byte is lost between the two programs.
TEST_F(ToolAndInstall, AnExtractedRecordPackedIsWhatInstallWritesBack)
{
    // 9 is there to show that it is not 0 alone that selects the extra blocks.
    for (const std::int32_t extraSwitch : {0, -1, 9}) {
        SCOPED_TRACE(extraSwitch);
        // GoogleTest calls SetUp once before the test body; the further rounds need an unmodified
        // game of their own.
        SetUp();
        // Another game folder whose record of the car differs from the target game's.
        const std::string source = MakeScratchFolder("source");
        MakeFolder(source + "GLOBAL\\");
        MakeFolder(source + "CARS\\CAMARON\\");
        // Built on the same global memory bytes, so the record lies at the same Position() and
        // differs in its content.
        WriteFileBytes(source + kGlobalMemory,
                       WithRecord(GameGlobalMemory(), Position(), PatternRecord(77, 0), true));
        const std::string folder = MakeScratchFolder("records");
        const std::string record = folder + "car.record";
        ASSERT_EQ(RunTool({"extract", source, "CAMARON", record, "--switch",
                           std::to_string(extraSwitch)})
                          .status,
                  0);
        ASSERT_EQ(RunTool({"pack", record, folder + "car.drovan"}).status, 0);
        const Bytes extracted = ReadFileBytes(record);
        UseConfiguration(ReadFileBytes(folder + "car.drovan"));

        ChooseGameFolder();
        ASSERT_TRUE(InstallMod());
        // The blocks that the switch selects hold the extracted bytes; nothing else changed.
        const bool extraBlocks = extraSwitch != -1;
        // The expected file is made from the bytes before the install, so a change outside the
        // record's blocks fails too.
        const Bytes& global = original[kGlobalMemory];
        const std::size_t at = Position();
        EXPECT_EQ(ReadFileBytes(Path(kGlobalMemory)),
                  WithRecord(global, at, RecordOf(extracted), extraBlocks));

        // Extracted from the game now, the record is the one installed: with the switch -1,
        // the game's own extra blocks beside the extracted base block.
        ASSERT_EQ(RunTool({"extract", game.folder, "CAMARON", folder + "back.record", "--switch",
                           std::to_string(extraSwitch)})
                          .status,
                  0);
        // The 84 bytes put together again: 64 of the base block, 6 each of the two extra blocks
        // from the game at 296 and 310, and the last 8 from the extracted record.
        const Bytes installed =
                extraBlocks ? extracted
                            : Join({Slice(extracted, 0, 64), Slice(global, at + 296, 6),
                                    Slice(global, at + 310, 6), Slice(extracted, 76, 8)});
        EXPECT_EQ(ReadFileBytes(folder + "back.record"), installed);
    }
}

// The option --original, used while a mod is installed, must give the record that Restore then
// brings back.
TEST_F(ToolAndInstall, TheOriginalExtractedIsWhatRestoreOriginalPutsBack)
{
    struct Case {
        const char* what;
        void (ToolAndInstall::*prepare)();
    };
    const Case cases[] = {
            {"a first install", &ToolAndInstall::FirstInstall},
            {"an install of the base block alone", &ToolAndInstall::BaseBlockOnly},
            {"a second install over one not restored", &ToolAndInstall::SecondInstall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        (this->*c.prepare)();
        // For the second install this is the later of two, and the record wanted is still the one
        // from before the first.
        InstallNow();
        const std::string folder = MakeScratchFolder("original");
        const ToolRun run =
                RunTool({"extract", game.folder, "CAMARON", folder + "own.record", "--original"});
        ASSERT_EQ(run.status, 0) << run.err;
        // Comes after the extraction above, which needs the install still in place; the extraction
        // below then reads the game as restored.
        ASSERT_TRUE(RestoreOriginal());
        ASSERT_EQ(RunTool({"extract", game.folder, "CAMARON", folder + "restored.record"}).status,
                  0);
        EXPECT_EQ(ReadFileBytes(folder + "own.record"), ReadFileBytes(folder + "restored.record"));
        // Compared with the game's first bytes as well, since two equal but wrong records would
        // pass the comparison above.
        EXPECT_EQ(ReadFileBytes(folder + "own.record"),
                  UninstallBackupBytes(original[kGlobalMemory], Position(), true, 0));
    }
}

TEST_F(ToolAndInstall, TheDryRunListsWhatInstallChangesByteForByte)
{
    struct Case {
        const char* what;
        void (ToolAndInstall::*prepare)();
    };
    const Case cases[] = {
            {"a first install", &ToolAndInstall::FirstInstall},
            {"a first install of a mod that writes the base block only",
             &ToolAndInstall::BaseBlockOnly},
            {"a second install over one not restored", &ToolAndInstall::SecondInstall},
            {"a mod without configuration", &ToolAndInstall::UseNoConfiguration},
            {"a mod that writes the base block only over one not restored",
             &ToolAndInstall::BaseBlockOnlyOverAnInstall},
            {"a mod without configuration over one not restored",
             &ToolAndInstall::NoConfigurationOverAnInstall},
            {"leftovers of an interrupted command", &ToolAndInstall::Leftovers},
            {"a record that the game already holds", &ToolAndInstall::RecordAlreadyThere},
            {"an install after a finished restore", &ToolAndInstall::AfterARestore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        (this->*c.prepare)();
        driver.Clear();
        ExpectDryRunToBeInstall();
    }
}

TEST_F(ToolAndInstall, CheckExitsAsInstallEndsAndNamesWhatStopsIt)
{
    using Spoil = std::function<void(const std::string& carFolder)>;
    const auto fifo = [](const char* name) -> Spoil {
        return [name](const std::string& car) { ASSERT_TRUE(MakeFifo(car + name)) << name; };
    };
    const auto dangling = [](const char* name) -> Spoil {
        return [name](const std::string& car) {
            const std::string gone = MakeScratchFolder("nowhere") + "gone";
            WriteFileText(gone, "gone");
            ASSERT_TRUE(MakeSymbolicLink(gone, car + name)) << name;
            ASSERT_TRUE(DeleteFileA(gone.c_str()));
        };
    };
    struct Case {
        const char* what;
        Spoil spoil;
    };
    const Case cases[] = {
            {"a car folder that takes no new file",
             [](const std::string& car) { ASSERT_TRUE(SetFolderWritable(car, false)); }},
            {"a FIFO under the work record's name", fifo("CARSETUP_INSTALLING")},
            {"a FIFO where the uninstall backup is staged", fifo("CARSETUP_UNINSTALL.NEW")},
            {"a dangling link under the work record's name", dangling("CARSETUP_INSTALLING")},
            {"a dangling link where a file is set aside", dangling("GEOMETRY.BIN.OLD")},
            // Not here: a dangling link where a copy or the uninstall backup is staged. Install
            // makes those files new and stops there; under Wine the tool's Windows calls cannot
            // see a dangling Unix link, which on Windows is a reparse point that they see.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        FirstInstall();
        const std::string carFolder = Path("CARS\\CAMARON\\");
        c.spoil(carFolder);
        const ToolRun run = RunTool({"check", package->folder, game.folder});
        driver.Clear();
        ChooseGameFolder();
        const bool installed = InstallMod();
        EXPECT_TRUE(SetFolderWritable(carFolder, true));
        EXPECT_TRUE(RemoveWithUnixTools(carFolder));
        EXPECT_EQ(run.status, installed ? 0 : 1) << run.err;
        const std::vector<std::string> boxes = driver.MessageTexts();
        ASSERT_FALSE(boxes.empty());
        if (!installed) {
            EXPECT_EQ(FirstErrorLine(run.err), FirstLineOf(boxes.front())) << run.err;
        }
    }
}

} // namespace
