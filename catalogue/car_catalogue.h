#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row of the game's car table.
struct CarEntry {
    char identifier[64];       // the game's car identifier, NUL-terminated
    char displayName[64];      // code page 1252, NUL-terminated
    std::int32_t recordOffset; // from the end of the global memory file's marker to the record
};

// The built-in table, filled on the first lookup and kept until the process ends.
struct CarCatalogue {
    std::vector<CarEntry> rows;
    bool built = false;
};

extern CarCatalogue carCatalogue;

// The record offset of the car, or -1 when the table has no such identifier.
std::int32_t FindCarOffset(std::string identifier);

// The car's display name, or "Unknown" when the table has no such identifier.
std::string GetCarDisplayName(std::string identifier);

// Every row, in the table's order; builds the table as a lookup would.
const std::vector<CarEntry>& CarCatalogueRows();
