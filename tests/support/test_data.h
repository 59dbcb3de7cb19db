#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The bytes and texts that tests build their cases from, on both tiers. Written here without
// the program's own helpers, so that a fault in those cannot hide in the expectations. A
// range past the end of the bytes throws std::out_of_range, which fails the test that asked.

using Bytes = std::vector<std::uint8_t>;

// Writes the low `width` bytes of `value` at `at`, least significant first.
void PutLittleEndian(Bytes& bytes, std::size_t at, std::uint32_t value, std::size_t width = 4);
// The 32-bit little-endian number at `at`.
std::uint32_t LittleEndianAt(const Bytes& bytes, std::size_t at);

// `count` bytes from `at` on.
Bytes Slice(const Bytes& bytes, std::size_t at, std::size_t count);
// The parts one after another.
Bytes Join(std::initializer_list<Bytes> parts);
// `target` with `bytes` written over it from `at` on.
Bytes Overwritten(Bytes target, std::size_t at, const Bytes& bytes);
Bytes BytesOf(const std::string& text);

// Bytes of a counting pattern, different for each seed, for telling files apart. Each byte is
// 7 or 8 more than the one before, so no four of them spell the global memory file's marker.
Bytes PatternBytes(std::size_t size, std::uint8_t seed);
// Bytes that look random, different for each seed, for data that nothing compresses.
Bytes RandomBytes(std::size_t size, std::uint32_t seed);

// A 24-bit bitmap file of one colour, rows from the bottom as most files have them.
Bytes SolidBitmap(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Folder names in scripts outside a Western code page, in UTF-8, each after its script's name:
// Cyrillic, Greek, CJK and full-width Latin. Through the narrow calls they come back as "?",
// the full-width one by best fit as "Game", which names another folder.
const std::vector<std::pair<const char*, std::string>>& NamesInScripts();

// `text` with every occurrence of each key (such as "{path}") replaced by its value.
std::string Filled(std::string text,
                   const std::vector<std::pair<std::string, std::string>>& values);
