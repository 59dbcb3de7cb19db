// The release's example package as a mod author finds it in the zip: the release's own
// carsetup-tool.exe makes a test game folder and passes the package, and the release's own
// setup.exe, started beside the package's MOD folder, installs the mod there and restores the
// car. And the guide of the zip, walked as it is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/app/setup_driver.h"
#include "tests/app/setup_fixture.h"
#include "tests/support/game_fixture.h"
#include "tests/tools/tool_runner.h"

namespace {

// The unpacked zip, as the build machine names it.
const std::string kRelease = RELEASE_FOLDER;
const std::string kTool = kRelease + "carsetup-tool.exe";

// The car's record in the game folder as the release's tool reads it, or the tool's failure.
Bytes GameRecordOf(const std::string& game, const std::string& scratch)
{
    const std::string record = scratch + "game.record";
    const ToolRun run = RunToolBuild(kTool, {"extract", game, kCarFolder, record});
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadFileBytes(record);
}

// The paths (inside the game folder) of the files that are not alike in both listings.
std::vector<std::string> ChangedFiles(const FolderFiles& before, const FolderFiles& after)
{
    std::vector<std::string> changed;
    for (const auto& [path, bytes] : before)
        if (after.count(path) == 0 || after.at(path) != bytes)
            changed.push_back(path);
    for (const auto& file : after)
        if (before.count(file.first) == 0)
            changed.push_back(file.first);
    return changed;
}

TEST(ReleaseExample, PassesTheCheckInstallsAndRestoresThroughTheReleasedPrograms)
{
    const std::string scratch = MakeScratchFolder("example");
    const std::string game = scratch + "game";
    const std::string package = WindowsPathOf(kRelease) + "example\\";
    const std::string mod = package + "MOD\\";
    const std::string car = game + "\\CARS\\" + kCarFolder + "\\";

    const ToolRun made = RunToolBuild(kTool, {"make-game", game});
    ASSERT_EQ(made.status, 0) << made.err;
    const ToolRun checked = RunToolBuild(kTool, {"check", mod, game});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("\n0 errors, 0 warnings\n"), std::string::npos) << checked.out;
    const FolderFiles before = ReadFolderFiles(game + "\\");
    const std::string modRecordPath = scratch + "mod.record";
    const ToolRun unpacked = RunToolBuild(kTool, {"unpack", mod + "shadow.drovan", modRecordPath});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    const Bytes modRecord = ReadFileBytes(modRecordPath);
    ASSERT_NE(GameRecordOf(game, scratch), modRecord) << "the game holds the mod's record already";

    RunningSetup setup(package + "setup.exe");
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));
    EXPECT_EQ(TextOf(setup.Control(ID_SUMMARY)),
              std::string("Mod: Shadow GT by: Jo Demo\r\nReplace car: ") + kCarDisplayName);

    ClickButton(setup.Control(ID_INSTALL));
    HWND dialog = WaitForDialog(setup.process);
    ASSERT_NE(dialog, nullptr) << "no folder dialog";
    ASSERT_TRUE(ChooseFolder(setup.process, dialog, game));
    EXPECT_EQ(setup.AnswerNextDialog(),
              InformationBox("Mod installed successfully.\r\nGame folder: " + game + "\\", "",
                             setup.mainWindow));
    EXPECT_EQ(ReadFileBytes(car + "GEOMETRY.BIN"), ReadFileBytes(mod + "GEOMETRY.BIN"));
    EXPECT_EQ(ReadFileBytes(car + "TEXTURES.BIN"), ReadFileBytes(mod + "TEXTURES.BIN"));
    EXPECT_EQ(GameRecordOf(game, scratch), modRecord);

    ClickButton(setup.Control(ID_RESTORE));
    EXPECT_EQ(setup.AnswerNextDialog(),
              InformationBox("Mod uninstalled successfully.\r\nGame folder: " + game + "\\", "",
                             setup.mainWindow));
    // Restore leaves the saved record behind.
    const std::string saved = std::string("CARS\\") + kCarFolder + "\\CARSETUP_UNINSTALL";
    EXPECT_EQ(ChangedFiles(before, ReadFolderFiles(game + "\\")), std::vector<std::string>{saved});
    EXPECT_EQ(setup.CloseAndWait(), 0);
}

