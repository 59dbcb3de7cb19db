// setup.exe's success boxes hold on a real kernel: the game folder on an ext4 disk whose
// power is cut (tools/power_cut_disk.py, EXT4_IOC_SHUTDOWN without a journal flush) the moment
// a success box shows. After the disk is mounted again (its journal replayed) it holds what
// the box said, and Restore original, or Install then Restore original, gives the original
// car back.
#include "tests/app/setup_fixture.h"
#include "tests/crash/command_runner.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::string kRequests = "C:\\setup-power-cut-requests\\";
// A remount waits up to 30 s for the kernel to let go of the files.
constexpr DWORD kRequestTimeout = 60000;

// The disk's folder, or why there is none (tools/wine-env.sh tells).
std::string PowerCutDisk()
{
    char value[2048] = "";
    GetEnvironmentVariableA("SETUP_POWER_CUT", value, sizeof value);
    return value[0] != '\0' ? value : "unavailable: SETUP_POWER_CUT is not set";
}

// Asks the root-side helper for a sync, a cut or a remount of the disk; "ok" or what failed.
std::string Ask(const std::string& what)
{
    const std::string request = kRequests + "request", reply = kRequests + "reply";
    DeleteFileA(reply.c_str());
    WriteFileText(request + ".tmp", what);
    if (!MoveFileExA((request + ".tmp").c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING))
        return "cannot write " + request;
    const ULONGLONG deadline = GetTickCount64() + kRequestTimeout;
    while (!FileExists(reply)) {
        if (GetTickCount64() >= deadline)
            return what + ": no answer in " + reply + " within 60 s";
        Sleep(20);
    }
    const Bytes answer = ReadFileBytes(reply);
    DeleteFileA(reply.c_str());
    std::string text(answer.begin(), answer.end());
    return text.substr(0, text.find('\n'));
}

// One setup.exe running the commands on the game in turn; the boxes' texts. It has ended when
// this returns.
std::vector<std::string> RunSetup(const SetupFixture& fixture, const std::string& game,
                                  const std::vector<int>& buttons, const BoxSeen& seen = nullptr)
{
    SetupProcess setup(fixture.executable);
    std::string why;
    HWND mainWindow = WaitForReadyMainWindow(setup, kStartTimeout, why);
    if (mainWindow == nullptr)
        return {why};
    std::vector<std::string> texts;
    for (int button : buttons) {
        const std::vector<std::string> more = RunCommand(setup, mainWindow, button, game, seen);
        texts.insert(texts.end(), more.begin(), more.end());
    }
    return texts;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += (all.empty() ? "" : " | ") + text;
    return all;
}

bool EndsWith(const std::vector<std::string>& texts, const std::string& lastBox)
{
    return !texts.empty() && texts.back().rfind(lastBox, 0) == 0;
}

struct CarBytes {
    Bytes global, geometry, textures;
};

CarBytes ReadCar(const GameFolder& game)
{
    return {ReadFileBytes(game.globalMemoryFile), ReadFileBytes(game.carFolder + "GEOMETRY.BIN"),
            ReadFileBytes(game.carFolder + "TEXTURES.BIN")};
}

// What a file holds, for the failure's message.
std::string Named(const Bytes& found, const Bytes& original, const Bytes& installed)
{
    if (found == original)
        return "the original";
    if (found == installed)
        return "the installed mod's";
    const bool zeros =
            std::all_of(found.begin(), found.end(), [](std::uint8_t b) { return b == 0; });
    return std::to_string(found.size()) + (zeros ? " bytes of zeros" : " other bytes");
}

// The car's files are `wanted` (one of `original` and `installed`).
void ExpectCar(const CarBytes& found, const CarBytes& wanted, const CarBytes& original,
               const CarBytes& installed, const char* when)
{
    const struct {
        const char* name;
        const Bytes CarBytes::*file;
    } files[] = {{"GLOBALMEMORYFILE.BIN", &CarBytes::global},
                 {"GEOMETRY.BIN", &CarBytes::geometry},
                 {"TEXTURES.BIN", &CarBytes::textures}};
    for (const auto& f : files)
        EXPECT_TRUE(found.*f.file == wanted.*f.file)
                << when << ", " << f.name << " holds "
                << Named(found.*f.file, original.*f.file, installed.*f.file) << " instead of "
                << Named(wanted.*f.file, original.*f.file, installed.*f.file);
}

// The files of `found` that are not those of `wanted`: missing, left, or other bytes.
std::string Differences(const FolderFiles& found, const FolderFiles& wanted)
{
    std::string text;
    for (const auto& [name, bytes] : wanted)
        if (found.count(name) == 0 || found.at(name) != bytes)
            text += " " + name + (found.count(name) == 0 ? " missing;" : " differs;");
    for (const auto& entry : found)
        if (wanted.count(entry.first) == 0)
            text += " " + entry.first + " left;";
    return text;
}

