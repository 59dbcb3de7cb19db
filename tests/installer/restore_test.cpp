/*
 * Runs RestoreOriginal against a game folder in various states and checks its result, the dialogs
 * that it showed and the whole content of the folder afterwards. Most tests call Install first,
 * which also makes the folder known through modState, so the restore that follows does not ask for
 * it. The driver answers and records the dialogs, and its record is cleared between commands so
 * that Seen() holds those of the restore alone. Expected folders are built from `original`, the
 * fixture's picture of the game folder before any mod.
 */
#include "installer/restore.h"

#include <gtest/gtest.h>

#include "installer/install.h"
#include "tests/installer/command_test.h"

namespace {

// Expected as a second box, after the one that names the saved record that could not be opened.
const char kBackupNotFound[] =
        "Car configuration backup not found. Probably the mod was installed using earlier version.";

class RestoreTest : public CommandTest {
protected:
    // Installs the mod into the game folder and forgets the dialogs that it showed.
    void Install()
    {
        // The answer has to be waiting before InstallMod opens its folder dialog. A failed ASSERT
        // leaves only this helper, so the calling test would still run on.
        ChooseGameFolder();
        ASSERT_TRUE(InstallMod());
        driver.Clear();
    }
    // The box of a backup that is not there to move back.
    SeenDialog CannotMove(const std::string& name) const
    {
        // The backup is the source of the move, so its absence gives "file not found" whether or
        // not the installed file is there.
        return Box(WithSystemReason("Uninstallation failed. Cannot move filee: " + game.carFolder +
                                            name + ".BAK to " + game.carFolder + name,
                                    ERROR_FILE_NOT_FOUND));
    }
    // The original game folder with the saved record left behind, as a restore leaves it.
    FolderFiles Restored() const
    {
        // Fits only a mod with a configuration: at() throws when the install has saved no record.
        FolderFiles files = original;
        files[kUninstallBackup] = Installed(original).at(kUninstallBackup);
        return files;
    }
};

TEST_F(RestoreTest, RightAfterAnInstallItUsesTheKnownFolderAndPutsEverythingBack)
{
    Install();
    EXPECT_TRUE(RestoreOriginal());
    EXPECT_EQ(driver.Seen(), (std::vector<SeenDialog>{Box(UninstalledText())}));
    EXPECT_EQ(GameFolderFiles(), Restored());
}

TEST_F(RestoreTest, WithoutAKnownFolderItAsks)
{
    struct AskCase {
        const char* name;
        bool cancelledInstall;
        bool cancel;
    };
    const AskCase cases[] = {
            {"as the first command", false, false},
            {"after a cancelled install", true, false},
            {"cancelled", false, true},
    };
    for (const AskCase& ask : cases) {
        SCOPED_TRACE(ask.name);
        // gtest has already run SetUp once for the test; each case runs it again, or the folder
        // chosen in the first case would still be known in the second and no folder dialog would
        // appear.
        SetUp();
        if (ask.cancelledInstall) {
            driver.CancelFolder();
            ASSERT_FALSE(InstallMod());
            driver.Clear();
        }
        if (ask.cancel)
            driver.CancelFolder();
        else
            ChooseGameFolder();

        // Nothing was installed: the record step reports the missing backup and the first move
        // fails, so nothing changes.
        EXPECT_FALSE(RestoreOriginal());
        // Cancelling gives two dialogs. Otherwise there are four, in this order: the folder
        // dialog, the failed open, the missing backup and the failed move of GEOMETRY.BIN.
        // TEXTURES.BIN is not named because the first failed move ends the restore.
        const std::vector<SeenDialog> expected =
                ask.cancel ? std::vector<SeenDialog>{FolderDialog(), Box("Installation canceled.")}
                           : std::vector<SeenDialog>{
                                     FolderDialog(),
                                     Box(WithSystemReason("Failed to open file: " +
                                                                  Path(kUninstallBackup),
                                                          ERROR_FILE_NOT_FOUND)),
                                     Box(kBackupNotFound), CannotMove("GEOMETRY.BIN")};
        EXPECT_EQ(driver.Seen(), expected);
        // A chosen folder stays known even though the restore failed; a cancelled dialog leaves
        // none.
        EXPECT_EQ(modState.gameFolder, ask.cancel ? "" : game.folder);
        EXPECT_EQ(GameFolderFiles(), original);
    }
}

TEST_F(RestoreTest, AShortSavedRecordIsNotWrittenButTheAssetsComeBack)
{
    Install();
    // Fifty bytes are fewer than the 84 of a full record.
    const Bytes shortRecord = PatternBytes(50, 34);
    WriteFileBytes(Path(kUninstallBackup), shortRecord);
    // Read between the install and the restore, so it holds the mod's record, which is expected to
    // stay.
    const Bytes installedGlobal = GameFolderFiles().at(kGlobalMemory);

    // The unusable record is reported, yet the command still counts as a success because both
    // assets moved back.
    EXPECT_TRUE(RestoreOriginal());
    EXPECT_EQ(driver.Seen(), (std::vector<SeenDialog>{Box("Failed to load data from file: " +
                                                          Path(kUninstallBackup)),
                                                      Box(UninstalledText())}));
    FolderFiles expected = original;
    expected[kGlobalMemory] = installedGlobal;
    expected[kUninstallBackup] = shortRecord;
    EXPECT_EQ(GameFolderFiles(), expected);
}

TEST_F(RestoreTest, LaterRestoresLeaveARecordThatChangedSinceAndStopAtTheMissingBackups)
{
    Install();
    ASSERT_TRUE(RestoreOriginal());
    // The game or another tool writes the record after the restore: the record saved for the
    // install that was restored is older, and is never written again.
    for (const std::uint8_t seed : {std::uint8_t{55}, std::uint8_t{56}}) {
        SCOPED_TRACE(seed);
        const CarConfigRecord changed = PatternRecord(seed, 0);
        WriteFileBytes(Path(kGlobalMemory),
                       WithRecord(original[kGlobalMemory], Position(), changed, true));
        // Taken after the changed record is written, so any write by the restore would show as a
        // difference.
        const FolderFiles before = GameFolderFiles();
        driver.Clear();

        // The restore above used up the .BAK files, so the first move fails in both rounds. The
        // saved record is still in the folder, but no box mentions it and the game file keeps the
        // changed one.
        EXPECT_FALSE(RestoreOriginal());
        EXPECT_EQ(driver.Seen(), (std::vector<SeenDialog>{CannotMove("GEOMETRY.BIN")}));
        EXPECT_EQ(GameFolderFiles(), before);
    }
}

TEST_F(RestoreTest, AModWithoutConfigurationMovesOnlyTheAssetsBack)
{
    // Has to come before Install, which installs the mod that modState describes.
    UseModWithoutConfiguration();
    Install();

    EXPECT_TRUE(RestoreOriginal());
    EXPECT_EQ(driver.Seen(), (std::vector<SeenDialog>{Box(UninstalledText())}));
    // Compared with `original` and not Restored(): without a configuration no saved record is
    // made, so none is left behind.
    EXPECT_EQ(GameFolderFiles(), original);
}

TEST_F(RestoreTest, AGameFileThatRefusesTheRecordIsReportedBeforeAnyAssetMoves)
{
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "cut short");
        SetUp();
        Install();
        const std::string global = Path(kGlobalMemory);
        SeenDialog refusal;
        if (readOnly) {
            SetReadOnly(global, true);
            refusal = Box(WithSystemReason("Failed to open file for writing: " + global,
                                           ERROR_ACCESS_DENIED));
        } else {
            Bytes cut = GameFolderFiles().at(kGlobalMemory);
            // The file now ends 300 bytes after Position(), too early for the whole record to fit.
            cut.resize(Position() + 300);
            WriteFileBytes(global, cut);
            refusal = Box("Record of car CAMARON lies beyond the end of file: " + global);
        }
        // The backups of both assets are in place here, so the moves could succeed; an unchanged
        // folder shows that the refusal came before them.
        const FolderFiles before = GameFolderFiles();

