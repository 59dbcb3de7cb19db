// What Install and Restore original must leave alone: a file of the player's under a name of the
// program's own files, and the file that a link in the car's folder points to. Folder links above
// the car's files (a game moved to another drive) work as folders do.
#include <gtest/gtest.h>

#include "installer/install.h"
#include "installer/restore.h"
#include "tests/installer/command_test.h"

namespace {

const char kNotOwn[] =
        "Installation failed. A file that this program did not make has a name it needs: ";

class OwnFilesTest : public CommandTest {
protected:
    void Install()
    {
        ChooseGameFolder();
        ASSERT_TRUE(InstallMod()) << ::testing::PrintToString(driver.MessageTexts());
        driver.Clear();
    }
    SeenDialog LinkBox(const std::string& path) const
    {
        return Box("File is a link: " + path +
                   "\r\nThis program does not move or write the file that a link points to.");
    }
    // A link at `relative` to a file outside the game folder, whose bytes it keeps in `outside`.
    void PutLink(const std::string& relative)
    {
        outsideFolder = MakeScratchFolder("outside");
        outside = outsideFolder + "GEOMETRY.BIN";
        WriteFileBytes(outside, PatternBytes(500, 77));
        DeleteFileA(Path(relative.c_str()).c_str());
        ASSERT_TRUE(MakeSymbolicLink(outside, Path(relative.c_str()))) << relative;
        links.push_back(Path(relative.c_str()));
    }
    void TearDown() override
    {
        for (const std::string& link : links)
            RemoveSymbolicLink(link);
        links.clear();
        if (drive != 0) {
            EXPECT_TRUE(UnmapDrive(drive));
        }
        drive = 0;
        CommandTest::TearDown();
    }

    std::string outsideFolder;
    std::string outside;
    std::vector<std::string> links;
    char drive = 0; // a drive that a test made, taken away again
};

TEST_F(OwnFilesTest, APlayersFileUnderANameOfTheProgramsIsKeptByteForByte)
{
    enum class Before { Nothing, AnInstall, AnInstallAndARestore };
    struct Case {
        const char* what;
        Before before;
        bool restore;
    };
    const Case cases[] = {
            {"a first Install", Before::Nothing, false},
            {"an Install over an install", Before::AnInstall, false},
            {"an Install after a restore", Before::AnInstallAndARestore, false},
            {"Restore original", Before::AnInstall, true},
    };
    for (const Case& c : cases) {
        for (const char* name : kOwnNames) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            SetUp();
            if (c.before != Before::Nothing)
                Install();
            if (c.before == Before::AnInstallAndARestore) {
                ASSERT_TRUE(RestoreOriginal());
                driver.Clear();
            }
            const Bytes players = PatternBytes(60, 99);
            WriteFileBytes(Path(name), players);
            const FolderFiles before = GameFolderFiles();

            if (c.restore) {
                // Restore makes none of these files and leaves them where they are.
                EXPECT_TRUE(RestoreOriginal());
                EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{UninstalledText()});
                FolderFiles expected = original;
                expected[kUninstallBackup] = before.at(kUninstallBackup);
                expected[name] = players;
                EXPECT_EQ(GameFolderFiles(), expected);
            } else {
                ChooseGameFolder();
                EXPECT_FALSE(InstallMod());
                EXPECT_EQ(driver.Seen(),
                          (std::vector<SeenDialog>{FolderDialog(),
                                                   Box(kNotOwn + Path(name) +
                                                       "\r\nMove it elsewhere and try again.")}));
                EXPECT_EQ(GameFolderFiles(), before);
            }
        }
    }
}

