// On Windows a scanner, the search indexer or a sync client opens a file for a moment right
// after it was closed or renamed. Another process holds each file that Install and Restore
// original open, copy or rename, without sharing, for half a second: each command finishes as
// without the hold. A hold that lasts gives the failure it gave before, in bounded time.
#include <gtest/gtest.h>

#include "installer/install.h"
#include "installer/restore.h"
#include "tests/installer/command_test.h"

namespace {

// A file_holder.exe holding a file; ended with the test.
class Holder {
public:
    Holder(const std::string& path, DWORD milliseconds)
    {
        static int count = 0;
        const std::wstring event = L"setup-tests-held-" + std::to_wstring(GetCurrentProcessId()) +
                                   L"-" + std::to_wstring(++count);
        holding_ = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
        std::wstring line = L"\"" + Utf16TextOf(TestProgramFolder()) + L"file_holder.exe\" \"" +
                            Utf16TextOf(path) + L"\" " + std::to_wstring(milliseconds) + L" " +
                            event;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &process_))
            CloseHandle(process_.hThread);
    }
    ~Holder()
    {
        if (process_.hProcess != nullptr) {
            TerminateProcess(process_.hProcess, 0);
            WaitForSingleObject(process_.hProcess, 10000);
            CloseHandle(process_.hProcess);
        }
        CloseHandle(holding_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // True once the holder holds the file (it started, and said so within ten seconds).
    bool Holds() const
    {
        if (process_.hProcess == nullptr)
            return false;
        const HANDLE either[] = {holding_, process_.hProcess};
        return WaitForMultipleObjects(2, either, FALSE, 10000) == WAIT_OBJECT_0;
    }
    // True once the holder let the file go and ended, within ten seconds.
    bool Ended() const { return WaitForSingleObject(process_.hProcess, 10000) == WAIT_OBJECT_0; }

private:
    HANDLE holding_ = nullptr;
    PROCESS_INFORMATION process_ = {};
};

class BriefLockTest : public CommandTest {};

TEST_F(BriefLockTest, AFileHeldForAMomentAtAnyStepLetsTheCommandFinish)
{
    enum class Command { Install, InstallOverAnInstall, Restore };
    struct Case {
        const char* what;
        Command command;
        std::string relative; // below the game folder, or the mod package's file
        bool modFile;
    };
    const Case cases[] = {
            {"Install: the global memory file", Command::Install, kGlobalMemory, false},
            {"Install: the car's geometry", Command::Install, kGeometry, false},
            {"Install: the car's textures", Command::Install, kTextures, false},
            {"Install: the mod's geometry", Command::Install, "GEOMETRY.BIN", true},
            {"Install: the mod's textures", Command::Install, "TEXTURES.BIN", true},
            {"Install over an install: the installed geometry", Command::InstallOverAnInstall,
             kGeometry, false},
            {"Install over an install: the saved record", Command::InstallOverAnInstall,
             kUninstallBackup, false},
            {"Restore: the saved record", Command::Restore, kUninstallBackup, false},
            {"Restore: the global memory file", Command::Restore, kGlobalMemory, false},
            {"Restore: the installed geometry", Command::Restore, kGeometry, false},
            {"Restore: the geometry's backup", Command::Restore, kGeometryBackup, false},
            {"Restore: the textures' backup", Command::Restore, kTexturesBackup, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.command != Command::Install) {
            ChooseGameFolder();
            ASSERT_TRUE(InstallMod());
            driver.Clear();
        }
        const std::string path =
                c.modFile ? package->folder + c.relative : Path(c.relative.c_str());
        if (c.command != Command::Restore)
            ChooseGameFolder();
        const Holder holder(path, 500);
        ASSERT_TRUE(holder.Holds());
        if (c.command == Command::Restore) {
            ExpectRestoreGivesTheCarBack();
        } else {
            EXPECT_TRUE(InstallMod());
            EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{InstalledText()});
            EXPECT_EQ(GameFolderFiles(), Installed(original));
        }
        EXPECT_TRUE(holder.Ended());
    }
}

