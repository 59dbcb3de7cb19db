#include "package/file_helpers.h"

#include <io.h>

#include <cstdio>
#include <cstring>

#include "common/car_config_record.h"
#include "common/file_offset.h"
#include "package/message_box.h"
#include "package/mod_state.h"

namespace {

// True when the file open for reading holds exactly these bytes: a write is trusted only once
// read back, since a full disk can go unreported until then.
bool HandleHolds(HANDLE file, const std::uint8_t* data, std::size_t size)
{
    std::uint8_t read[kLongestOwnFile + 1];
    DWORD got = 0;
    return size <= kLongestOwnFile &&
           SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           ReadFile(file, read, sizeof read, &got, nullptr) != FALSE && got == size &&
           std::memcmp(read, data, size) == 0;
}

// Opens with the sharing that lets the file be read, written, renamed and removed by name while
// the handle is held.
HANDLE OpenShared(const std::string& path, DWORD access, DWORD disposition)
{
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The path of the file or folder as the system finally reaches it, past every link; empty when
// it does not open.
std::string FinalPathOf(const std::string& path)
{
    // Access 0 asks for neither reading nor writing, only for the handle to query. Without
    // FILE_FLAG_BACKUP_SEMANTICS a folder would not open, and `IsLink` passes one.
    HANDLE file =
            CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    char final[MAX_PATH * 2] = {};
    const DWORD length = GetFinalPathNameByHandleA(file, final, sizeof final, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    // When the buffer is too small the call returns the size it needs, so a length of `sizeof
    // final` or more means that no path was stored.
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
    // A path that cannot be opened, a missing file included, counts as no link.
    if (reached.empty() || folder.empty())
        return false;
    // Resolving the folder on its own cancels out links above the file. With C:\Game leading to
    // D:\Game, C:\Game\A.BIN is expected at D:\Game\A.BIN and reached there, so it is no link;
    // reached at E:\A.BIN, it is one.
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

StartRead ReadFileStart(std::uint8_t* buffer, const std::string& path, std::size_t capacity,
                        std::size_t& got)
{
    got = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return StartRead::NotOpened;
    got = std::fread(buffer, 1, capacity, file);
    // A short count alone does not tell the end of the file from a read error; the stream's error
    // flag does, and it must be asked before the close. A file shorter than `capacity` is still
    // `Read`.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? StartRead::Failed : StartRead::Read;
}

std::int64_t RecordedFileLength(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) == FALSE ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return -1;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

bool SaveRecordFile(const std::string& path, const std::uint8_t* data)
{
    return SaveOwnFile(path, data, kCarConfigRecordSize);
}

bool SaveOwnFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || size > kLongestOwnFile)
        return false;
    const std::string staged = StagingPathOf(path);
    HeldFile file;
    file.handle = OpenShared(staged, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    if (file.handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool saved =
            WriteFile(file.handle, data, static_cast<DWORD>(size), &written, nullptr) != FALSE &&
            written == size && FlushFileBuffers(file.handle) != FALSE &&
            HandleHolds(file.handle, data, size);
    if (saved) {
        // A read-only, hidden or system file left from before must not block the new one.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        saved = MoveFileTo(staged, path, true) && FlushHeldFile(file);
    }
    ReleaseFile(file);
    if (!saved)
        RemoveFile(staged);
    return saved;
}

bool MoveFileTo(const std::string& source, const std::string& target, bool replace)
{
    // MOVEFILE_COPY_ALLOWED is not passed, so a move to another volume fails instead of becoming a
    // copy.
    return MoveFileExA(source.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) !=
           FALSE;
}

HeldFile::~HeldFile() { ReleaseFile(*this); }

bool FlushAndHoldFile(const std::string& path, HeldFile& held, std::int64_t* length)
{
    // A handle still held from an earlier call would be lost when the new one is stored.
    ReleaseFile(held);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool readOnly =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Only a handle that may write can flush.
    if (readOnly)
        SetFileAttributesA(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    held.handle = OpenShared(path, GENERIC_WRITE, OPEN_EXISTING);
    // Access is decided when the file is opened, so the handle can still flush after the read-only
    // mark is back. The mark returns even if the open failed.
    if (readOnly)
        SetFileAttributesA(path.c_str(), attributes);
    bool flushed = held.handle != INVALID_HANDLE_VALUE && FlushFileBuffers(held.handle) != FALSE;
    LARGE_INTEGER size = {};
    if (flushed && length != nullptr) {
        // `*length` keeps the caller's value when the open or the flush failed.
        flushed = GetFileSizeEx(held.handle, &size) != FALSE;
        *length = size.QuadPart;
    }
    return flushed;
}

bool FlushHeldFile(HeldFile& held)
{
    const bool flushed =
            held.handle != INVALID_HANDLE_VALUE && FlushFileBuffers(held.handle) != FALSE;
    // The release stands on the left of && so that the handle is closed even after a failed flush.
    return ReleaseFile(held) && flushed;
}

bool ReleaseFile(HeldFile& held)
{
    if (held.handle == INVALID_HANDLE_VALUE)
        return true;
    const bool closed = CloseHandle(held.handle) != FALSE;
    // Cleared even when the close failed, so that the destructor does not close the same handle
    // value again.
    held.handle = INVALID_HANDLE_VALUE;
    return closed;
}

bool FlushFolder(const std::string& folder)
{
    // A folder opens only with backup semantics, and takes a flush only through an open that
    // may add files to it.
    HANDLE handle = CreateFileA(folder.c_str(), FILE_ADD_FILE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed =
            FlushFileBuffers(handle) != FALSE || GetLastError() == ERROR_INVALID_FUNCTION;
    return CloseHandle(handle) != FALSE && flushed;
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
    // DeleteFileA refuses a file marked read-only.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path.c_str()) != FALSE;
}
