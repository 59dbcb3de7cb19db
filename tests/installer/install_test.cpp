/*
 * Runs the Install command on real scratch folders while a driver answers its dialogs, then
 * compares the dialogs shown and the files of the game folder with what the case expects. A test
 * spoils the folder, takes a snapshot, queues the folder choice with ChooseGameFolder and calls
 * InstallMod, in that order. A refused install must leave the snapshot as it was, and a successful
 * one must match Installed(), which works out the result from the files before. Tests that loop
 * over cases call SetUp again so that no case inherits the last one's files.
 */
#include "installer/install.h"

#include <gtest/gtest.h>

#include <functional>

#include "gamedata/car_record_file.h"
#include "installer/restore.h"
#include "rules/install_rules.h"
#include "tests/installer/command_test.h"

namespace {

using InstallTest = CommandTest;

TEST_F(InstallTest, CancellingTheFolderDialogChangesNothing)
{
    driver.CancelFolder();
    EXPECT_FALSE(InstallMod());
    EXPECT_EQ(driver.Seen(),
              (std::vector<SeenDialog>{FolderDialog(), Box("Installation canceled.")}));
    // A cancelled dialog must not leave a folder remembered for the next command.
    EXPECT_EQ(modState.gameFolder, "");
    EXPECT_EQ(GameFolderFiles(), original);
}

TEST_F(InstallTest, AFileThatDoesNotOpenStopsTheInstallFirst)
{
    // The box's second line: the system's reason, or, where the folder lacks what the game
    // has, that it is not the game's folder.
    struct MissingCase {
        // The file that the case deletes, which is also the one the box has to name.
        std::string path;
        bool hasConfig;
        // Only the global memory file's absence is told as a wrong folder. A missing car file or
        // package file gets the system's reason, since the folder may well be the game's.
        std::string second;
    };
    // Worked out once, before the loop calls SetUp again, as are the paths in the table; they stay
    // right only because SetUp gives the game folder the same name each time.
    const std::string notTheGame = game.folder + " does not look like the game's main folder: ";
    const std::vector<MissingCase> cases = {
            {Path(kGlobalMemory), true, notTheGame + "it has no GLOBAL\\GLOBALMEMORYFILE.BIN."},
            // checked even when no record is written
            {Path(kGlobalMemory), false, notTheGame + "it has no GLOBAL\\GLOBALMEMORYFILE.BIN."},
            {Path(kGeometry), true, SystemWords(ERROR_FILE_NOT_FOUND)},
            {Path(kTextures), true, SystemWords(ERROR_FILE_NOT_FOUND)},
            {TestProgramFolder() + "MOD\\README.TXT", true, SystemWords(ERROR_FILE_NOT_FOUND)},
    };
    for (const MissingCase& missing : cases) {
        SCOPED_TRACE(missing.path);
        SetUp();
        modState.hasConfig = missing.hasConfig;
        ASSERT_TRUE(DeleteFileA(missing.path.c_str()));
        // Taken after the deletion, so the comparison below shows that the refused install neither
        // brought the file back nor touched the others.
        const FolderFiles before = GameFolderFiles();
        ChooseGameFolder();

        EXPECT_FALSE(InstallMod());
        EXPECT_EQ(driver.Seen(),
                  (std::vector<SeenDialog>{
                          FolderDialog(),
                          Box("Failed to open file: " + missing.path + "\r\n" + missing.second)}));
        EXPECT_EQ(GameFolderFiles(), before);
    }
    // A folder without the cars' folder is not the game's either.
    SetUp();
    // The global memory file is still there, so the first file that does not open is the geometry.
    // Its box blames the folder here, unlike the case above where only the geometry was missing.
    RemoveTree(game.folder + "CARS");
    ChooseGameFolder();
    EXPECT_FALSE(InstallMod());
    EXPECT_EQ(driver.Seen(),
              (std::vector<SeenDialog>{FolderDialog(),
                                       Box("Failed to open file: " + Path(kGeometry) + "\r\n" +
                                           notTheGame + "it has no CARS folder.")}));
}

TEST_F(InstallTest, ACheckThatFailsWhileALargeGameFileIsSearchedStopsTheInstallAsEver)
{
    // A global memory file this large is searched while the later checks run. One that fails
    // meanwhile is told as before, nothing changes, and the file is let go by the time the
    // command ends; the next Install finds the record near the file's end.
    const std::size_t length = static_cast<std::size_t>(kTwoReadersFrom);
    // Near the end of the file, so that a search from the start has nearly the whole length to go
    // through and can still be running when a later check fails.
    const std::size_t marker = length - 8192;
    const Bytes global = GlobalMemoryBytes(length, marker);
    // `make` spoils the folder and `undo` mends it, so the same folder serves the refused install
    // and the one that succeeds. Both run after SetUp, but `text` is fixed when the table is
    // built.
    struct FailingCheck {
        const char* what;
        std::function<void()> make, undo;
        std::string text;
    };
    const std::vector<FailingCheck> checks = {
            {"a car file that does not open", [&] { DeleteFileA(Path(kTextures).c_str()); },
             [&] { WriteFileBytes(Path(kTextures), OriginalTextures()); },
             "Failed to open file: " + Path(kTextures) + "\r\n" +
                     SystemWords(ERROR_FILE_NOT_FOUND)},
            {"a backup of the player's", [&] { WriteFileBytes(Path(kGeometryBackup), Bytes(10)); },
             [&] { DeleteFileA(Path(kGeometryBackup).c_str()); },
             "Installation failed. A file that this program did not make has a name it needs: " +
                     Path(kGeometryBackup) +
                     "\r\nIf an earlier install made it, run Restore original first; otherwise "
                     "move it elsewhere and try again."},
    };
    for (const FailingCheck& check : checks) {
        SCOPED_TRACE(check.what);
        SetUp();
        WriteFileBytes(Path(kGlobalMemory), global);
        check.make();
        const FolderFiles before = GameFolderFiles();
        ChooseGameFolder();

        EXPECT_FALSE(InstallMod());
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{check.text});
        EXPECT_EQ(GameFolderFiles(), before);
        // Share mode 0 makes the open fail while another handle to the file exists, so success
        // proves that the command's reading has ended and its handle is closed.
        HANDLE alone = CreateFileA(Path(kGlobalMemory).c_str(), GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(alone, INVALID_HANDLE_VALUE) << "the global memory file is still held";
        // This handle shares nothing, so it has to go before the second install, which needs to
        // open the same file.
        CloseHandle(alone);

        check.undo();
        // Drops the dialogs of the refused attempt and its answers before the folder is chosen
        // again.
        driver.Clear();
        ChooseGameFolder();
        EXPECT_TRUE(InstallMod());
        // Compares the whole file, not just the record: a write at the wrong place would show up
        // too.
        EXPECT_EQ(ReadFileBytes(Path(kGlobalMemory)),
                  WithRecord(global, RecordPosition(marker, "CAMARON"), modState.carConfig,
                             ExtraBlocks()));
    }
}

TEST_F(InstallTest, InstallsTheAssetsAndTheRecordAfterBackingThemUp)
{
    ChooseGameFolder();
    EXPECT_TRUE(InstallMod());
    EXPECT_EQ(driver.Seen(), (std::vector<SeenDialog>{FolderDialog(), Box(InstalledText())}));
    EXPECT_EQ(modState.gameFolder, game.folder);
    // Checks that the program's own path building agrees with the names the tests use, since the
    // file comparisons in the other tests rest on those.
    const GamePaths paths = GamePathsFor(modState.gameFolder, modState.info.car_folder, '\\');
    EXPECT_EQ(paths.globalMemoryFile, Path(kGlobalMemory));
    EXPECT_EQ(paths.carFolder, game.carFolder);
    EXPECT_EQ(paths.uninstallBackup, Path(kUninstallBackup));
    EXPECT_EQ(GameFolderFiles(), Installed(original));
}

TEST_F(InstallTest, WithTheSwitchOffOnlyTheBaseBlockIsWrittenButAllBlocksAreSaved)
{
    // A later mod may write the extra blocks: the saved record keeps the car's own, and stores
    // the switch as 0 to say that it holds them.
    modState.carConfig = PatternRecord(40, -1);
    ChooseGameFolder();
    EXPECT_TRUE(InstallMod());

    const Bytes& global = original[kGlobalMemory];
    const std::size_t position = Position();
    // The saved record is put together by hand: 64 bytes from offset 16 of the record, 6 from 296,
    // 6 from 310 and eight zero bytes, 84 in all. This is the whole length that the other tests
    // use.
    const Bytes backup = Join({Slice(global, position + 16, 64), Slice(global, position + 296, 6),
                               Slice(global, position + 310, 6), Bytes(8, 0)});
    const FolderFiles files = GameFolderFiles();
    // The two files that matter here are compared first on their own, so a failure says which of
    // them is wrong; the last check then covers the rest of the folder.
    EXPECT_EQ(files.at(kUninstallBackup), backup);
    EXPECT_EQ(files.at(kGlobalMemory), WithRecord(global, position, modState.carConfig, false));
    EXPECT_EQ(files, Installed(original));
}

TEST_F(InstallTest, AModWithoutConfigurationLeavesTheGlobalMemoryFileAlone)
{
    UseModWithoutConfiguration();
    ChooseGameFolder();

    EXPECT_TRUE(InstallMod());
    EXPECT_EQ(driver.Seen(), (std::vector<SeenDialog>{FolderDialog(), Box(InstalledText())}));
    EXPECT_EQ(GameFolderFiles(), Installed(original));
    // Asked outright as well, so that the absence of a saved record does not rest on Installed()
    // alone.
    EXPECT_EQ(GameFolderFiles().count(kUninstallBackup), 0u);
}

TEST_F(InstallTest, AnAssetThatCannotBeReplacedStopsTheInstallWithNothingChanged)
{
    for (const std::string name : {"GEOMETRY.BIN", "TEXTURES.BIN"}) {
        SCOPED_TRACE(name);
        SetUp();
        // The attribute keeps the file from being replaced while it can still be read, so the
        // checks that open it pass and the failure comes in the middle of the work.
        SetReadOnly(game.carFolder + name, true);
        ChooseGameFolder();

        EXPECT_FALSE(InstallMod());
        EXPECT_EQ(driver.Seen(),
                  (std::vector<SeenDialog>{
                          FolderDialog(),
                          Box("Installation failed. Cannot copy from: " + package->folder + name +
                              " to: " + game.carFolder + name)}));
        // The other asset could have been replaced, so equality here also shows that a
        // half-finished install was taken back.
        EXPECT_EQ(GameFolderFiles(), original);
        // Cleared before the next case, because Windows refuses to delete or overwrite a file that
        // is read-only.
        SetReadOnly(game.carFolder + name, false);
    }
}

TEST_F(InstallTest, NoAssetIsReplacedWithoutItsBackup)
{
    for (const std::string name : {"GEOMETRY.BIN", "TEXTURES.BIN"}) {
        SCOPED_TRACE(name);
        SetUp();
        // A folder of the backup's name: the car's file cannot become its backup.
        const std::string source = game.carFolder + name;
        // A folder is not taken for a backup file of the player's, so the install gets past that
        // check and fails only when it comes to move the car's file.
        MakeFolder(source + ".BAK");
        ChooseGameFolder();

        EXPECT_FALSE(InstallMod());
        EXPECT_EQ(driver.Seen(),
                  (std::vector<SeenDialog>{FolderDialog(),
                                           Box("Installation failed. Cannot back up: " + source +
                                               " to: " + source + ".BAK")}));
        // Equal although the .BAK folder still stands there: the listing holds files, and an empty
        // folder adds none.
        EXPECT_EQ(GameFolderFiles(), original);
    }
}

TEST_F(InstallTest, TheSavedRecordIsKeptOnlyOverAnInstallNotRestored)
{
    const Bytes oldGeometry = PatternBytes(300, 31);
    const Bytes oldTextures = PatternBytes(400, 32);
    // Made from other bytes than the game's file, so a saved record that was kept can be told from
    // one written anew.
    const Bytes stale = UninstallBackupBytes(PatternBytes(8192, 33), Position(), true, 0);
    struct KeepCase {
        const char* name;
        bool geometryBackup;
        bool texturesBackup;
        std::size_t uninstallSize; // 0: no uninstall backup file
        // Whether the old saved record must survive. It does when at least one asset backup shows
        // that the earlier install was never undone: saving again would then store the mod's
        // values as the car's own.
        bool kept;
    };
    // In the third case there is nothing to keep, so a new record is saved. In the last the file
    // is a leftover of a restored install and has to be replaced.
    const KeepCase cases[] = {
            {"both backups and a whole saved record", true, true, 84, true},
            {"one backup (an interrupted restore) and a whole saved record", true, false, 84, true},
            {"both backups, no saved record", true, true, 0, false},
            {"no backups: the install was restored", false, false, 84, false},
    };
    for (const KeepCase& keep : cases) {
        SCOPED_TRACE(keep.name);
        SetUp();
        if (keep.geometryBackup)
            WriteFileBytes(Path(kGeometryBackup), oldGeometry);
        if (keep.texturesBackup)
            WriteFileBytes(Path(kTexturesBackup), oldTextures);
        if (keep.uninstallSize > 0)
            WriteFileBytes(Path(kUninstallBackup), Slice(stale, 0, keep.uninstallSize));
        // The install that made the backups recorded them, and whether it saved the record.
        if (keep.geometryBackup || keep.texturesBackup)
            WriteFileBytes(Path(kInstallRecord), InstallRecordBytes(keep.uninstallSize > 0));
        const FolderFiles before = GameFolderFiles();
        ChooseGameFolder();

        EXPECT_TRUE(InstallMod());
        EXPECT_EQ(driver.Seen(), (std::vector<SeenDialog>{FolderDialog(), Box(InstalledText())}));
        // Existing asset backups are never replaced either.
        FolderFiles expected = Installed(before);
        // Installed() works from the files before, which here include the earlier install's; the
        // old backup has to win over the file now in place, which is not the original.
        if (keep.geometryBackup)
            expected[kGeometryBackup] = oldGeometry;
        if (keep.texturesBackup)
            expected[kTexturesBackup] = oldTextures;
        if (keep.kept)
            expected[kUninstallBackup] = stale;
        EXPECT_EQ(GameFolderFiles(), expected);
    }
}

TEST_F(InstallTest, ABackupThatNoInstallRecordedIsThePlayersAndStopsIt)
{
    // A player's own copy under a backup's name, or the backups of an install by an earlier
    // version, which kept no record: Install would take them for its own and discard the car's
    // files. Restore original puts such backups back.
    struct BackupCase {
        const char* name;
        std::vector<const char*> backups;
        // A saved record, even a whole one, does not vouch for the backups beside it; only the
        // install record does.
        bool savedRecord;
    };
    const BackupCase cases[] = {
            {"the player's copy of the geometry", {kGeometryBackup}, false},
            {"the player's copy of the textures", {kTexturesBackup}, false},
            {"both, and a saved record of an earlier version",
             {kGeometryBackup, kTexturesBackup},
             true},
    };
    for (const BackupCase& backup : cases) {
        SCOPED_TRACE(backup.name);
        SetUp();
        for (const char* path : backup.backups)
            WriteFileBytes(Path(path), PatternBytes(10, 7));
        if (backup.savedRecord)
            WriteFileBytes(Path(kUninstallBackup),
                           UninstallBackupBytes(PatternBytes(8192, 35), Position(), false, -1));
        const FolderFiles before = GameFolderFiles();
        ChooseGameFolder();

        EXPECT_FALSE(InstallMod());
        // The box names one file only. The geometry's backup is listed first in the case with
        // both, which matches the order of the check.
        const std::string found = Path(backup.backups[0]);
        EXPECT_EQ(driver.MessageTexts(),
                  std::vector<std::string>{
                          "Installation failed. A file that this program did not make has a name "
                          "it needs: " +
                          found +
                          "\r\nIf an earlier install made it, run Restore original first; "
                          "otherwise move it elsewhere and try again."});
        EXPECT_EQ(GameFolderFiles(), before);
    }
}

TEST_F(InstallTest, AFailureAfterTheAssetsPutEverythingBack)
{
    // A folder of the backup file's name cannot be written as a file: the assets already in
    // place go back, and the record is never written.
    MakeFolder(Path(kUninstallBackup));
    ChooseGameFolder();

    EXPECT_FALSE(InstallMod());
    // Windows answers an attempt to open a folder as a file for writing with "access denied",
    // hence the reason in the box.
    EXPECT_EQ(driver.Seen(),
              (std::vector<SeenDialog>{
                      FolderDialog(),
                      Box(WithSystemReason("Failed to save data to file: " + Path(kUninstallBackup),
                                           ERROR_ACCESS_DENIED))}));
    // The assets were already in place when the backup failed, so this shows that they were put
    // back and their backups removed.
    EXPECT_EQ(GameFolderFiles(), original);
}

TEST_F(InstallTest, TheRecordIsCheckedBeforeAnythingChanges)
{
    enum class Change { UnknownCar, EmptyFile, NoMarker, ShortFile, ReadOnly };
    struct CheckCase {
        const char* name;
        Change change;
    };
    const CheckCase cases[] = {
            {"a car unknown to the catalogue", Change::UnknownCar},
            {"an empty global memory file", Change::EmptyFile},
            {"no marker", Change::NoMarker},
            {"the record one byte past the file's end", Change::ShortFile},
            {"a read-only global memory file", Change::ReadOnly},
    };
    for (const CheckCase& check : cases) {
        SCOPED_TRACE(check.name);
        SetUp();
        const std::string global = Path(kGlobalMemory);
        // Filled in by each branch rather than in the table, because the text and the owner window
        // come from the fixture as SetUp has just left it.
        SeenDialog refusal;
        switch (check.change) {
        case Change::UnknownCar:
            modState.info.car_folder = "NOSUCHCAR";
            // The folder is made for the same unknown name, so the car's files open and nothing
            // but the catalogue can refuse it.
            MakeGameFolder("NOSUCHCAR", GameGlobalMemory());
            refusal = Box("Car NOSUCHCAR is not supported by this installer.");
            break;
        case Change::EmptyFile:
            WriteFileBytes(global, Bytes{});
            // This box is expected without a title or an owner window, while the next one has
            // both.
            refusal = InformationBox("Failed to load data from: " + global, "", nullptr);
            break;
        case Change::NoMarker:
            WriteFileBytes(global, PatternBytes(8192, 9));
            refusal = InformationBox(
                    "Unsupported GlobalMemoryFile.bin file!\r\nReport this to author.", "Error",
                    owner.window);
            break;
        case Change::ShortFile:
            // The record's last block is 6 bytes at offset 310 and so ends at 316. Keeping 315
            // bytes from the record's start cuts off exactly its last byte.
            WriteFileBytes(global, Slice(original[kGlobalMemory], 0, Position() + 315));
            refusal = Box("Record of car CAMARON lies beyond the end of file: " + global);
            break;
        case Change::ReadOnly:
            // The file can still be read and its record found; only opening it for writing fails,
            // and that is tried before the assets are touched.
            SetReadOnly(global, true);
            refusal = Box(WithSystemReason("Failed to open file for writing: " + global,
                                           ERROR_ACCESS_DENIED));
            break;
        }
        const FolderFiles before = GameFolderFiles();
        ChooseGameFolder();

        EXPECT_FALSE(InstallMod());
        EXPECT_EQ(driver.Seen(), (std::vector<SeenDialog>{FolderDialog(), refusal}));
        EXPECT_EQ(GameFolderFiles(), before);
        // The install must not clear the attribute to get its way, nor leave it set on a file that
        // did not have it.
        EXPECT_EQ(IsReadOnly(global), check.change == Change::ReadOnly);
    }
}

} // namespace

