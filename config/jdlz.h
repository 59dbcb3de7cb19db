#pragma once

#include <cstdint>

// Expands a JDLZ stream. `input` holds the 16-byte header followed by the stream, T bytes
// in all, T being the length that the header gives; `output` has room for the header's
// output size S. Returns S when the stream was decoded to its end, 0 when the header is
// not JDLZ format 2 or the stream is corrupted (and 0 for S = 0). Output bytes that the
// stream does not produce keep their earlier content.
std::uint32_t DecompressJdlz(const std::uint8_t* input, std::uint8_t* output);
