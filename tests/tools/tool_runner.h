#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs the built carsetup-tool and lays out its files, on the host and under Wine alike.

using Bytes = std::vector<std::uint8_t>;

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

// A fresh, empty folder for one test, ending with the separator.
std::string ToolScratch(const std::string& name);
void MakeFolders(const std::string& path);
void PutFile(const std::string& path, const Bytes& bytes);
void PutText(const std::string& path, const std::string& text);
Bytes FileBytes(const std::string& path); // empty when it does not open
bool Exists(const std::string& path);

// Bytes of a counting pattern, different for each seed.
Bytes Pattern(std::size_t size, std::uint8_t seed);
// Bytes that look random, different for each seed.
Bytes Random(std::size_t size, std::uint32_t seed);
// A 24-bit bitmap file of width x height pixels.
Bytes BitmapFile(int width, int height);
// `bytes` with bytes 76..79 set to the signed 32-bit little-endian value.
Bytes WithSwitch(Bytes record, std::int32_t extraSwitch);

// A game folder with GLOBAL/GLOBALMEMORYFILE.BIN (a pattern, the marker at 64 and room for
// the car's record) and CARS/<car>/ with GEOMETRY.BIN and TEXTURES.BIN.
struct GameFixture {
    std::string folder; // ends with the separator
    std::string globalMemoryFile;
    std::string carFolder;
    Bytes global;
    std::size_t recordPosition = 0;
};
GameFixture MakeGame(const std::string& folder, const std::string& car);

// A mod package folder: MOD.INI of the text, README.TXT, a VIEW.BMP of the window's size,
// GEOMETRY.BIN, TEXTURES.BIN and shadow.drovan packed from `record`.
std::string MakePackage(const std::string& folder, const std::string& modIni, const Bytes& record);
std::string ModIni(const std::string& car, const std::string& settings = "shadow");
