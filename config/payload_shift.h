#pragma once

#include <cstdint>

// The configuration file stores each byte of its JDLZ stream lowered by this amount
// (modulo 256); the reader adds it back. Shared by the reader and the authoring tool.
constexpr std::uint8_t payloadShift = 0x5A;
