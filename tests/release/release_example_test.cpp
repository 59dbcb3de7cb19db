// The release's example package as a mod author finds it in the zip: the release's own
// carsetup-tool.exe makes a test game folder and passes the package, and the release's own
// setup.exe, started beside the package's MOD folder, installs the mod there and restores the
// car.
#include <gtest/gtest.h>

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

} // namespace