TEST_F(OwnFilesTest, AnUninstallBackupThatIsNoWholeRecordIsThePlayers)
{
    // The program writes the file whole or not at all, and a mod with a configuration would
    // replace it; a mod without one never writes it.
    struct Case {
        const char* what;
        std::size_t size;
        bool pending;
        bool hasConfig;
    };
    const Case cases[] = {
            {"50 bytes, first install", 50, false, true},
            {"100 bytes, over the backups of an install", 100, true, true},
            {"50 bytes, a mod without configuration", 50, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (!c.hasConfig)
            UseModWithoutConfiguration();
        const Bytes players = PatternBytes(c.size, 44);
        WriteFileBytes(Path(kUninstallBackup), players);
        if (c.pending) {
            WriteFileBytes(Path(kGeometryBackup), OriginalGeometry());
            WriteFileBytes(Path(kTexturesBackup), OriginalTextures());
        }
        const FolderFiles before = GameFolderFiles();
        ChooseGameFolder();

        EXPECT_EQ(InstallMod(), !c.hasConfig);
        if (c.hasConfig) {
            EXPECT_EQ(driver.MessageTexts(),
                      std::vector<std::string>{kNotOwn + Path(kUninstallBackup) +
                                               "\r\nMove it elsewhere and try again."});
            EXPECT_EQ(GameFolderFiles(), before);
        } else {
            EXPECT_EQ(GameFolderFiles(), Installed(before));
        }
        EXPECT_EQ(ReadFileBytes(Path(kUninstallBackup)), players);
    }
}

TEST_F(OwnFilesTest, LeftoversBesideTheWorkRecordAreTheProgramsAndArePutRight)
{
    struct Case {
        const char* what;
        bool restore;
        bool tornRecord;
    };
    const Case cases[] = {
            {"Restore original", true, false},
            {"Install, the work record as a power cut left it", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Install();
        const FolderFiles installed = GameFolderFiles();
        // An install over this one, cut short: the textures staged, the uninstall backup set
        // aside beside its new copy, and, for Restore, the geometry set aside before the staged
        // one took its name.
        WriteFileBytes(Path(kTextures) + ".NEW", PatternBytes(100, 5));
        WriteFileBytes(Path(kUninstallBackup) + ".OLD", installed.at(kUninstallBackup));
        if (c.restore) {
            ASSERT_TRUE(MoveFileA(Path(kGeometry).c_str(), (Path(kGeometry) + ".OLD").c_str()));
        }
        Bytes record = WorkRecordBytes();
        if (c.tornRecord) {
            // Cut short, with zeros where its bytes did not reach the disk.
            record.resize(30);
            std::fill(record.begin() + 20, record.end(), 0);
        }
        WriteFileBytes(game.carFolder + "CARSETUP_INSTALLING", record);
        if (!c.restore)
            ChooseGameFolder();

        EXPECT_TRUE(c.restore ? RestoreOriginal() : InstallMod());
        EXPECT_EQ(driver.MessageTexts(),
                  std::vector<std::string>{c.restore ? UninstalledText() : InstalledText()});
        FolderFiles expected = c.restore ? original : installed;
        expected[kUninstallBackup] = installed.at(kUninstallBackup);
        EXPECT_EQ(GameFolderFiles(), expected);
    }
}

TEST_F(OwnFilesTest, ALinkInTheCarsFolderIsRefusedBeforeAnyChange)
{
    struct Case {
        const char* what;
        const char* link;
        bool installFirst;
        bool restore;
    };
    const Case cases[] = {
            {"a car file, Install", kGeometry, false, false},
            {"a car file, Restore", kGeometry, true, true},
            {"a backup, Install over an install", kGeometryBackup, true, false},
            {"a backup, Restore", kTexturesBackup, true, true},
            {"a stray backup, Install", kGeometryBackup, false, false},
            {"the uninstall backup, Install over an install", kUninstallBackup, true, false},
            {"a staged copy's name, Install", "CARS\\CAMARON\\TEXTURES.BIN.NEW", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.installFirst)
            Install();
        PutLink(c.link);
        if (HasFatalFailure())
            return;
        const FolderFiles before = GameFolderFiles();
        const FolderFiles outsideBefore = ReadFolderFiles(outsideFolder);
        if (!c.restore)
            ChooseGameFolder();

        EXPECT_FALSE(c.restore ? RestoreOriginal() : InstallMod());
        std::vector<SeenDialog> expected = {LinkBox(Path(c.link))};
        if (!c.restore)
            expected.insert(expected.begin(), FolderDialog());
        EXPECT_EQ(driver.Seen(), expected);
        EXPECT_EQ(GameFolderFiles(), before);
        EXPECT_EQ(ReadFolderFiles(outsideFolder), outsideBefore);
        TearDown();
    }
}

TEST_F(OwnFilesTest, ALinkThatTakesACarFilesNameMidwayBringsNoFileIn)
{
    // Another program swaps the car's geometry for a link to a file elsewhere and back, as fast
    // as it can, while Install runs: whatever Install then does or refuses, the file elsewhere
    // stays where it is. A move by name would follow the link and bring that file in.
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SetUp();
        outsideFolder = MakeScratchFolder("outside");
        outside = outsideFolder + "GEOMETRY.BIN";
        const Bytes outsideBytes = PatternBytes(500, 77);
        WriteFileBytes(outside, outsideBytes);
        const std::string stop = outsideFolder + "stop";
        const std::string done = outsideFolder + "done";
        // Each swap is whole before the script looks for the stop file, and it stops by itself.
        ASSERT_TRUE(StartUnixScript("cd \"$1\" && ln -s \"$2\" swap.lnk && i=0 && "
                                    "while [ ! -e \"$3\" ] && [ $i -lt 5000 ]; do "
                                    "mv -f GEOMETRY.BIN keep.bin; mv -f swap.lnk GEOMETRY.BIN; "
                                    "mv -f GEOMETRY.BIN swap.lnk; mv -f keep.bin GEOMETRY.BIN; "
                                    "i=$((i+1)); done; touch \"$4\"",
                                    {game.carFolder, outside, stop, done}))
                << "the swapping script did not start";
        ASSERT_TRUE(WaitForPath(game.carFolder + "swap.lnk", true, 30000))
                << "the swapping script made no link";
        ChooseGameFolder();
        InstallMod();
        WriteFileBytes(stop, Bytes());
        ASSERT_TRUE(WaitForPath(done, true, 60000));

        EXPECT_EQ(ReadFileBytes(outside), outsideBytes);
        // Links left under any name go by the system's own removal, which never follows them.
        const std::string cleared = outsideFolder + "cleared";
        ASSERT_TRUE(StartUnixScript("cd \"$1\" && rm -f GEOMETRY.BIN* swap.lnk keep.bin; "
                                    "touch \"$2\"",
                                    {game.carFolder, cleared}) &&
                    WaitForPath(cleared, true, 30000));
        if (HasFailure())
            return;
    }
}

TEST_F(OwnFilesTest, ACarFolderThatIsADrivesRootWorksAsAnyOther)
{
    // The car's folder on a disk of its own, mounted into the game folder: its final path is the
    // drive's root, which keeps its backslash.
    // Outside the C: drive, whose own root would be the shorter name of a folder inside it.
    const std::string volume = TestProgramFolder() + "volume\\";
    RemoveTree(volume);
    MakeFolder(volume);
    WriteFileBytes(volume + "GEOMETRY.BIN", OriginalGeometry());
    WriteFileBytes(volume + "TEXTURES.BIN", OriginalTextures());
    RemoveTree(game.carFolder);
    const std::string carFolder = game.carFolder.substr(0, game.carFolder.size() - 1);
    // Else the link would go inside it.
    ASSERT_EQ(GetFileAttributesA(carFolder.c_str()), INVALID_FILE_ATTRIBUTES)
            << "the car's folder did not go";
    ASSERT_TRUE(MakeSymbolicLink(volume.substr(0, volume.size() - 1), carFolder));
    links.push_back(carFolder);
    ASSERT_TRUE(MapDrive('B', volume.substr(0, volume.size() - 1)));
    drive = 'B';
    // Wine takes a new drive into its names of Unix paths within a second or so.
    const auto finalPath = [&carFolder] {
        HANDLE folder =
                CreateFileW(Utf16TextOf(carFolder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        wchar_t final[MAX_PATH] = {};
        GetFinalPathNameByHandleW(folder, final, MAX_PATH, FILE_NAME_NORMALIZED);
        CloseHandle(folder);
        return std::wstring(final);
    };
    const ULONGLONG start = GetTickCount64();
    while (finalPath() != L"\\\\?\\B:\\" && GetTickCount64() - start < 10000)
        Sleep(50);
    ASSERT_EQ(finalPath(), L"\\\\?\\B:\\");
    original = GameFolderFiles();

    ChooseGameFolder();
    const bool installed = InstallMod();
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{InstalledText()});
    EXPECT_EQ(GameFolderFiles(), Installed(original));
    if (installed)
        ExpectRestoreGivesTheCarBack();
    RemoveTree(volume);
}

TEST_F(OwnFilesTest, AGameWhoseFoldersAreLinksWorksAsAnyOther)
{
    // The game moved to another place, its CARS and GLOBAL folders reached through links left
    // where they were.
    const GameFolder moved =
            MakeGameFolderAt(MakeScratchFolder("moved"), "CAMARON", GameGlobalMemory());
    const std::string folder = MakeScratchFolder("linked");
    for (const char* name : {"CARS", "GLOBAL"}) {
        ASSERT_TRUE(MakeSymbolicLink(moved.folder + name, folder + name)) << name;
        links.push_back(folder + name);
    }
    game.folder = folder;
    game.globalMemoryFile = folder + kGlobalMemory;
    game.carFolder = folder + "CARS\\CAMARON\\";
    original = GameFolderFiles();
    ASSERT_EQ(original, ReadFolderFiles(moved.folder));

    Install();
    EXPECT_EQ(GameFolderFiles(), Installed(original));
    EXPECT_TRUE(RestoreOriginal());
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{UninstalledText()});
    FolderFiles restored = GameFolderFiles();
    restored.erase(kUninstallBackup);
    EXPECT_EQ(restored, original);
}

} // namespace
