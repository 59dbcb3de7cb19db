#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/profile_reader.h"

// Files as the tool sees them, on hosts and on Windows alike.

using Bytes = std::vector<std::uint8_t>;

// The separator of the system's paths.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The folder's path ending with a separator, as the program keeps folders.
std::string AsFolder(const std::string& folder);
// The last part of a path.
std::string FileNameOf(const std::string& path);
// The folder part of a path, with its separator; empty for a name alone.
std::string FolderOf(const std::string& path);

// `path` (which begins with `folder`) with every name below the folder matched as Windows
// matches names, without regard to case: a package or game folder copied from Windows may
// spell GLOBAL as Global. On Windows, and where nothing matches, `path` itself.
std::string FindAsWindows(const std::string& folder, const std::string& path);

// What a path names, seen without opening it: a FIFO or a device is no regular file, and the
// tool never opens one (a FIFO would keep it waiting, a device feed it without end).
enum class FileKind { Missing, Regular, Folder, Other };
struct FileFacts {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0; // of a regular file
};
FileFacts FactsOf(const std::string& path);

// True for a regular file.
bool IsPlainFile(const std::string& path);
// True when the regular file opens for reading.
bool CanRead(const std::string& path);
bool NameTaken(const std::string& path);
// True when the path is a link to a file or folder that is there, which Install refuses: on
// hosts a symbolic link; on Windows, as setup.exe tells, a path whose file the system reaches
// elsewhere than in its folder (a symbolic link or a mount point; a cloud file's reparse point
// is none). A dangling link is no file, to Install as to the tool.
bool IsLinkPath(const std::string& path);
// True when the user may make files in the folder, as far as the system tells without making
// one.
bool CanCreateIn(const std::string& folder);

// Reads a regular file of at most `largest` bytes whole: its size is checked before anything
// is read, and no more than `largest` bytes are ever held, whatever the file.
enum class Reading { Read, NotRegular, TooLarge, Failed };
Reading ReadWholeFile(const std::string& path, std::uint64_t largest, Bytes& bytes);
// The first `count` bytes of a regular file, or all of a shorter one.
Reading ReadFileHead(const std::string& path, std::size_t count, Bytes& bytes);
// Writes the file whole or not at all: into a new file beside it, flushed to the disk, then
// renamed over `path`. On failure a file that had the name keeps its bytes, and nothing is
// left beside it.
bool WriteWholeFile(const std::string& path, const Bytes& bytes);

// Refuses, naming both, an output that is the same file as one of the inputs or, with a game
// folder, one that lies in it (by any path: through its links, or by their targets' real
// paths) or is the same file as one of its files; and an output that is read-only. True when
// the output may be written.
bool OutputHarmsNothing(const std::string& output, const std::vector<std::string>& inputs,
                        const std::string& gameFolder);

enum class FolderState { Absent, Empty, HoldsEntries, NotAFolder };
FolderState FolderStateOf(const std::string& folder);
bool CreateFolder(const std::string& folder);
// Takes away a file or an empty folder.
void DeleteMadeFile(const std::string& path);
void DeleteMadeFolder(const std::string& folder);
