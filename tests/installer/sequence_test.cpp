// Mods installed over mods, and restores that were cut short: whatever came before, one
// Restore original gives the car back as it was.
#include <gtest/gtest.h>

#include "installer/install.h"
#include "installer/restore.h"
#include "tests/installer/command_test.h"

namespace {

// A mod for the car: its configuration's switch, or none.
struct Mod {
    bool hasConfig;
    std::int32_t extraSwitch;
    std::uint8_t seed; // of its record and asset files
};

const Mod kMinusOne = {true, -1, 101};
const Mod kZero = {true, 0, 102};
const Mod kFive = {true, 5, 103};
const Mod kNoConfig = {false, 0, 104};

class SequenceTest : public CommandTest {
protected:
    // Makes `mod` the one that setup.exe carries: its state and its package's asset files.
    void UseMod(const Mod& mod)
    {
        modState.hasConfig = mod.hasConfig;
        modState.carConfig =
                mod.hasConfig ? PatternRecord(mod.seed, mod.extraSwitch) : CarConfigRecord{};
        WriteFileBytes(package->folder + "GEOMETRY.BIN", PatternBytes(700, mod.seed));
        WriteFileBytes(package->folder + "TEXTURES.BIN", PatternBytes(900, mod.seed));
    }
    void InstallWith(const Mod& mod)
    {
        UseMod(mod);
        ChooseGameFolder(); // Install asks every time
        ASSERT_TRUE(InstallMod());
        driver.Clear();
    }
    // After installing `mods` in turn, each over the one before: the car that the last one
    // gives over the original car, with the original's files as backups and the record saved
    // by the first mod with a configuration.
    void ExpectInstalled(const std::vector<Mod>& mods) const
    {
        const Mod& last = mods.back();
        const Bytes& global = original.at(kGlobalMemory);
        FolderFiles expected = original;
        expected[kGeometryBackup] = OriginalGeometry();
        expected[kTexturesBackup] = OriginalTextures();
        expected[kGeometry] = PatternBytes(700, last.seed);
        expected[kTextures] = PatternBytes(900, last.seed);
        if (last.hasConfig)
            expected[kGlobalMemory] =
                    WithRecord(global, Position(), PatternRecord(last.seed, last.extraSwitch),
                               last.extraSwitch != -1);
        expected[kInstallRecord] = InstallRecordBytes(false);
        for (const Mod& mod : mods) {
            if (!mod.hasConfig)
                continue;
            expected[kUninstallBackup] = UninstallBackupBytes(
                    global, Position(), true, mod.extraSwitch == -1 ? 0 : mod.extraSwitch);
            expected[kInstallRecord] = InstallRecordBytes(true);
            break;
        }
        EXPECT_EQ(GameFolderFiles(), expected);
    }
    // The original car: the assets and the whole record as the fixture made them, with the
    // saved record left behind as every restore leaves it.
    void ExpectOriginalCar() const
    {
        FolderFiles files = GameFolderFiles();
        EXPECT_EQ(files[kGlobalMemory], original.at(kGlobalMemory));
        EXPECT_EQ(files[kGeometry], OriginalGeometry());
        EXPECT_EQ(files[kTextures], OriginalTextures());
        files.erase(kUninstallBackup);
        EXPECT_EQ(files, original);
    }
};

std::string Describe(const std::vector<Mod>& mods)
{
    std::string text;
    for (const Mod& mod : mods)
        text += mod.hasConfig ? "switch " + std::to_string(mod.extraSwitch) + ", " : "no config, ";
    return text;
}

TEST_F(SequenceTest, AnyInstallsThenOneRestoreWithAnyOfThemGiveTheOriginalCar)
{
    const std::vector<std::vector<Mod>> sequences = {
            {kMinusOne, kZero},        {kZero, kMinusOne},
            {kMinusOne, kNoConfig},    {kZero, kNoConfig},
            {kNoConfig, kMinusOne},    {kNoConfig, kZero},
            {kFive, kMinusOne, kZero}, {kMinusOne, kMinusOne},
            {kZero, kZero, kZero},     {kNoConfig, kZero, kMinusOne, kFive},
    };
    for (const std::vector<Mod>& sequence : sequences) {
        for (const Mod& restorer : sequence) {
            SCOPED_TRACE(Describe(sequence) + "restored by the mod with seed " +
                         std::to_string(restorer.seed));
            SetUp();
            for (std::size_t count = 1; count <= sequence.size(); ++count) {
                SCOPED_TRACE("after the install of mod " + std::to_string(count));
                InstallWith(sequence[count - 1]);
                ExpectInstalled(
                        {sequence.begin(), sequence.begin() + static_cast<std::ptrdiff_t>(count)});
            }
            UseMod(restorer);

            EXPECT_TRUE(RestoreOriginal());
            EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{UninstalledText()});
            ExpectOriginalCar();
        }
    }
}