TEST_F(BriefLockTest, AFileHeldForGoodFailsAsBefore)
{
    // Install: the global memory file does not open, and nothing changes.
    const std::string global = Path(kGlobalMemory);
    FolderFiles unheld = original;
    unheld.erase(kGlobalMemory); // held: not read
    {
        const Holder holder(global, 0);
        ASSERT_TRUE(holder.Holds());
        ChooseGameFolder();
        EXPECT_FALSE(InstallMod());
        EXPECT_EQ(driver.Seen(),
                  (std::vector<SeenDialog>{FolderDialog(),
                                           Box(WithSystemReason("Failed to open file: " + global,
                                                                ERROR_SHARING_VIOLATION))}));
        FolderFiles files = GameFolderFiles();
        files.erase(kGlobalMemory);
        EXPECT_EQ(files, unheld);
    }
    // Restore: the installed file does not open for its check, and nothing changes.
    SetUp();
    ChooseGameFolder();
    ASSERT_TRUE(InstallMod());
    driver.Clear();
    const FolderFiles installed = GameFolderFiles();
    const Holder holder(Path(kGeometry), 0);
    ASSERT_TRUE(holder.Holds());
    EXPECT_FALSE(RestoreOriginal());
    EXPECT_EQ(driver.MessageTexts(),
              std::vector<std::string>{WithSystemReason("Failed to open file: " + Path(kGeometry),
                                                        ERROR_SHARING_VIOLATION)});
    FolderFiles after = GameFolderFiles();
    after.erase(kGeometry); // held: not read
    FolderFiles expected = installed;
    expected.erase(kGeometry);
    EXPECT_EQ(after, expected);
}

} // namespace

namespace {

TEST_F(BriefLockTest, ALeftoverHeldForGoodIsNamedInTheBoxOfTheStepThatTripsOnIt)
{
    // An interrupted command left its files, and another program holds one of them for good:
    // the box of the step that needs the name keeps its own words, and then names the leftover
    // and why it stayed.
    const std::string stagedCopy = Path(kGeometry) + ".NEW";
    const std::string savedAside = Path(kUninstallBackup) + ".OLD";
    const std::string cannotClear = "Cannot clear file left by an interrupted command: ";
    struct Case {
        const char* what;
        bool restore;
        std::string held;
        std::string box; // the first box
    };
    const Case cases[] = {
            {"Install: a staged copy", false, stagedCopy,
             WithSystemReason("Installation failed. Cannot copy from: " + package->folder +
                                      "GEOMETRY.BIN to: " + Path(kGeometry),
                              ERROR_SHARING_VIOLATION) +
                     "\r\n" + WithSystemReason(cannotClear + stagedCopy, ERROR_SHARING_VIOLATION)},
            {"Restore original: the saved record set aside", true, savedAside,
             WithSystemReason("Failed to open file: " + Path(kUninstallBackup),
                              ERROR_FILE_NOT_FOUND) +
                     "\r\n" + WithSystemReason(cannotClear + savedAside, ERROR_SHARING_VIOLATION)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.restore) {
            ChooseGameFolder();
            ASSERT_TRUE(InstallMod());
            ASSERT_TRUE(MoveFileA(Path(kUninstallBackup).c_str(), savedAside.c_str()));
        } else {
            WriteFileBytes(stagedCopy, PatternBytes(10, 1));
        }
        WriteFileBytes(game.carFolder + "CARSETUP_INSTALLING", WorkRecordBytes());
        driver.Clear();
        {
            const Holder holder(c.held, 0);
            ASSERT_TRUE(holder.Holds());
            // Restore original acts on the folder that Install was given.
            if (!c.restore)
                ChooseGameFolder();

            EXPECT_EQ(c.restore ? RestoreOriginal() : InstallMod(), c.restore);
            const std::vector<std::string> boxes = driver.MessageTexts();
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.front(), c.box);
        }
        // Let go, the leftover is still the program's own: the next Install clears it.
        EXPECT_TRUE(FileExists(c.held));
        driver.Clear();
        ChooseGameFolder();
        EXPECT_TRUE(InstallMod());
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{InstalledText()});
        EXPECT_FALSE(FileExists(c.held));
    }
}

} // namespace