namespace {

// A game folder whose path, without its final "\", is `length` characters long.
std::string GameFolderOfLength(std::size_t length)
{
    // The scratch folder's path has to be shorter than `length`: the subtraction at the end is
    // unsigned and would wrap around to a huge count.
    std::string folder = MakeScratchFolder("long");
    // Adds folders of 99 letters and a backslash while more than 101 characters are missing, which
    // keeps each name well below the limit for one component. From 50 characters to 255 it goes
    // 150, 250 and stops, and the last name gets the 5 letters left.
    while (folder.size() + 101 < length)
        folder += std::string(99, 'g') + "\\";
    return folder + std::string(length - folder.size(), 'g') + "\\";
}

class LongPathTest : public CommandTest {
protected:
    // Replaces the game folder that SetUp made, and `original` with it, as the later comparisons
    // would otherwise use the short folder's files.
    void UseGameFolderOfLength(std::size_t length)
    {
        const std::string folder = GameFolderOfLength(length);
        MakeFolder(folder);
        game = MakeGameFolderAt(folder, "CAMARON", GameGlobalMemory());
        original = ReadFolderFiles(game.folder);
    }
};

TEST_F(LongPathTest, AnInstallBeyondMaxPathIsUndoneByRestore)
{
    // With a folder of 230 characters the staged copies' paths pass 259, with one of 255 every
    // path in the game folder does: the file calls take them all in their long form.
    for (const std::size_t length : {200u, 230u, 255u}) {
        SCOPED_TRACE(length);
        SetUp();
        // For 230 the folder with its backslash has 231 characters;
        // "CARS\CAMARON\GEOMETRY.BIN.NEW" adds 29 and makes 260, one past the limit of 259, while
        // the same path without ".NEW" has 256 and fits.
        UseGameFolderOfLength(length);
        // The extra one is the final backslash. Without this check a wrong length could leave the
        // paths short, and the test would pass without reaching the long form.
        ASSERT_EQ(game.folder.size(), length + 1);
        ChooseGameFolder();
        // An assertion rather than an expectation, because a restore after a failed install would
        // say nothing.
        ASSERT_TRUE(InstallMod());
        EXPECT_EQ(GameFolderFiles(), Installed(original));
        ExpectRestoreGivesTheCarBack();
    }
}

TEST_F(InstallTest, AFolderNamedInAnyScriptIsInstalledIntoAndRestored)
{
    // Through the narrow calls such names came back as "?" or, full-width, as "Game": no folder,
    // or the complete game folder of that name beside it. Each is used as it is named.
    const std::string parent = MakeScratchFolder("scripts");
    // A complete game folder that an install could succeed in, so a name wrongly turned into
    // "Game" would not fail by itself; only its changed files would give it away.
    const GameFolder decoy = MakeGameFolderAt(parent + "Game\\", "CAMARON", GameGlobalMemory());
    const FolderFiles decoyFiles = ReadFolderFiles(decoy.folder);
    for (const auto& name : NamesInScripts()) {
        SCOPED_TRACE(name.first);
        SetUp();
        game = MakeGameFolderAt(parent + name.second + "\\", "CAMARON", GameGlobalMemory());
        // Read again because `game` now names another folder than the one SetUp made.
        original = GameFolderFiles();
        ChooseGameFolder();

        ASSERT_TRUE(InstallMod());
        // The name has to come back from the dialog byte for byte, with no letter replaced by "?"
        // or by a look-alike.
        EXPECT_EQ(modState.gameFolder, game.folder);
        EXPECT_EQ(GameFolderFiles(), Installed(original));
        ExpectRestoreGivesTheCarBack();
        EXPECT_EQ(ReadFolderFiles(decoy.folder), decoyFiles);
    }
}

TEST_F(InstallTest, ABoxOfAFileInAFolderNamedInAnyScriptShowsTheName)
{
    // Eight bytes of UTF-8 for four Cyrillic letters, written as escapes so that the source file's
    // encoding does not matter.
    const std::string folder = MakeScratchFolder("scripts") + "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\\";
    game = MakeGameFolderAt(folder, "CAMARON", GameGlobalMemory());
    // The path is UTF-8, so it goes through the wide call; a narrow one would read the bytes in
    // the ANSI code page and look for another name.
    ASSERT_TRUE(DeleteFileW(Utf16TextOf(Path(kGeometry)).c_str()));
    ChooseGameFolder();
    EXPECT_FALSE(InstallMod());
    // Has to stop the test when it fails, as the next line takes the second dialog by its index.
    ASSERT_EQ(driver.Seen().size(), 2u);
    EXPECT_EQ(driver.Seen()[1].wideText,
              Utf16TextOf(WithSystemReason("Failed to open file: " + Path(kGeometry),
                                           ERROR_FILE_NOT_FOUND)));
}

TEST_F(InstallTest, AFolderThePlayerCannotWriteSaysWhatToDo)
{
    // As a game under Program Files is for a player without administrator's rights.
    ASSERT_TRUE(SetFolderWritable(game.carFolder, false));
    ChooseGameFolder();
    // The result is only stored here, so that the folder is made writable again before anything is
    // judged; otherwise it could not be cleaned up.
    const bool installed = InstallMod();
    ASSERT_TRUE(SetFolderWritable(game.carFolder, true));
    EXPECT_FALSE(installed);
    // The box names the work record, which shows that it is written before any staged copy: the
    // install stops at its very first write.
    EXPECT_EQ(driver.Seen(),
              (std::vector<SeenDialog>{
                      FolderDialog(),
                      Box(WithSystemReason("Failed to save data to file: " + game.carFolder +
                                                   "CARSETUP_INSTALLING",
                                           ERROR_ACCESS_DENIED, true))}));
    EXPECT_EQ(GameFolderFiles(), original);
}

TEST_F(InstallTest, AnEmptyCarFolderIsRefusedBeforeAnythingIsTouched)
{
    // Without a name, the CARS folder itself would be taken for the car's folder.
    modState.info.car_folder = "";
    // With no record to write, the refusal cannot come from looking up the empty name in the
    // catalogue.
    modState.hasConfig = false;
    // Puts both car files straight into CARS, so that a command that went on with the empty name
    // would find what it needs there and do damage.
    WriteFileBytes(game.folder + "CARS\\GEOMETRY.BIN", OriginalGeometry());
    WriteFileBytes(game.folder + "CARS\\TEXTURES.BIN", OriginalTextures());
    const FolderFiles before = GameFolderFiles();
    // Makes sure that the bait is really in place; without it, the comparison below would prove
    // little.
    ASSERT_EQ(before.count("CARS\\GEOMETRY.BIN"), 1u);
    for (const bool install : {true, false}) {
        SCOPED_TRACE(install ? "Install" : "Restore original");
        driver.Clear();
        ChooseGameFolder();
        EXPECT_FALSE(install ? InstallMod() : RestoreOriginal());
        EXPECT_EQ(driver.MessageTexts(),
                  std::vector<std::string>{"Car folder in mod.ini is empty."});
        EXPECT_EQ(GameFolderFiles(), before);
        // Forgets the chosen folder, so that Restore original starts as Install did and not with
        // the folder that the first round left.
        modState.gameFolder.clear();
    }
}

} // namespace
