#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "config/car_config_record.h"
#include "tests/support/scratch.h"

// A hidden top-level window to own the message boxes, so that a box shown with the main
// window as owner can be told from one shown without an owner.
struct OwnerWindow {
    OwnerWindow();
    ~OwnerWindow();
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;

    HWND window = nullptr;
};

// The anchor marker 0x44A58000 as it stands in the file.
void PutMarker(Bytes& file, std::size_t offset);

// Counting-pattern bytes (which never hold the marker) with the marker put at `markerOffset`.
Bytes GlobalMemoryBytes(std::size_t size, std::size_t markerOffset);

// Where the record of `car` starts in a file whose marker stands at `markerOffset`.
std::size_t RecordPosition(std::size_t markerOffset, const std::string& car);

// A record of bytes distinct for each seed, with the given extraSwitch.
CarConfigRecord PatternRecord(std::uint8_t seed, std::int32_t extraSwitch);

// `file` with the record's blocks at `position`: the base block at +16 and, with
// `extraBlocks`, block A at +296 and block B at +310.
Bytes WithRecord(Bytes file, std::size_t position, const CarConfigRecord& record,
                 bool extraBlocks);

// The 84 bytes of the uninstall backup for the record that stands at `position` in `file`:
// its blocks (the extra ones as zeros without `extraBlocks`), the switch, four zeros.
Bytes UninstallBackupBytes(const Bytes& file, std::size_t position, bool extraBlocks,
                           std::int32_t extraSwitch);

// A game folder C:\setup-tests\<program>\game\ with GLOBAL\GLOBALMEMORYFILE.BIN and the car
// folder CARS\<car>\ holding GEOMETRY.BIN and TEXTURES.BIN (OriginalGeometry(),
// OriginalTextures()).
struct GameFolder {
    std::string folder;           // ends with "\"
    std::string globalMemoryFile; // folder + "GLOBAL\GLOBALMEMORYFILE.BIN"
    std::string carFolder;        // folder + "CARS\" + car + "\"
};

// The marker offset of GameGlobalMemory() and the file itself: 8192 bytes, marker at 64.
constexpr std::size_t kGameMarkerOffset = 64;
Bytes GameGlobalMemory();
Bytes OriginalGeometry();
Bytes OriginalTextures();

GameFolder MakeGameFolder(const std::string& car, const Bytes& globalMemory);
// The same in a fresh folder of the caller's (ending with "\").
GameFolder MakeGameFolderAt(const std::string& folder, const std::string& car,
                            const Bytes& globalMemory);

// Every file below `folder`, by its path relative to the folder, with its bytes.
using FolderFiles = std::map<std::string, Bytes>;
FolderFiles ReadFolderFiles(const std::string& folder);
