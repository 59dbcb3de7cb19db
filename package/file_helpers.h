#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// A whole file in memory. `position` is the caller's own read cursor.
struct FileBuffer {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t position = 0;

    FileBuffer() = default;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer();
};

// Frees the bytes and empties the buffer; the destructor does it on every path.
void ReleaseFileBuffer(FileBuffer& buffer);

// True when the file opens for reading; otherwise shows "Failed to open file: " + path.
bool RequireFile(const std::string& path);
bool CanOpenFile(const std::string& path);
// 0 when the file does not open, -1 when its end cannot be found.
std::int32_t GetFileLength(const std::string& path);
// True when all `count` bytes at `offset` were read into `buffer`.
bool ReadFileRange(std::uint8_t* buffer, const std::string& path, std::uint32_t count,
                   std::int32_t offset);
// `out` must be empty; true when the whole (non-empty) file is in it.
bool LoadWholeFile(FileBuffer& out, const std::string& path);
// Writes exactly the 84 bytes of a record, clearing a read-only attribute first.
bool SaveRecordFile(const std::string& path, const std::uint8_t* data);
bool CopyFileTo(const std::string& source, const std::string& target, bool overwrite);
// The chosen folder followed by "\", or empty when the dialog was cancelled.
std::string BrowseForGameFolder(HWND owner, const std::string& title, UINT flags);
