#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "installer/restore.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/game_fixture.h"
#include "win32/mod_state.h"

// The files of the game folder, by their paths below it.
const char kGlobalMemory[] = "GLOBAL\\GLOBALMEMORYFILE.BIN";
const char kGeometry[] = "CARS\\CAMARON\\GEOMETRY.BIN";
const char kTextures[] = "CARS\\CAMARON\\TEXTURES.BIN";
const char kGeometryBackup[] = "CARS\\CAMARON\\GEOMETRY.BIN.BAK";
const char kTexturesBackup[] = "CARS\\CAMARON\\TEXTURES.BIN.BAK";
const char kUninstallBackup[] = "CARS\\CAMARON\\CARSETUP_UNINSTALL";
const char kInstallRecord[] = "CARS\\CAMARON\\CARSETUP_INSTALLED";
// The names of the files that Install makes beside the car's own while it works, and of its work
// record: a player's file may stand under any of them.
const char* const kOwnNames[] = {
        "CARS\\CAMARON\\GEOMETRY.BIN.NEW",       "CARS\\CAMARON\\GEOMETRY.BIN.OLD",
        "CARS\\CAMARON\\TEXTURES.BIN.NEW",       "CARS\\CAMARON\\TEXTURES.BIN.OLD",
        "CARS\\CAMARON\\CARSETUP_UNINSTALL.NEW", "CARS\\CAMARON\\CARSETUP_UNINSTALL.OLD",
        "CARS\\CAMARON\\CARSETUP_INSTALLED.NEW", "CARS\\CAMARON\\CARSETUP_INSTALLED.OLD",
        "CARS\\CAMARON\\CARSETUP_INSTALLING"};

// An Install or Restore original command over a fresh game folder for CAMARON and the mod
// package beside the test program, with a configuration whose extraSwitch is 0. Every test
// answers the dialogs through `driver`; a table test calls SetUp again for each case.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modState = ModState{};
        modState.ownerWindow = owner.window;
        modState.info.car_folder = "CAMARON";
        modState.hasConfig = true;
        modState.carConfig = PatternRecord(40, 0);
        package.reset();
        package = std::make_unique<ModPackageFixture>(
                ModIniText("CAMARON", "Shadow GT", "Jo", "shadow"));
        modState.modFolder = package->folder;
        game = MakeGameFolder("CAMARON", GameGlobalMemory());
        original = ReadFolderFiles(game.folder);
        driver.Clear();
    }
    void TearDown() override { modState = ModState{}; }

    SeenDialog Box(const std::string& text) const { return InformationBox(text, "", owner.window); }
    // The success boxes, which name the game folder acted on.
    std::string InstalledText() const
    {
        return "Mod installed successfully.\r\nGame folder: " + game.folder;
    }
    std::string UninstalledText() const
    {
        return "Mod uninstalled successfully.\r\nGame folder: " + game.folder;
    }
    SeenDialog FolderDialog() const
    {
        SeenDialog dialog;
        dialog.className = "#32770";
        dialog.caption = "Browse for Folder";
        dialog.owner = owner.window;
        dialog.isFolderDialog = true;
        return dialog;
    }
    // The folder dialog answered with the game folder (given without its final "\").
    void ChooseGameFolder() { driver.ChooseFolder(game.folder.substr(0, game.folder.size() - 1)); }
    // A mod without configuration, over a global memory file without a marker: the scan would
    // refuse that file, so a command that passes never loaded it.
    void UseModWithoutConfiguration()
    {
        modState.hasConfig = false;
        WriteFileBytes(Path(kGlobalMemory), PatternBytes(4000, 9));
        original = GameFolderFiles();
    }

    std::string Path(const char* relative) const { return game.folder + relative; }
    // The game folder's files as they are now, by their paths below it.
    FolderFiles GameFolderFiles() const { return ReadFolderFiles(game.folder); }
    std::size_t Position() const { return RecordPosition(kGameMarkerOffset, "CAMARON"); }
    bool ExtraBlocks() const { return GetExtraSwitch(modState.carConfig) != -1; }
    // A saved record holds all three blocks, so it stores the mod's switch -1 as 0.
    std::int32_t SavedSwitch() const
    {
        return ExtraBlocks() ? GetExtraSwitch(modState.carConfig) : 0;
    }

    // The game folder after an install of the current mod over the files `before`, whose
    // record is the one saved.
    FolderFiles Installed(FolderFiles before) const
    {
        const Bytes global = before[kGlobalMemory];
        // An install over one not yet restored keeps the record that the first one saved.
        const bool recordKept = before.count(kGeometryBackup) != 0 &&
                                before.count(kInstallRecord) != 0 &&
                                before.at(kInstallRecord) == InstallRecordBytes(true);
        before[kInstallRecord] = InstallRecordBytes(modState.hasConfig || recordKept);
        if (modState.hasConfig) {
            before[kUninstallBackup] =
                    UninstallBackupBytes(global, Position(), true, SavedSwitch());
            before[kGlobalMemory] =
                    WithRecord(global, Position(), modState.carConfig, ExtraBlocks());
        }
        before[kGeometryBackup] = OriginalGeometry();
        before[kTexturesBackup] = OriginalTextures();
        before[kGeometry] = ReadFileBytes(package->folder + "GEOMETRY.BIN");
        before[kTextures] = ReadFileBytes(package->folder + "TEXTURES.BIN");
        return before;
    }

    // Restore original over an install: it succeeds, and gives the car back as the fixture made
    // it, with the saved record left behind.
    void ExpectRestoreGivesTheCarBack()
    {
        driver.Clear();
        EXPECT_TRUE(RestoreOriginal());
        // The box's wide text, which holds a folder named outside the code page in full.
        ASSERT_EQ(driver.MessageTexts().size(), 1u);
        EXPECT_EQ(driver.Seen().back().wideText, Utf16TextOf(UninstalledText()));
        FolderFiles restored = GameFolderFiles();
        restored.erase(kUninstallBackup);
        EXPECT_EQ(restored, original);
    }

    OwnerWindow owner;
    std::unique_ptr<ModPackageFixture> package; // made afresh by every SetUp
    GameFolder game;
    FolderFiles original; // the game folder as the fixture made it
    DialogDriver driver;
};
