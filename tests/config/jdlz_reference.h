#pragma once

#include <cstdint>

// The plain JDLZ decoder, one byte at a time, kept as the oracle for the product's decoder:
// the same contract as DecompressJdlz, and for every input the same result and the same
// bytes written.
std::uint32_t DecompressJdlzReference(const std::uint8_t* input, std::uint8_t* output);