// The lines of a text file, without their line ends.
std::vector<std::string> TextLines(const std::string& path)
{
    const Bytes bytes = ReadFileBytes(path);
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The process's current folder, for the programs it starts, until the end of the scope.
struct CurrentFolder {
    explicit CurrentFolder(const std::string& folder)
    {
        entered =
                GetCurrentDirectoryA(MAX_PATH, before) != 0 && SetCurrentDirectoryA(folder.c_str());
    }
    ~CurrentFolder()
    {
        if (entered)
            SetCurrentDirectoryA(before);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

    char before[MAX_PATH] = {};
    bool entered = false;
};

// A step in setup.exe's window as the guide says it: the program started, the button clicked,
// the folder chosen in the folder dialog; the box that ends the command begins so.
void ClickInTheWindow(const std::string& program, const std::string& button,
                      const std::string& folder)
{
    RunningSetup setup(program);
    ASSERT_RUNNING(setup);
    ASSERT_TRUE(WaitUntilIdle(setup.mainWindow));
    ClickButton(setup.Control(button == "Install" ? ID_INSTALL : ID_RESTORE));
    HWND dialog = WaitForDialog(setup.process);
    ASSERT_NE(dialog, nullptr) << "no folder dialog";
    ASSERT_TRUE(ChooseFolder(setup.process, dialog, folder));
    const std::string success =
            button == "Install" ? "Mod installed successfully." : "Mod uninstalled successfully.";
    EXPECT_EQ(setup.AnswerNextDialog().text.substr(0, success.size()), success);
    EXPECT_EQ(setup.CloseAndWait(), 0);
}

// The guide as the zip holds it, walked in a copy of the unpacked zip as an author walks it in
// a Command Prompt there: each carsetup-tool command after "> " run in turn, each line shown
// below one found in what it printed, and each step in the window taken with the zip's
// setup.exe.
TEST(ReleaseGuide, ItsStepsRunInOrderAgainstTheRelease)
{
    const std::string author = MakeScratchFolder("guide");
    // The folders without their final separator, which the library's copy does not take.
    const std::string release = WindowsPathOf(kRelease);
    std::filesystem::copy(release.substr(0, release.size() - 1),
                          author.substr(0, author.size() - 1),
                          std::filesystem::copy_options::recursive);
    const CurrentFolder inAuthorsFolder(author);
    ASSERT_TRUE(inAuthorsFolder.entered);

    const std::regex command("  > (.*)");
    const std::regex shown("    (.*)");
    const std::regex window("  Start (\\S+), click (Install|Restore original) and choose the "
                            "folder (\\S+)\\.");
    std::vector<std::string> commands;
    std::vector<std::string> windowSteps;
    std::string printed; // by the last command, while its shown lines follow
    for (const std::string& line : TextLines(author + "GUIDE.txt")) {
        std::smatch m;
        if (std::regex_match(line, m, command)) {
            const std::vector<std::string> words = Words(m[1]);
            commands.push_back(m[1]);
            ASSERT_TRUE(!words.empty() && words.front() == "carsetup-tool")
                    << "a command that the walk cannot run: " << line;
            const ToolRun run =
                    RunToolBuild(author + "carsetup-tool.exe",
                                 std::vector<std::string>(words.begin() + 1, words.end()));
            EXPECT_EQ(run.status, 0) << line << "\n" << run.out << run.err;
            printed = "\n" + run.out + run.err;
        } else if (!printed.empty() && std::regex_match(line, m, shown)) {
            EXPECT_NE(printed.find("\n" + m[1].str() + "\n"), std::string::npos)
                    << "the guide shows a line that " << commands.back() << " did not print:\n"
                    << line << "\nIt printed:" << printed;
        } else {
            printed.clear();
            if (std::regex_match(line, m, window)) {
                windowSteps.push_back(m[2]);
                ClickInTheWindow(author + m[1].str(), m[2], author + m[3].str());
            }
        }
    }
    EXPECT_EQ(windowSteps, (std::vector<std::string>{"Install", "Restore original"}));
    EXPECT_FALSE(commands.empty());
}

} // namespace