        EXPECT_FALSE(RestoreOriginal());
        EXPECT_EQ(driver.Seen(), (std::vector<SeenDialog>{refusal}));
        EXPECT_EQ(GameFolderFiles(), before);
    }
}

TEST_F(RestoreTest, InstallInstallRestoreGivesTheOriginalGameFileBack)
{
    Install();
    // Kept from before the second install, which must not save again: it would store the first
    // mod's record, and the restore would then bring back that mod and not the original.
    const Bytes savedByFirst = GameFolderFiles().at(kUninstallBackup);
    // A second mod over the first, without a restore between them.
    modState.carConfig = PatternRecord(41, 0);
    Install();
    EXPECT_EQ(GameFolderFiles().at(kUninstallBackup), savedByFirst);
    // The second mod's record is laid over the original game file, so nothing of the first mod's
    // record may remain in it.
    EXPECT_EQ(GameFolderFiles().at(kGlobalMemory),
              WithRecord(original[kGlobalMemory], Position(), modState.carConfig, true));

    EXPECT_TRUE(RestoreOriginal());
    EXPECT_EQ(driver.Seen(), (std::vector<SeenDialog>{Box(UninstalledText())}));
    EXPECT_EQ(GameFolderFiles().at(kGlobalMemory), original[kGlobalMemory]);
    EXPECT_EQ(GameFolderFiles(), Restored());
}

} // namespace
