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

// `path` (which begins with `folder`) with every name below the folder matched as Windows
// matches names, without regard to case: a package or game folder copied from Windows may
// spell GLOBAL as Global. On Windows, and where nothing matches, `path` itself.
std::string FindAsWindows(const std::string& folder, const std::string& path);

bool IsPlainFile(const std::string& path);
// True when the file opens for reading as on Windows, where a folder does not.
bool CanRead(const std::string& path);
bool NameTaken(const std::string& path);
// True when the path is a symbolic link (on Windows: a reparse point), which Install refuses.
bool IsLinkPath(const std::string& path);
bool ReadWholeFile(const std::string& path, Bytes& bytes);
bool WriteWholeFile(const std::string& path, const Bytes& bytes);
