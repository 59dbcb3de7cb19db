// Every file that Install and Restore original touch, under each fault a player's machine can
// give it: held open by another program, read-only, missing, a folder in its place. Whatever
// the fault, a command never reports success after a failure, a failed Install leaves the game
// folder exactly as it was, and once the fault is gone one Restore original gives the car back.
#include <gtest/gtest.h>

#include <iterator>

#include "installer/install.h"
#include "installer/restore.h"
#include "tests/installer/command_test.h"

namespace {

enum class Fault { Held, ReadOnly, Missing, Folder };
enum class Scenario {
    InstallOverTheCar,
    InstallAfterARestore,
    InstallOverAnInstall,
    RestoreAnInstall
};

const char* NameOf(Fault fault)
{
    switch (fault) {
    case Fault::Held:
        return "held without write sharing";
    case Fault::ReadOnly:
        return "read-only";
    case Fault::Missing:
        return "missing";
    case Fault::Folder:
        return "a folder in its place";
    }
    return "";
}

const char* NameOf(Scenario scenario)
{
    switch (scenario) {
    case Scenario::InstallOverTheCar:
        return "Install over the car's own files";
    case Scenario::InstallAfterARestore:
        return "Install after a restore, which left its saved record";
    case Scenario::InstallOverAnInstall:
        return "Install over an install";
    case Scenario::RestoreAnInstall:
        return "Restore original";
    }
    return "";
}

bool IsBackup(const std::string& path)
{
    return path.size() > 4 && (path.compare(path.size() - 4, 4, ".BAK") == 0 ||
                               path.find("CARSETUP_UNINSTALL") != std::string::npos);
}

class FaultTest : public CommandTest {
protected:
    // Puts the fault on the file; false when it cannot apply (the file is not there to hold).
    bool Apply(Fault fault, const std::string& path)
    {
        faultPath = path;
        savedBytes = ReadFileBytes(path);
        hadFile = FileExists(path);
        switch (fault) {
        case Fault::Held:
            held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
            return held != INVALID_HANDLE_VALUE;
        case Fault::ReadOnly:
            if (!hadFile)
                return false;
            SetReadOnly(path, true);
            return true;
        case Fault::Missing:
            return hadFile && DeleteFileA(path.c_str()) != FALSE;
        case Fault::Folder:
            DeleteFileA(path.c_str());
            MakeFolder(path);
            return true;
        }
        return false;
    }
    // Takes the fault away and puts the file's bytes back as they were before it.
    void Remove()
    {
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
        SetFileAttributesA(faultPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (GetFileAttributesA(faultPath.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTree(faultPath);
        if (hadFile)
            WriteFileBytes(faultPath, savedBytes);
    }
    void TearDown() override
    {
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        CommandTest::TearDown();
    }

    // The messages of the last command: a success message alone when it returned true, none
    // when it returned false.
    void ExpectHonestOutcome(bool succeeded, const std::string& success) const
    {
        const std::vector<std::string> texts = driver.MessageTexts();
        const long successes = std::count(texts.begin(), texts.end(), success);
        EXPECT_EQ(successes, succeeded ? 1 : 0);
        if (succeeded) {
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.back(), success);
        }
    }
    // The game folder without the file under the fault, which the fault itself changed.
    FolderFiles FilesBesidesTheFault(FolderFiles files) const
    {
        if (faultPath.compare(0, game.folder.size(), game.folder) == 0)
            files.erase(faultPath.substr(game.folder.size()));
        return files;
    }
    // The player's own files under every name of the program's own files, which no restore
    // touches.
    static Bytes PlayersFile(std::size_t i)
    {
        return PatternBytes(40 + i, static_cast<std::uint8_t>(150 + i));
    }
    void PutPlayersFiles()
    {
        for (std::size_t i = 0; i < std::size(kOwnNames); ++i)
            WriteFileBytes(Path(kOwnNames[i]), PlayersFile(i));
        playersFiles = true;
    }
    // The car as the fixture made it, the saved record aside (every restore leaves it), with
    // the player's files beside it. Without `record`, all but the record in the game file.
    void ExpectOriginalCar(bool record = true) const
    {
        FolderFiles files = GameFolderFiles();
        FolderFiles expected = original;
        for (std::size_t i = 0; playersFiles && i < std::size(kOwnNames); ++i)
            expected[kOwnNames[i]] = PlayersFile(i);
        files.erase(kUninstallBackup);
        if (!record) {
            files.erase(kGlobalMemory);
            expected.erase(kGlobalMemory);
        }
        EXPECT_EQ(FilesBesidesTheFault(files), FilesBesidesTheFault(expected));
    }
    void RestoreOnceMore()
    {
        driver.Clear();
        RestoreOriginal();
    }

    std::string faultPath;
    bool playersFiles = false;
    Bytes savedBytes;
    bool hadFile = false;
    HANDLE held = INVALID_HANDLE_VALUE;
};

TEST_F(FaultTest, NoFaultLosesTheCarOrIsReportedAsSuccess)
{
    const std::vector<std::string> gameFiles = {kGlobalMemory,   kGeometry,       kTextures,
                                                kGeometryBackup, kTexturesBackup, kUninstallBackup};
    const Scenario scenarios[] = {Scenario::InstallOverTheCar, Scenario::InstallAfterARestore,
                                  Scenario::InstallOverAnInstall, Scenario::RestoreAnInstall};
    const Fault faults[] = {Fault::Held, Fault::ReadOnly, Fault::Missing, Fault::Folder};
    for (const Scenario scenario : scenarios) {
        std::vector<std::string> paths;
        for (const std::string& relative : gameFiles)
            paths.push_back(game.folder + relative);
        if (scenario != Scenario::RestoreAnInstall) {
            paths.push_back(package->folder + "GEOMETRY.BIN");
            paths.push_back(package->folder + "TEXTURES.BIN");
        }
        for (const std::string& path : paths) {
            for (const Fault fault : faults) {
                SCOPED_TRACE(std::string(NameOf(scenario)) + ", " + path + " " + NameOf(fault));
                SetUp();
                playersFiles = false;
                if (scenario != Scenario::InstallOverTheCar) {
                    ChooseGameFolder();
                    ASSERT_TRUE(InstallMod());
                    // The next mod differs, so that a mixed car would show.
                    modState.carConfig = PatternRecord(77, -1);
                    WriteFileBytes(package->folder + "GEOMETRY.BIN", PatternBytes(1100, 78));
                    WriteFileBytes(package->folder + "TEXTURES.BIN", PatternBytes(1300, 79));
                    driver.Clear();
                }
                if (scenario == Scenario::InstallAfterARestore) {
                    ASSERT_TRUE(RestoreOriginal());
                    driver.Clear();
                }
                if (!Apply(fault, path))
                    continue;
                const FolderFiles before = GameFolderFiles();
                // A backup taken away by the fault took the car's only copy with it.
                const bool backupGone =
                        IsBackup(path) && (fault == Fault::Missing || fault == Fault::Folder);
                bool recordLost = false;

                if (scenario == Scenario::RestoreAnInstall) {
                    PutPlayersFiles();
                    const bool restored = RestoreOriginal();
                    ExpectHonestOutcome(restored, UninstalledText());
                    if (restored && !backupGone)
                        ExpectOriginalCar();
                    // Once the install is restored, a saved record put back belongs to no
                    // install, and no later restore writes it.
                    recordLost = restored && backupGone && path == Path(kUninstallBackup);
                } else {
                    ChooseGameFolder();
                    const bool installed = InstallMod();
                    ExpectHonestOutcome(installed, InstalledText());
                    if (!installed) {
                        EXPECT_EQ(FilesBesidesTheFault(GameFolderFiles()),
                                  FilesBesidesTheFault(before));
                    }
                }
                Remove();
                PutPlayersFiles();
                RestoreOnceMore();
                ExpectOriginalCar(!recordLost);
                if (HasFailure())
                    return; // one case's messages are enough to read
            }
        }
    }
}

} // namespace
