#pragma once

#include <cstdint>
#include <vector>

// Writers for tests, fixtures and mod authors. Both take less than 1 GiB of data.

// A JDLZ stream, with its 16-byte header, that expands to `data`: literals and matches
// found greedily, each the longest that the two match forms allow at its position.
std::vector<std::uint8_t> CompressJdlz(const std::vector<std::uint8_t>& data);

// A whole configuration file whose payload expands to `data`, normally a car's 84-byte
// record (the reader keeps the first 84 bytes of anything longer).
std::vector<std::uint8_t> MakeDrovanFile(const std::vector<std::uint8_t>& data);
