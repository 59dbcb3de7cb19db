#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_access.h"

// Every path is UTF-8 (see common/wide_text.h); the calls below hand it to the wide calls.

// The last file call of these helpers: the error that the system left right at the call
// (ERROR_SUCCESS when it succeeded, or failed for no error of the system's, as a copy cut short
// by a full disk), and the path it was on. A failure box takes its reason from it.
struct FileOutcome {
    DWORD error = ERROR_SUCCESS;
    std::string path;
};
extern FileOutcome lastFileOutcome;
// A failure box's text: `text` as its first line, then the system's reason for `failure`, and,
// where the player cannot write the folder, what to do about it. Unchanged for no error.
std::string WithReason(const std::string& text, const FileOutcome& failure = lastFileOutcome);

// Each call below that another program blocks for a moment (a sharing or lock violation, or
// access denied on a file that is neither read-only nor a folder: a scanner, the search indexer
// or a sync client holding the file) is tried again for about two seconds before it fails.

// The C library's open of the file, as std::fopen; null when it does not open.
std::FILE* OpenStream(const std::string& path, const char* mode);
// True when the file opens for reading; otherwise shows "Failed to open file: " + path.
bool RequireFile(const std::string& path);
bool CanOpenFile(const std::string& path);
// True when the file opens for update ("r+b").
bool CanUpdateFile(const std::string& path);
// True when a regular file (not a folder) stands at the path; PathExists for anything.
bool IsFile(const std::string& path);
bool PathExists(const std::string& path);
// The entries of a folder (ending with "\"), as one listing of it shows them, for questions
// after many names at once: a name that the listing lacks needs no look-up of its own. Only
// as good as the moment it was made: the commands list a folder again after changing it.
struct ListedEntry {
    std::wstring name;
    DWORD attributes = 0;
    std::uint64_t length = 0;
    std::uint64_t lastWrite = 0; // FILETIME's 100 ns steps
};
struct FolderListing {
    bool listed = false; // false: the folder could not be listed, and any name may be there
    std::vector<ListedEntry> entries;
};
FolderListing ListFolder(const std::string& folder);
// The entry of that name, case aside as the file system compares names; null when there is
// none or the folder could not be listed.
const ListedEntry* FindListed(const FolderListing& listing, const std::string& name);
// False only when the listing was made and holds no entry of that name.
bool MayHold(const FolderListing& listing, const std::string& name);
// True when the path is a link to a file rather than the file itself: the file reached through
// it stands elsewhere than the path says. Links of the folders above it (a game moved to another
// drive) are no concern. Under Wine a Unix symbolic link looks like a plain file, so the final path
// of the file opened is what tells, on Windows as under Wine.
bool IsLink(const std::string& path);
// While one lives, the final path of each folder that the link checks stand against (IsLink, and
// the moves and removals of files) is looked up once, then kept: all of a command's checks and
// moves stand against its folders as it first saw them, so that a folder swapped for a link
// midway makes them refuse rather than follow it, and a move costs no open of its folder.
struct FolderPathsHeld {
    FolderPathsHeld();
    ~FolderPathsHeld();
    FolderPathsHeld(const FolderPathsHeld&) = delete;
    FolderPathsHeld& operator=(const FolderPathsHeld&) = delete;
};
// The length in bytes, 64-bit; 0 when the file does not open, -1 when its end cannot be found.
std::int64_t GetFileLength(const std::string& path);
// True when all `count` bytes at `offset` were read into `buffer`. Kept as one of the named
// file helpers; no command calls it (they read through the stream they hold), only its tests.
bool ReadFileRange(std::uint8_t* buffer, const std::string& path, std::uint32_t count,
                   std::int32_t offset);
// Reads the file's first bytes, `capacity` at most, into `buffer` through one open; `got` is
// how many there were.
enum class StartRead { NotOpened, Failed, Read };
StartRead ReadFileStart(std::uint8_t* buffer, const std::string& path, std::size_t capacity,
                        std::size_t& got);
// The length that the file system records for the file, without opening it; -1 when there is
// no file.
std::int64_t RecordedFileLength(const std::string& path);

// Writes exactly the 84 bytes of a record: to the staging path first, flushed to the disk and
// read back through the same open, and only then under its own name, clearing a read-only
// attribute of an earlier file there. The new name reaches the disk with the caller's next
// FlushFolder, which can then take the names of several steps at once.
// SaveOwnFile of a record's length: the uninstall backup's writer.
bool SaveRecordFile(const std::string& path, const std::uint8_t* data);
// The same for any file of the program's of at most kLongestOwnFile bytes.
constexpr std::size_t kLongestOwnFile = 256;
bool SaveOwnFile(const std::string& path, const std::uint8_t* data, std::size_t size);
// Copies the bytes in steps, telling copyProgress (file_copy.h) after each; `overwrite` lets the
// copy take the place of an existing file. The copy has no attributes of its own, so never the
// read-only mark of its source: the commands replace and remove what they copied.
bool CopyFileTo(const std::string& source, const std::string& target, bool overwrite);
// Renames a file; `replace` lets it take the place of an existing one, read-only or not (Windows
// refuses to replace a read-only file, so the mark comes off the target first). The file is
// renamed through the open that checked it is no link, so a link that takes its name meanwhile
// is refused or renamed itself, never followed.
bool MoveFileTo(const std::string& source, const std::string& target, bool replace);
// Hands what the system holds of the file (its bytes) to the disk, and waits until it is there;
// false when that cannot be done. A file marked read-only loses the mark, which only a handle
// that may write can flush: the files flushed are the ones the commands placed, which are never
// read-only. The same open gives the file's length, when asked for it, as it stands on the disk.
bool FlushFile(const std::string& path, std::int64_t* length = nullptr);
// Hands a stream open for writing to the disk: its buffer first, then the system's.
bool FlushStream(std::FILE* file);
// Hands the names of a folder's files (those made, renamed or removed in it) to the disk, and
// waits until they are there: a file's own flush takes its bytes, not always its name. True too
// where the file system takes no flush of a folder (a network share), since no more can be
// done there.
bool FlushFolder(const std::string& folder);
// Removes the file at the path, read-only or not, through an open that checked it is no link;
// true when no file is left there.
bool RemoveFile(const std::string& path);
