#include "package/file_helpers.h"

#include <io.h>

#include <cstdio>
#include <cstring>

#include "common/car_config_record.h"
#include "common/file_offset.h"
#include "package/message_box.h"
#include "package/mod_state.h"

namespace {

// True when the file holds exactly these bytes: a write is trusted only once read back,
// since a full disk can go unreported until then.
bool FileHolds(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::uint8_t read[kCarConfigRecordSize + 1];
    const std::size_t got = std::fread(read, 1, sizeof read, file);
    std::fclose(file);
    return size <= kCarConfigRecordSize && got == size && std::memcmp(read, data, size) == 0;
}

// The path of the file or folder as the system finally reaches it, past every link; empty when
// it does not open.
std::string FinalPathOf(const std::string& path)
{
    HANDLE file =
            CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    char final[MAX_PATH * 2] = {};
    const DWORD length = GetFinalPathNameByHandleA(file, final, sizeof final, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    return length > 0 && length < sizeof final ? std::string(final, length) : std::string();
}

} // namespace

bool RequireFile(const std::string& path)
{
    if (CanOpenFile(path))
        return true;
    Tell(CannotOpenText(path));
    return false;
}

bool CanOpenFile(const std::string& path) { return OpensAs(path, "rb"); }

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool PathExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsLink(const std::string& path)
{
    const std::size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos)
        return false;
    const std::string reached = FinalPathOf(path);
    const std::string folder = FinalPathOf(path.substr(0, slash));
    if (reached.empty() || folder.empty())
        return false;
    const std::string expected = folder + "\\" + path.substr(slash + 1);
    return lstrcmpiA(reached.c_str(), expected.c_str()) != 0;
}

std::int64_t GetFileLength(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return 0;
    const std::int64_t length = LengthOfOpenFile(file);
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

bool SaveRecordFile(const std::string& path, const std::uint8_t* data)
{
    if (data == nullptr)
        return false;
    const std::string staged = StagingPathOf(path);
    std::FILE* file = std::fopen(staged.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, kCarConfigRecordSize, file) == kCarConfigRecordSize;
    const bool flushed = FlushStream(file);
    const bool closed = std::fclose(file) == 0;
    bool saved = written && flushed && closed && FileHolds(staged, data, kCarConfigRecordSize);
    if (saved) {
        // A read-only, hidden or system file left from before must not block the new one.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        saved = MoveFileTo(staged, path, true) && FlushFile(path);
    }
    if (!saved)
        RemoveFile(staged);
    return saved;
}

bool CopyFileTo(const std::string& source, const std::string& target, bool overwrite)
{
    return CopyFileA(source.c_str(), target.c_str(), overwrite ? FALSE : TRUE) != FALSE;
}

bool MoveFileTo(const std::string& source, const std::string& target, bool replace)
{
    return MoveFileExA(source.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) !=
           FALSE;
}

bool FlushFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool readOnly =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Only a handle that may write can flush.
    if (readOnly)
        SetFileAttributesA(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file) != FALSE;
    if (file != INVALID_HANDLE_VALUE)
        flushed = CloseHandle(file) != FALSE && flushed;
    if (readOnly)
        SetFileAttributesA(path.c_str(), attributes);
    return flushed;
}

bool FlushStream(std::FILE* file)
{
    // The C library's flush only hands its buffer to the system, which may keep it in memory.
    return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

bool RemoveFile(const std::string& path)
{
    if (!IsFile(path))
        return true;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path.c_str()) != FALSE;
}
