#pragma once

#include <cstdint>
#include <cstdio>

#ifndef _WIN32
#include <sys/types.h>
#endif

// 64-bit positions in file streams. The C library's `long` is 32 bits on Windows, and a file
// of 4 GiB or more must never be taken for a short one.
inline int SeekFile(std::FILE* file, std::int64_t offset, int origin)
{
#ifdef _WIN32
    return _fseeki64(file, offset, origin);
#else
    return fseeko(file, static_cast<off_t>(offset), origin);
#endif
}

inline std::int64_t TellFile(std::FILE* file)
{
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<std::int64_t>(ftello(file));
#endif
}

// The length of an open file, or -1 when it cannot be told; the position is left at the end.
inline std::int64_t LengthOfOpenFile(std::FILE* file)
{
    return SeekFile(file, 0, SEEK_END) == 0 ? TellFile(file) : -1;
}
