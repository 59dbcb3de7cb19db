#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/records.h"
#include "tests/support/test_data.h"

// Runs the built carsetup-tool and lays out its files, on the host and under Wine alike.

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

// A run of the tool: its exit status and what it wrote, with Windows' CR LF line ends read as
// LF. A run that does not end within 30 seconds is ended and gives the status -1.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};
ToolRun RunTool(const std::vector<std::string>& arguments);
// The same with another build of the tool, its path as the build machine writes it.
ToolRun RunToolBuild(const std::string& tool, const std::vector<std::string>& arguments);

// The lines, each ended by "\n", as the tool writes them.
std::string Lines(const std::vector<std::string>& lines);
// The words of a command line, as split at blanks.
std::vector<std::string> Words(const std::string& line);

// A fresh, empty folder for one test, ending with the separator.
std::string ToolScratch(const std::string& name);
void MakeFolders(const std::string& path);
void PutFile(const std::string& path, const Bytes& bytes);
void PutText(const std::string& path, const std::string& text);
Bytes FileBytes(const std::string& path); // empty when it does not open
// Every file below the folder, at any depth, by its path from there with "/" between names.
std::map<std::string, Bytes> FilesBelow(const std::string& folder);
bool Exists(const std::string& path);

// A game folder with GLOBAL/GLOBALMEMORYFILE.BIN (GlobalMemoryBytes with the marker at 64 and
// room for the car's record) and CARS/<car>/ with the car's OriginalGeometry() and
// OriginalTextures().
struct GameFixture {
    std::string folder; // ends with the separator
    std::string globalMemoryFile;
    std::string carFolder;
    Bytes global;
    std::size_t recordPosition = 0;
};
GameFixture MakeGame(const std::string& folder, const std::string& car);
// The car's record as the game holds it, with the extraSwitch 0 and four zero bytes.
Bytes GameRecord(const GameFixture& game);

// A mod package folder: MOD.INI of the text, README.TXT, a VIEW.BMP of the window's size,
// GEOMETRY.BIN, TEXTURES.BIN and shadow.drovan packed from `record`.
std::string MakePackage(const std::string& folder, const std::string& modIni, const Bytes& record);
std::string ModIni(const std::string& car, const std::string& settings = "shadow");
// The record of the packages that the tests make: random blocks, the switch 0, four zeros.
Bytes ModRecord();
