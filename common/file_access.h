#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "common/wide_text.h"

// File names, questions and words that need no Windows API: setup.exe and the mod author's
// tool share them.

// The longest path, in UTF-16 characters, that every file call of the program accepts: the
// 32767 of the "\\?\" form (FileCallPathOf) less its terminating NUL and the six characters
// that the form adds to a share's path.
constexpr std::size_t kLongestPath = 32767 - 1 - 6;

// Where a file is written before it takes its final name, so that the final name only ever
// holds a whole file.
inline std::string StagingPathOf(const std::string& path) { return path + ".NEW"; }

// The C library's open of a file by its UTF-8 path: on Windows through the wide call, so that
// any name reaches the file, not only those of the code page.
inline std::FILE* OpenFile(const std::string& path, const char* mode)
{
#ifdef _WIN32
    return _wfopen(FileCallPathOf(path).c_str(), WideOf(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// True when the file opens with the C library's `mode`: "rb" to read, "r+b" to update. A
// folder, or a file that the system refuses in that mode, does not open.
inline bool OpensAs(const std::string& path, const char* mode)
{
    std::FILE* file = OpenFile(path, mode);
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

// What the program says of a file that opens but does not give what it must hold.
inline std::string CannotLoadText(const std::string& path)
{
    return "Failed to load data from file: " + path;
}
