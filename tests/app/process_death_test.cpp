// setup.exe killed at random moments of an Install and of a Restore original, on a car whose
// files are large enough for the kill to land inside the copies: whatever the moment, every
// car file is the original or the whole mod file, and the next Restore gives the original back.
#include "tests/app/setup_driver.h"
#include "tests/app/setup_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

namespace {

constexpr std::size_t kAssetSize = 64u << 20;
constexpr int kTrials = 20;

using Digest = std::uint64_t;
constexpr Digest kNoFile = 0;

// FNV-1a of the file's bytes, read in pieces; kNoFile when there is no file.
Digest DigestOf(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return kNoFile;
    std::vector<std::uint8_t> chunk(1 << 20);
    Digest digest = 14695981039346656037ull;
    std::size_t got;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
        for (std::size_t i = 0; i < got; ++i)
            digest = (digest ^ chunk[i]) * 1099511628211ull;
    std::fclose(file);
    return digest | 1; // never kNoFile
}

// Large asset files of the car and of the mod, written once for all trials.
struct LargeCar {
    SetupFixture fixture;
    Digest originalGeometry, originalTextures, modGeometry, modTextures, originalGlobal;

    LargeCar() : fixture(MakeSetupFixture("death", FixtureModIni()))
    {
        WriteFileBytes(fixture.carFolder + "GEOMETRY.BIN", PatternBytes(kAssetSize, 41));
        WriteFileBytes(fixture.carFolder + "TEXTURES.BIN", PatternBytes(kAssetSize, 42));
        WriteFileBytes(fixture.modFolder + "GEOMETRY.BIN", PatternBytes(kAssetSize, 43));
        WriteFileBytes(fixture.modFolder + "TEXTURES.BIN", PatternBytes(kAssetSize, 44));
        originalGeometry = DigestOf(fixture.carFolder + "GEOMETRY.BIN");
        originalTextures = DigestOf(fixture.carFolder + "TEXTURES.BIN");
        modGeometry = DigestOf(fixture.modFolder + "GEOMETRY.BIN");
        modTextures = DigestOf(fixture.modFolder + "TEXTURES.BIN");
        originalGlobal = DigestOf(fixture.globalMemoryFile);
    }

    std::string Car(const char* name) const { return fixture.carFolder + name; }

    // At any moment: the car file is the original or the whole mod file, or it is away for
    // the instant between two renames with a whole file beside it to take its place; a backup
    // is always the whole original.
    void ExpectWholeFiles(const char* name, Digest original, Digest mod) const
    {
        const std::string path = Car(name);
        const Digest current = DigestOf(path);
        const Digest backup = DigestOf(path + ".BAK");
        EXPECT_TRUE(backup == kNoFile || backup == original) << path << ".BAK is cut short";
        if (current == kNoFile)
            EXPECT_TRUE(backup != kNoFile || DigestOf(path + ".OLD") != kNoFile)
                    << path << " is gone";
        else
            EXPECT_TRUE(current == original || current == mod) << path << " is mixed or cut short";
    }
    // Where a kill left the command: nothing changed yet, all changed, or part way.
    const char* StageAfterKill() const
    {
        const bool geometryMod = DigestOf(Car("GEOMETRY.BIN")) == modGeometry;
        const bool texturesMod = DigestOf(Car("TEXTURES.BIN")) == modTextures;
        const bool globalChanged = DigestOf(fixture.globalMemoryFile) != originalGlobal;
        const bool anyLeftover =
                FileExists(Car("GEOMETRY.BIN.NEW")) || FileExists(Car("TEXTURES.BIN.NEW")) ||
                FileExists(Car("GEOMETRY.BIN.BAK")) || FileExists(Car("TEXTURES.BIN.BAK"));
        if (geometryMod && texturesMod && globalChanged)
            return "installed";
        if (!geometryMod && !texturesMod && !globalChanged && !anyLeftover)
            return "original";
        return "part way";
    }
    void ExpectOriginal() const
    {
        EXPECT_EQ(DigestOf(Car("GEOMETRY.BIN")), originalGeometry);
        EXPECT_EQ(DigestOf(Car("TEXTURES.BIN")), originalTextures);
        EXPECT_EQ(DigestOf(fixture.globalMemoryFile), originalGlobal);
        for (const char* leftover :
             {"GEOMETRY.BIN.BAK", "TEXTURES.BIN.BAK", "GEOMETRY.BIN.NEW", "TEXTURES.BIN.NEW",
              "GEOMETRY.BIN.OLD", "TEXTURES.BIN.OLD", "CARSETUP_INSTALLING"})
            EXPECT_FALSE(FileExists(Car(leftover))) << leftover;
    }
};

// A setup.exe whose command has been started through its button and folder dialog.
struct Command {
    Command(const SetupFixture& fixture, int button) : process(fixture.executable)
    {
        mainWindow = process.Started() ? WaitForMainWindow(process) : nullptr;
        if (mainWindow == nullptr || !WaitUntilIdle(mainWindow))
            return;
        ClickButton(GetDlgItem(mainWindow, button));
        HWND dialog = WaitForDialog(process);
        started = dialog != nullptr && DescribeDialog(dialog).isFolderDialog &&
                  ChooseFolder(process, dialog, fixture.game.substr(0, fixture.game.size() - 1));
    }

