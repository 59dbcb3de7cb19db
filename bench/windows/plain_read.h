#pragma once

// The bounds' read of a file: plain ReadFile calls in 256 KiB chunks, setup.exe's size, into a
// buffer of whole pages, the bytes not looked at. A file of 64 MiB or more on a machine of two
// processors or more is read as setup.exe reads it, in two halves at once, the second from the
// middle (rounded down to a multiple of 4) on a handle and thread of its own.
#include <windows.h>

constexpr DWORD kPlainReadChunk = 256 * 1024;
constexpr long long kPlainTwoReadersFrom = 64LL << 20;

inline bool PlainSeek(HANDLE file, long long offset)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
}

// The chunk of each of the two readers, allocated once and kept: the page faults of a fresh
// allocation are no part of a read (the program's scan reuses its heap's memory).
inline void* PlainChunk(int reader)
{
    static void* const chunks[2] = {
            VirtualAlloc(nullptr, kPlainReadChunk, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE),
            VirtualAlloc(nullptr, kPlainReadChunk, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)};
    return chunks[reader];
}

// Reads [from, to) of the open file into the chunk of `reader`; true when all of it came.
inline bool PlainReadStretch(HANDLE file, long long from, long long to, int reader = 0)
{
    void* chunk = PlainChunk(reader);
    if (chunk == nullptr || !PlainSeek(file, from))
        return false;
    long long at = from;
    DWORD got = 0;
    while (at < to) {
        const DWORD want =
                to - at < kPlainReadChunk ? static_cast<DWORD>(to - at) : kPlainReadChunk;
        if (ReadFile(file, chunk, want, &got, nullptr) == 0 || got == 0)
            break;
        at += got;
    }
    return at >= to;
}

struct PlainStretch {
    HANDLE file;
    long long from;
    long long to;
    bool read;
};

inline DWORD WINAPI PlainReadSecondHalf(void* job)
{
    PlainStretch& stretch = *static_cast<PlainStretch*>(job);
    stretch.read = PlainReadStretch(stretch.file, stretch.from, stretch.to, 1);
    return 0;
}

inline bool PlainTwoProcessors()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors >= 2;
}

// Reads the file at `path`, open as `file` and `length` bytes long, from its start up to `to`.
inline bool PlainReadUpTo(HANDLE file, const char* path, long long length, long long to)
{
    const long long half = length / 2 / 4 * 4;
    if (length < kPlainTwoReadersFrom || to <= half || !PlainTwoProcessors())
        return PlainReadStretch(file, 0, to);
    PlainChunk(0); // both chunks made before either reader starts
    PlainStretch second = {CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                           half, to, false};
    if (second.file == INVALID_HANDLE_VALUE)
        return false;
    HANDLE reader = CreateThread(nullptr, 0, PlainReadSecondHalf, &second, 0, nullptr);
    const bool first = reader != nullptr && PlainReadStretch(file, 0, half);
    if (reader != nullptr) {
        WaitForSingleObject(reader, INFINITE);
        CloseHandle(reader);
    }
    CloseHandle(second.file);
    return first && second.read;
}
