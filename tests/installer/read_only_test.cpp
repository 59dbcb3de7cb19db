// Windows refuses to replace a read-only file by a rename, which Wine allows; the tier that runs
// these tests under strict_rename.c (StrictWine.*) holds the program to Windows' rule.
#include <gtest/gtest.h>

#include "installer/install.h"
#include "installer/restore.h"
#include "tests/installer/command_test.h"

namespace {

class ReadOnlyTest : public CommandTest {
protected:
    // Every file of the game folder that carries the read-only mark.
    std::vector<std::string> ReadOnlyFiles() const
    {
        std::vector<std::string> marked;
        for (const auto& file : GameFolderFiles())
            if (IsReadOnly(Path(file.first.c_str())))
                marked.push_back(file.first);
        return marked;
    }
};

TEST_F(ReadOnlyTest, CopiesOfReadOnlyModFilesAreNotReadOnlyAndRestoreFinishes)
{
    SetReadOnly(package->folder + "GEOMETRY.BIN", true);
    SetReadOnly(package->folder + "TEXTURES.BIN", true);
    ChooseGameFolder();
    ASSERT_TRUE(InstallMod());
    EXPECT_EQ(GameFolderFiles(), Installed(original));
    EXPECT_EQ(ReadOnlyFiles(), std::vector<std::string>{});
    // A second install replaces the first one's files, and Restore the second one's.
    driver.Clear();
    ChooseGameFolder();
    ASSERT_TRUE(InstallMod());
    EXPECT_EQ(ReadOnlyFiles(), std::vector<std::string>{});
    ExpectRestoreGivesTheCarBack();
    EXPECT_EQ(ReadOnlyFiles(), std::vector<std::string>{});
    SetReadOnly(package->folder + "GEOMETRY.BIN", false);
    SetReadOnly(package->folder + "TEXTURES.BIN", false);
}

TEST_F(ReadOnlyTest, RestoreFinishesOverTheReadOnlyFilesOfAnEarlierVersion)
{
    // An earlier version copied the mark of read-only mod files onto the installed car files.
    ChooseGameFolder();
    ASSERT_TRUE(InstallMod());
    SetReadOnly(Path(kGeometry), true);
    SetReadOnly(Path(kTextures), true);
    ExpectRestoreGivesTheCarBack();
    EXPECT_EQ(ReadOnlyFiles(), std::vector<std::string>{});
}

} // namespace