    // Answers the command's message boxes until its last one; that one's text.
    std::string Finish()
    {
        for (;;) {
            HWND dialog = WaitForDialog(process, 20000);
            if (dialog == nullptr)
                return "(no message)";
            const std::string text = DescribeDialog(dialog).text;
            AnswerDialog(dialog, IDOK);
            if (text.find("successfully") != std::string::npos ||
                text.find("failed") != std::string::npos)
                return text;
        }
    }
    void Kill()
    {
        DWORD exitCode = 0;
        process.WaitForExit(0, exitCode); // ends it at once when it still runs
    }

    SetupProcess process;
    HWND mainWindow = nullptr;
    bool started = false;
};

// How long a whole command takes, to spread the kills over it.
DWORD Duration(const SetupFixture& fixture, int button)
{
    Command command(fixture, button);
    EXPECT_TRUE(command.started);
    const ULONGLONG start = GetTickCount64();
    const std::string text = command.Finish();
    const DWORD took = static_cast<DWORD>(GetTickCount64() - start);
    EXPECT_NE(text.find("successfully"), std::string::npos) << text;
    command.Kill();
    return took;
}

// Where the kills landed, for the reader of the log: a run whose kills all landed before or
// after the command would prove little.
void PrintStages(const std::map<std::string, int>& stages, DWORD span)
{
    std::string line = "kills within " + std::to_string(span) + " ms left the car:";
    for (const auto& stage : stages)
        line += " " + stage.first + " " + std::to_string(stage.second) + ",";
    std::printf("%s\n", line.c_str());
}

void RestoreAfterKill(const LargeCar& car)
{
    Command restore(car.fixture, ID_RESTORE);
    ASSERT_TRUE(restore.started);
    restore.Finish();
    restore.Kill();
    car.ExpectOriginal();
}

// Kills setup.exe `after` ms into the command, then checks what the kill left: whole files,
// counted by the stage they were at, and the car back after the next Restore original.
void KillAndCheck(const LargeCar& car, int button, DWORD after, std::map<std::string, int>& stages)
{
    {
        Command command(car.fixture, button);
        ASSERT_TRUE(command.started);
        Sleep(after); // the moment of the kill is what this test varies
        command.Kill();
    }
    car.ExpectWholeFiles("GEOMETRY.BIN", car.originalGeometry, car.modGeometry);
    car.ExpectWholeFiles("TEXTURES.BIN", car.originalTextures, car.modTextures);
    ++stages[car.StageAfterKill()];
    RestoreAfterKill(car);
}

TEST(ProcessDeath, AnInstallKilledAtAnyMomentIsUndoneByRestore)
{
    const LargeCar car;
    const DWORD install = Duration(car.fixture, ID_INSTALL);
    Duration(car.fixture, ID_RESTORE);
    std::map<std::string, int> stages;
    std::mt19937 random(20261220);
    // The command's time ends with its message box, which takes a while to show: the kills
    // go into the part before it.
    std::uniform_int_distribution<DWORD> moment(0, install * 3 / 4);
    for (int trial = 0; trial < kTrials; ++trial) {
        const DWORD after = moment(random);
        SCOPED_TRACE("killed " + std::to_string(after) + " ms into an install of " +
                     std::to_string(install) + " ms");
        KillAndCheck(car, ID_INSTALL, after, stages);
        if (::testing::Test::HasFailure())
            return;
    }
    PrintStages(stages, install * 3 / 4);
}

// How long a restore takes to move the last backup back: its file work ends there, well
// before its message box shows.
DWORD TimeToLastMove(const LargeCar& car)
{
    Command command(car.fixture, ID_RESTORE);
    EXPECT_TRUE(command.started);
    const ULONGLONG start = GetTickCount64();
    while (FileExists(car.Car("TEXTURES.BIN.BAK")) && GetTickCount64() - start < kDialogTimeout)
        continue;
    const DWORD took = static_cast<DWORD>(GetTickCount64() - start);
    EXPECT_NE(command.Finish().find("successfully"), std::string::npos);
    command.Kill();
    return took;
}

TEST(ProcessDeath, ARestoreKilledAtAnyMomentIsFinishedByTheNext)
{
    const LargeCar car;
    const DWORD install = Duration(car.fixture, ID_INSTALL);
    const DWORD restore = TimeToLastMove(car) + 1;
    std::map<std::string, int> stages;
    std::mt19937 random(20261221);
    std::uniform_int_distribution<DWORD> moment(0, restore + restore / 2);
    for (int trial = 0; trial < kTrials; ++trial) {
        const DWORD after = moment(random);
        SCOPED_TRACE("killed " + std::to_string(after) +
                     " ms into a restore whose last move came after " + std::to_string(restore) +
                     " ms (install " + std::to_string(install) + " ms)");
        {
            Command command(car.fixture, ID_INSTALL);
            ASSERT_TRUE(command.started);
            ASSERT_NE(command.Finish().find("successfully"), std::string::npos);
            command.Kill();
        }
        KillAndCheck(car, ID_RESTORE, after, stages);
        if (::testing::Test::HasFailure())
            return;
    }
    PrintStages(stages, restore + restore / 2);
}

} // namespace
