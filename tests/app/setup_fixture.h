#pragma once

#include "tests/support/scratch.h"

#include <windows.h>

#include <string>

// The mod's car: its display name holds the byte 0xE9 of code page 1252.
constexpr char kCarFolder[] = "MURCIELAGO";
constexpr char kCarDisplayName[] = "2004 Lamborghini Murci\xE9lago";
// The preview picture of the fixture: one colour found nowhere else on the screen.
constexpr COLORREF kPreviewColour = RGB(20, 190, 110);
constexpr int kPreviewWidth = 200;
constexpr int kPreviewHeight = 120;

// A scratch folder holding a copy of the built setup.exe with its mod package, and a game
// folder of the car's files.
struct SetupFixture {
    std::string package;    // setup.exe and MOD\ (the package folder)
    std::string executable; // package + "setup.exe"
    std::string modFolder;  // package + "MOD\"
    std::string game;       // the game's main folder, ending with "\"
    std::string carFolder;  // game + "CARS\MURCIELAGO\"
    std::string globalMemoryFile;
    Bytes modRecord; // the 84-byte record of the mod's configuration file
    Bytes modGeometry, modTextures;
    // The game's files as the fixture made them.
    Bytes originalGlobal, originalGeometry, originalTextures;
    std::size_t recordPosition = 0; // of the car's record in the global memory file
};

// A complete package whose MOD.INI is `modIni`, with the configuration file "shadow.drovan",
// a VIEW.BMP of kPreviewColour, and a game folder whose car files and global memory file are
// the originals.
SetupFixture MakeSetupFixture(const std::string& name, const std::string& modIni);

// Makes the fixture's package another mod for the same car: other asset files and another
// record (extraSwitch 0), in its MOD folder and in the fixture.
void MakeAnotherMod(SetupFixture& fixture);

// MOD.INI of the fixture's mod: "Shadow GT" by "Jo", replacing kCarFolder, settings "shadow".
std::string FixtureModIni();
// The summary that setup.exe shows for that mod.
std::string FixtureSummary();

// The setup.exe of this build, as a Windows path.
std::string BuiltSetupExecutable();
