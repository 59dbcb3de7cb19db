#pragma once

#include <map>
#include <string>

#include "tests/support/records.h"
#include "tests/support/scratch.h"

// A game folder C:\setup-tests\<program>\game\ with GLOBAL\GLOBALMEMORYFILE.BIN and the car
// folder CARS\<car>\ holding GEOMETRY.BIN and TEXTURES.BIN (OriginalGeometry(),
// OriginalTextures()).
struct GameFolder {
    std::string folder;           // ends with "\"
    std::string globalMemoryFile; // folder + "GLOBAL\GLOBALMEMORYFILE.BIN"
    std::string carFolder;        // folder + "CARS\" + car + "\"
};

GameFolder MakeGameFolder(const std::string& car, const Bytes& globalMemory);
// The same in a fresh folder of the caller's (ending with "\").
GameFolder MakeGameFolderAt(const std::string& folder, const std::string& car,
                            const Bytes& globalMemory);

// Every file below `folder`, by its path relative to the folder, with its bytes.
using FolderFiles = std::map<std::string, Bytes>;
FolderFiles ReadFolderFiles(const std::string& folder);
