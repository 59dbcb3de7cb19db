#include "package/file_helpers.h"

#include <shlobj.h>

#include <cstdio>
#include <new>

#include "package/message_box.h"
#include "package/mod_state.h"

FileBuffer::~FileBuffer() { ReleaseFileBuffer(*this); }

void ReleaseFileBuffer(FileBuffer& buffer)
{
    delete[] buffer.data;
    buffer.data = nullptr;
    buffer.size = 0;
    buffer.position = 0;
}

namespace {

// The length of an open file, leaving the read position at its end; -1 when it cannot be
// told (a stream that does not seek, or a file too large for a 32-bit length).
std::int32_t LengthOfOpenFile(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long length = std::ftell(file);
    return length < 0 || length > INT32_MAX ? -1 : static_cast<std::int32_t>(length);
}

} // namespace

bool RequireFile(const std::string& path)
{
    if (CanOpenFile(path))
        return true;
    ShowMessage(modState.ownerWindow, "Failed to open file: " + path, "");
    return false;
}

bool CanOpenFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

std::int32_t GetFileLength(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return 0;
    const std::int32_t length = LengthOfOpenFile(file);
    std::fclose(file);
    return length;
}

bool ReadFileRange(std::uint8_t* buffer, const std::string& path, std::uint32_t count,
                   std::int32_t offset)
{
    if (buffer == nullptr)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // A position that cannot be set must not turn into a read from the file's start.
    bool complete = std::fseek(file, offset, SEEK_SET) == 0;
    if (complete)
        complete = std::fread(buffer, 1, count, file) == count;
    std::fclose(file);
    return complete;
}

bool LoadWholeFile(FileBuffer& out, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    const std::int32_t length = LengthOfOpenFile(file);
    if (length <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(length);
    // A file too large to hold in memory fails like one that does not open, and one that
    // shrank while it was read is not handed on half filled.
    std::uint8_t* data = new (std::nothrow) std::uint8_t[size];
    const bool complete = data != nullptr && std::fread(data, 1, size, file) == size;
    std::fclose(file);
    if (!complete) {
        delete[] data;
        return false;
    }
    out.data = data;
    out.size = size;
    return true;
}

bool SaveRecordFile(const std::string& path, const std::uint8_t* data)
{
    if (data == nullptr)
        return false;
    // A read-only, hidden or system backup left from before must not block the new one.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, kCarConfigRecordSize, file) == kCarConfigRecordSize;
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool CopyFileTo(const std::string& source, const std::string& target, bool overwrite)
{
    return CopyFileA(source.c_str(), target.c_str(), overwrite ? FALSE : TRUE) != FALSE;
}

std::string BrowseForGameFolder(HWND owner, const std::string& title, UINT flags)
{
    char name[MAX_PATH] = {};
    BROWSEINFOA browse = {};
    browse.hwndOwner = owner;
    browse.pidlRoot = nullptr;
    browse.pszDisplayName = name;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = flags;
    browse.lpfn = nullptr;
    browse.lParam = 0;

    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&browse);
    if (chosen == nullptr)
        return std::string();
    // An item with no file-system path (a printer, the network) counts as no choice: the
    // callers then stop as for a cancelled dialog.
    const bool hasPath = SHGetPathFromIDListA(chosen, name) != FALSE;
    CoTaskMemFree(chosen);
    return hasPath ? std::string(name) + "\\" : std::string();
}