constexpr char kUninstalled[] = "Mod uninstalled successfully.";
// A Restore after a finished one finds no backup to move back.
constexpr char kNothingToRestore[] = "Uninstallation failed. Cannot move filee: ";

// The mod of the cut command: the fixture's, the same without its configuration file (no
// record to write), or another mod over the fixture's.
enum class CutMod { Fixture, WithoutConfiguration, Another };

SetupFixture PackageFor(CutMod mod, const SetupFixture& fixture)
{
    if (mod == CutMod::Fixture)
        return fixture;
    if (mod == CutMod::WithoutConfiguration)
        return MakeSetupFixture("power-cut-mod", ModIniText(kCarFolder, "Shadow GT", "Jo", ""));
    SetupFixture another = MakeSetupFixture("power-cut-mod", FixtureModIni());
    MakeAnotherMod(another);
    return another;
}

struct CutCase {
    const char* what;
    CutMod mod;
    std::vector<int> leadUp; // the fixture's mod, made durable before the command
    int cut;                 // the command whose success box the cut comes at
    std::vector<int> after;  // run after the remount, in one setup.exe
    const char* lastBox;     // how the last box of those begins
};

TEST(PowerCut, ASuccessBoxHoldsAfterACutAndRestoreGivesTheOriginal)
{
    const std::string disk = PowerCutDisk();
    ASSERT_TRUE(disk.rfind("C:\\", 0) == 0) << "no power cut can be made: the disk is " << disk;
    // clang-format off
    const CutCase cases[] = {
        {"Install, cut, Restore",                         CutMod::Fixture,              {},               ID_INSTALL, {ID_RESTORE},                 kUninstalled},
        {"Install, cut, Install then Restore",            CutMod::Fixture,              {},               ID_INSTALL, {ID_INSTALL, ID_RESTORE}, kUninstalled},
        {"Install over an install, cut, Restore",         CutMod::Another,              {ID_INSTALL}, ID_INSTALL, {ID_RESTORE},                 kUninstalled},
        {"Install without a configuration, cut, Restore", CutMod::WithoutConfiguration, {},               ID_INSTALL, {ID_RESTORE},                 kUninstalled},
        {"Restore, cut, Restore",                         CutMod::Fixture,              {ID_INSTALL}, ID_RESTORE, {ID_RESTORE},                 kNothingToRestore},
        {"Restore, cut, Install then Restore",            CutMod::Fixture,              {ID_INSTALL}, ID_RESTORE, {ID_INSTALL, ID_RESTORE}, kUninstalled},
    };
    // clang-format on
    int number = 0;
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SetupFixture fixture = MakeSetupFixture("power-cut", FixtureModIni());
        const SetupFixture mod = PackageFor(c.mod, fixture);
        const std::string folder = disk + "\\case" + std::to_string(++number) + "\\";
        RemoveTree(folder);
        const GameFolder game = MakeGameFolderAt(folder, kCarFolder, fixture.originalGlobal);
        const CarBytes original = {fixture.originalGlobal, fixture.originalGeometry,
                                   fixture.originalTextures};
        const CarBytes installed = {c.mod != CutMod::WithoutConfiguration
                                            ? WithRecord(fixture.originalGlobal,
                                                         fixture.recordPosition,
                                                         RecordOf(mod.modRecord), true)
                                            : fixture.originalGlobal,
                                    mod.modGeometry, mod.modTextures};
        ASSERT_EQ(Ask("sync"), "ok");
        if (!c.leadUp.empty()) {
            const std::vector<std::string> texts = RunSetup(fixture, game.folder, c.leadUp);
            ASSERT_TRUE(EndsWith(texts, "Mod installed successfully.")) << Joined(texts);
            ASSERT_EQ(Ask("sync"), "ok");
        }

        // The car folder as the box shows it: a cut leaves it so, the work record gone too.
        std::string cut;
        FolderFiles shown;
        const std::vector<std::string> texts =
                RunSetup(mod, game.folder, {c.cut}, [&](const std::string& text) {
                    if (cut.empty() && text.find("successfully") != std::string::npos) {
                        shown = ReadFolderFiles(game.carFolder);
                        cut = Ask("cut");
                    }
                });
        ASSERT_EQ(cut, "ok") << "boxes: " << Joined(texts);
        ASSERT_EQ(Ask("remount"), "ok");
        ExpectCar(ReadCar(game), c.cut == ID_INSTALL ? installed : original, original, installed,
                  "after the cut at the success box");
        EXPECT_EQ(Differences(ReadFolderFiles(game.carFolder), shown), "")
                << "the car folder after the cut is not the one that the box stood on";

        const std::vector<std::string> after = RunSetup(mod, game.folder, c.after);
        EXPECT_TRUE(EndsWith(after, c.lastBox)) << Joined(after);
        ExpectCar(ReadCar(game), original, original, installed, "after the last Restore");
    }
}

} // namespace
