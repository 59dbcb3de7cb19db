/*
 * Builds on disk the package and game folder that a test of setup.exe runs against, and returns
 * their paths and contents in a SetupFixture. MakeSetupFixture keeps the generated mod bytes in
 * the struct and writes those same bytes to the files, so a test can later compare the disk with
 * the struct. MakeAnotherMod replaces the mod's part of both, so it needs a fixture that is
 * already filled.
 */
#include "tests/app/setup_fixture.h"

#include "config/drovan_writer.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr std::size_t kMarkerOffset = 64;

Bytes ModRecord()
{
    // The extra switch 0: the extra blocks are used too.
    Bytes record = WithSwitch(PatternBytes(84, 77), 0);
    PutLittleEndian(record, 80, 0);
    return record;
}

} // namespace

std::string BuiltSetupExecutable() { return WindowsPathOf(SETUP_EXE); }

// The last argument must match the name of "shadow.drovan", without its extension.
std::string FixtureModIni() { return ModIniText(kCarFolder, "Shadow GT", "Jo", "shadow"); }

std::string FixtureSummary()
{
    return std::string("Mod: Shadow GT by: Jo\r\nReplace car: ") + kCarDisplayName;
}

void MakeAnotherMod(SetupFixture& fixture)
{
    // New seeds, and asset sizes of 1700 and 2700 instead of 1500 and 2500, keep the two mods
    // distinguishable.
    fixture.modRecord = WithSwitch(PatternBytes(84, 88), 0);
    PutLittleEndian(fixture.modRecord, 80, 0);
    fixture.modGeometry = PatternBytes(1700, 21);
    fixture.modTextures = PatternBytes(2700, 22);
    WriteFileBytes(fixture.modFolder + "GEOMETRY.BIN", fixture.modGeometry);
    WriteFileBytes(fixture.modFolder + "TEXTURES.BIN", fixture.modTextures);
    WriteFileBytes(fixture.modFolder + "shadow.drovan", MakeDrovanFile(fixture.modRecord));
}

SetupFixture MakeSetupFixture(const std::string& name, const std::string& modIni)
{
    SetupFixture fixture;
    const std::string root = MakeScratchFolder(name);
    fixture.package = root + "package\\";
    fixture.executable = fixture.package + "setup.exe";
    fixture.modFolder = fixture.package + "MOD\\";
    fixture.game = root + "game\\";
    fixture.modRecord = ModRecord();
    fixture.modGeometry = PatternBytes(1500, 11);
    fixture.modTextures = PatternBytes(2500, 12);
    fixture.recordPosition = RecordPosition(kMarkerOffset, kCarFolder);
    // Room for the car's record, and a little more.
    fixture.originalGlobal = GlobalMemoryBytes(fixture.recordPosition + 316 + 40, kMarkerOffset);
    // MakeGameFolderAt is not given these bytes, so comparisons with the car's files rely on it
    // writing the same ones.
    fixture.originalGeometry = OriginalGeometry();
    fixture.originalTextures = OriginalTextures();

    // Must precede the copy: the package folder is made only as the parent of MOD.
    MakeFolder(fixture.modFolder);
    // The wide call keeps folder names in other scripts intact. ASSERT_TRUE cannot be used in a
    // function that returns a value, so a failed copy is recorded and the set-up goes on.
    EXPECT_TRUE(CopyFileW(Utf16TextOf(BuiltSetupExecutable()).c_str(),
                          Utf16TextOf(fixture.executable).c_str(), FALSE))
            << "cannot copy " << BuiltSetupExecutable();
    WriteFileText(fixture.modFolder + "MOD.INI", modIni);
    WriteFileText(fixture.modFolder + "README.TXT", "Shadow GT for the Murcielago.\r\n");
    WriteFileBytes(fixture.modFolder + "VIEW.BMP",
                   SolidBitmap(kPreviewWidth, kPreviewHeight, GetRValue(kPreviewColour),
                               GetGValue(kPreviewColour), GetBValue(kPreviewColour)));
    WriteFileBytes(fixture.modFolder + "GEOMETRY.BIN", fixture.modGeometry);
    WriteFileBytes(fixture.modFolder + "TEXTURES.BIN", fixture.modTextures);
    WriteFileBytes(fixture.modFolder + "shadow.drovan", MakeDrovanFile(fixture.modRecord));

    const GameFolder game = MakeGameFolderAt(fixture.game, kCarFolder, fixture.originalGlobal);
    fixture.carFolder = game.carFolder;
    fixture.globalMemoryFile = game.globalMemoryFile;
    return fixture;
}
