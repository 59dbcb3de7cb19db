#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/file_access.h"

static_assert(kLongestPath == MAX_PATH - 1, "the longest path is the platform's");

// True when the file opens for reading; otherwise shows "Failed to open file: " + path.
bool RequireFile(const std::string& path);
bool CanOpenFile(const std::string& path);
// True when a regular file (not a folder) stands at the path; PathExists for anything.
bool IsFile(const std::string& path);
bool PathExists(const std::string& path);
// True when the path is a link to a file (a symbolic link, or any other kind that Windows marks
// as a reparse point) rather than the file itself: the file reached through it stands
// elsewhere than the path says. Links of the folders above it (a game moved to another drive)
// are no concern. Under Wine a Unix symbolic link looks like a plain file, so the final path
// of the file opened is what tells, on Windows as under Wine.
bool IsLink(const std::string& path);
// The length in bytes, 64-bit; 0 when the file does not open, -1 when its end cannot be found.
std::int64_t GetFileLength(const std::string& path);
// True when all `count` bytes at `offset` were read into `buffer`.
bool ReadFileRange(std::uint8_t* buffer, const std::string& path, std::uint32_t count,
                   std::int32_t offset);

// Writes exactly the 84 bytes of a record: to the staging path first, flushed to the disk and
// read back, and only then under its own name, clearing a read-only attribute of an earlier
// file there; the renamed file is flushed again, so that the new name is on the disk too.
bool SaveRecordFile(const std::string& path, const std::uint8_t* data);
bool CopyFileTo(const std::string& source, const std::string& target, bool overwrite);
// Renames a file; `replace` lets it take the place of an existing one.
bool MoveFileTo(const std::string& source, const std::string& target, bool replace);
// Hands what the system holds of the file (its bytes, and the name it was last given) to the
// disk, and waits until it is there; false when that cannot be done. A file marked read-only
// is flushed with the mark taken off for the moment.
bool FlushFile(const std::string& path);
// The same for a stream open for writing: its buffer first, then the system's.
bool FlushStream(std::FILE* file);
// Removes the file at the path, read-only or not; true when no file is left there.
bool RemoveFile(const std::string& path);
