#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// File names, questions and words that need no Windows API: setup.exe and the mod author's
// tool share them.

// The longest path, in characters, that every file call of the program accepts: MAX_PATH
// less its terminating NUL.
constexpr std::size_t kLongestPath = 259;

// Where a file is written before it takes its final name, so that the final name only ever
// holds a whole file.
inline std::string StagingPathOf(const std::string& path) { return path + ".NEW"; }

// True when the file opens with the C library's `mode`: "rb" to read, "r+b" to update. A
// folder, or a file that the system refuses in that mode, does not open.
inline bool OpensAs(const std::string& path, const char* mode)
{
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

// What the program says of a file that does not open for reading.
inline std::string CannotOpenText(const std::string& path)
{
    return "Failed to open file: " + path;
}
