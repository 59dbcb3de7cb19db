#include "tools/author/tool_files.h"

#include <cstdio>

#include "package/file_access.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

bool IsSeparator(char c) { return c == '/' || c == kSeparator; }

#ifndef _WIN32

// The entry of the folder that Windows would take for `name`: the name itself when it is
// there, else the first that differs only in case.
std::string EntryNamed(const std::string& folder, const std::string& name)
{
    if (NameTaken(folder + name))
        return name;
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr)
        return name;
    std::string found = name;
    while (const dirent* entry = readdir(directory)) {
        if (SameNameAsWindows(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(directory);
    return found;
}

#endif

} // namespace

std::string AsFolder(const std::string& folder)
{
    if (folder.empty() || IsSeparator(folder.back()))
        return folder;
    return folder + kSeparator;
}

std::string FileNameOf(const std::string& path)
{
    std::size_t at = path.size();
    while (at > 0 && !IsSeparator(path[at - 1]))
        --at;
    return path.substr(at);
}

#ifdef _WIN32

std::string FindAsWindows(const std::string&, const std::string& path) { return path; }

bool IsPlainFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool NameTaken(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsLinkPath(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

#else

std::string FindAsWindows(const std::string& folder, const std::string& path)
{
    std::string found = folder;
    std::size_t at = folder.size();
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        found += EntryNamed(found, path.substr(at, end - at));
        if (end < path.size())
            found += path[end];
        at = end + 1;
    }
    return found;
}

bool IsPlainFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool NameTaken(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

bool IsLinkPath(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

#endif

bool CanRead(const std::string& path) { return IsPlainFile(path) && OpensAs(path, "rb"); }

bool ReadWholeFile(const std::string& path, Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bytes.clear();
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool complete = std::ferror(file) == 0;
    std::fclose(file);
    return complete;
}

bool WriteWholeFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool flushed = std::fflush(file) == 0;
    return std::fclose(file) == 0 && written && flushed;
}
