// Install with the game folder on a small file system whose free space is swept over the
// steps of the install: each copy of a mod file and the uninstall backup in turn find the disk
// full. Whatever the free space, a failed install changes nothing and a successful one is
// undone by Restore original.
#include <gtest/gtest.h>

#include <cstdlib>

#include "installer/install.h"
#include "installer/restore.h"
#include "tests/installer/command_test.h"

namespace {

constexpr std::size_t kPage = 4096; // the small file system's unit of space

// The small file system that tools/wine-env.sh mounts, as a C:\ folder with "\", or why there
// is none.
bool SmallDisk(std::string& folder)
{
    const char* state = std::getenv("SETUP_SMALL_DISK");
    folder = state == nullptr ? "unavailable: SETUP_SMALL_DISK is not set" : state;
    if (folder.compare(0, 3, "C:\\") != 0)
        return false;
    folder += "\\";
    return true;
}

class FullDiskTest : public CommandTest {
protected:
    // The game folder on the small disk, and the mod's files large enough to fill pages.
    void MakeGameOnDisk(const std::string& disk)
    {
        DeleteFileA((disk + "filler").c_str());
        RemoveTree(disk + "game\\");
        MakeFolder(disk + "game\\");
        game = MakeGameFolderAt(disk + "game\\", "CAMARON", GameGlobalMemory());
        original = ReadFolderFiles(game.folder);
        WriteFileBytes(package->folder + "GEOMETRY.BIN", PatternBytes(10 * kPage - 100, 51));
        WriteFileBytes(package->folder + "TEXTURES.BIN", PatternBytes(15 * kPage - 100, 52));
    }
    // Leaves exactly `pages` of free space, taking the rest with a filler file.
    void LeaveFree(const std::string& disk, std::size_t pages)
    {
        ULARGE_INTEGER free;
        ASSERT_TRUE(GetDiskFreeSpaceExA(disk.c_str(), &free, nullptr, nullptr));
        const unsigned long long wanted = pages * kPage;
        ASSERT_GE(free.QuadPart, wanted) << "the small disk is too small for the case";
        WriteFileBytes(disk + "filler", Bytes(static_cast<std::size_t>(free.QuadPart - wanted), 0));
        ASSERT_TRUE(GetDiskFreeSpaceExA(disk.c_str(), &free, nullptr, nullptr));
        ASSERT_EQ(free.QuadPart, wanted);
    }
};

TEST_F(FullDiskTest, AnInstallThatRunsOutOfSpaceChangesNothing)
{
    std::string disk;
    ASSERT_TRUE(SmallDisk(disk)) << "No small file system for the full-disk cases: " << disk
                                 << ". Run the Windows tests through tools/wine-env.sh as root.";
    // Enough for both staged copies (10 and 15 pages), the uninstall backup, the install record
    // and the work record (1 page each).
    int failed = 0;
    for (std::size_t pages = 0; pages <= 29; ++pages) {
        SCOPED_TRACE(std::to_string(pages) + " pages free");
        SetUp();
        MakeGameOnDisk(disk);
        LeaveFree(disk, pages);
        const FolderFiles before = GameFolderFiles();
        ChooseGameFolder();

        const bool installed = InstallMod();
        const std::vector<std::string> texts = driver.MessageTexts();
        ASSERT_EQ(texts.size(), 1u);
        if (installed) {
            EXPECT_EQ(texts[0], InstalledText());
            EXPECT_EQ(GameFolderFiles(), Installed(before));
        } else {
            ++failed;
            const bool namesTheStep =
                    texts[0].rfind("Installation failed. Cannot copy from: ", 0) == 0 ||
                    texts[0] == "Failed to save data to file: " + Path(kUninstallBackup) ||
                    texts[0] == "Failed to save data to file: " + Path(kInstallRecord) ||
                    texts[0] == "Failed to save data to file: " + game.carFolder +
                                        "CARSETUP_INSTALLING";
            EXPECT_TRUE(namesTheStep) << texts[0];
            EXPECT_EQ(GameFolderFiles(), before);
        }
        DeleteFileA((disk + "filler").c_str());
        driver.Clear();
        RestoreOriginal();
        FolderFiles restored = GameFolderFiles();
        restored.erase(kUninstallBackup);
        EXPECT_EQ(restored, original);
        if (HasFailure())
            return;
    }
    // The sweep reached both kinds of outcome: it went through the install's steps.
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, 30);
}

} // namespace