TEST_F(SequenceTest, ARecordSavedByAnEarlierVersionKeepsTheGamesExtraBlocks)
{
    // An earlier version saved the base block alone for a mod with the switch -1: zeros for the
    // extra blocks, which a mod with the switch 0 must not write into the game.
    const Bytes& global = original[kGlobalMemory];
    UseMod(kMinusOne);
    WriteFileBytes(Path(kUninstallBackup), UninstallBackupBytes(global, Position(), false, -1));
    WriteFileBytes(Path(kGlobalMemory), WithRecord(global, Position(), modState.carConfig, false));
    WriteFileBytes(Path(kGeometryBackup), OriginalGeometry());
    WriteFileBytes(Path(kTexturesBackup), OriginalTextures());
    UseMod(kZero);
    ChooseGameFolder();

    EXPECT_TRUE(RestoreOriginal());
    ExpectOriginalCar();
}

TEST_F(SequenceTest, ARestoreAfterAModWithoutConfigurationLeavesTheCarsRecordAsItIs)
{
    // The saved record of an install that was restored stays behind; the car's record changes
    // meanwhile, and a mod without configuration never touches it.
    for (const Mod& restorer : {kZero, kNoConfig}) {
        SCOPED_TRACE(restorer.hasConfig ? "restored by the mod with a configuration"
                                        : "restored by the mod without one");
        SetUp();
        InstallWith(kZero);
        ASSERT_TRUE(RestoreOriginal());
        driver.Clear();
        const Bytes changed =
                WithRecord(original.at(kGlobalMemory), Position(), PatternRecord(120, 0), true);
        WriteFileBytes(Path(kGlobalMemory), changed);
        InstallWith(kNoConfig);
        UseMod(restorer);

        EXPECT_TRUE(RestoreOriginal());
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{UninstalledText()});
        EXPECT_EQ(ReadFileBytes(Path(kGlobalMemory)), changed);
        EXPECT_EQ(ReadFileBytes(Path(kGeometry)), OriginalGeometry());
        EXPECT_EQ(ReadFileBytes(Path(kTextures)), OriginalTextures());
    }
}

TEST_F(SequenceTest, InstallAndRestoreRepeatedLeaveNothingBehind)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        InstallWith(round == 1 ? kMinusOne : kZero);
        EXPECT_TRUE(RestoreOriginal());
        ExpectOriginalCar();
        driver.Clear();
    }
}

TEST_F(SequenceTest, ARestoreCutShortIsFinishedByTheNextOne)
{
    InstallWith(kZero);
    // Another program (the game) holds the car's textures without letting them be replaced,
    // for longer than a brief lock: the player is told to close it.
    HANDLE held = CreateFileA(Path(kTextures).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(RestoreOriginal());
    EXPECT_EQ(driver.MessageTexts(),
              std::vector<std::string>{WithSystemReason(
                      "Uninstallation failed. Cannot move filee: " + Path(kTexturesBackup) +
                              " to " + Path(kTextures),
                      ERROR_ACCESS_DENIED, true)});
    CloseHandle(held);
    driver.Clear();

    EXPECT_TRUE(RestoreOriginal());
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{UninstalledText()});
    ExpectOriginalCar();
}

} // namespace
