#include "win32/file_helpers.h"

#include <io.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "common/car_config_record.h"
#include "common/file_offset.h"
#include "common/wide_text.h"
#include "win32/file_copy.h"
#include "win32/message_box.h"
#include "win32/mod_state.h"

FileOutcome lastFileOutcome;
CopyProgressHook copyProgress = nullptr;

namespace {

// How long a call that another program blocks is tried again, and the pause between tries:
// scanners and indexers hold a file that they saw change for well under the bound.
constexpr ULONGLONG kBriefLockBound = 2000;
constexpr DWORD kRetryPause = 20;

DWORD AttributesOf(const std::string& path)
{
    return GetFileAttributesW(FileCallPathOf(path).c_str());
}

// True when the error may be another program's brief hold on one of the files of a call. Access
// denied is the system's answer for a file held without delete sharing too, but never goes away
// for a read-only file or a folder, nor where no file of the call is there at all.
bool MayBeBriefLock(DWORD error, std::initializer_list<const std::string*> paths)
{
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return true;
    if (error != ERROR_ACCESS_DENIED)
        return false;
    bool anyThere = false;
    for (const std::string* path : paths) {
        const DWORD attributes = AttributesOf(*path);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD why = GetLastError();
            anyThere = anyThere || (why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND);
            continue;
        }
        if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
            return false;
        anyThere = true;
    }
    return anyThere;
}

bool Record(bool succeeded, DWORD error, const std::string& path)
{
    lastFileOutcome.error = succeeded ? ERROR_SUCCESS : error;
    lastFileOutcome.path = path;
    return succeeded;
}

// The one rule for brief locks: `call` (true when it succeeded) is made again while it fails
// with what may be a brief lock on one of `paths`, for kBriefLockBound at most. Its error is
// kept from the last try, the first path with it.
template <typename Call>
bool Attempt(Call call, std::initializer_list<const std::string*> paths)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (call())
            return Record(true, ERROR_SUCCESS, **paths.begin());
        const DWORD error = GetLastError();
        if (!MayBeBriefLock(error, paths) || GetTickCount64() - start >= kBriefLockBound)
            return Record(false, error, **paths.begin());
        Sleep(kRetryPause);
    }
}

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
    HANDLE file = INVALID_HANDLE_VALUE;
    Attempt(
            [&] {
                file = CreateFileW(FileCallPathOf(path).c_str(), access,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
                return file != INVALID_HANDLE_VALUE;
            },
            {&path});
    return file;
}

bool SetAttributes(const std::string& path, DWORD attributes)
{
    return SetFileAttributesW(FileCallPathOf(path).c_str(), attributes) != FALSE;
}

// Takes the read-only mark off a file; the attributes it had, or INVALID_FILE_ATTRIBUTES when
// there was no mark to take off.
DWORD ClearReadOnly(const std::string& path)
{
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) !=
                FILE_ATTRIBUTE_READONLY)
        return INVALID_FILE_ATTRIBUTES;
    SetAttributes(path, attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    return attributes;
}

// The path of the open file or folder as the system reached it, past every link; empty when it
// cannot be told.
std::wstring FinalPathOfOpen(HANDLE file)
{
    std::wstring final(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(
            file, &final[0], static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    final.resize(length > 0 && length < final.size() ? length : 0);
    return final;
}

// The same for the file or folder at the path; empty when it does not open.
std::wstring FinalPathOf(const std::string& path)
{
    HANDLE file = CreateFileW(FileCallPathOf(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::wstring();
    const std::wstring final = FinalPathOfOpen(file);
    CloseHandle(file);
    return final;
}

// The folders' final paths that the living FolderPathsHeld keep, and how many live.
int folderPathHolders = 0;
std::vector<std::pair<std::string, std::wstring>> heldFolderPaths;

// FinalPathOf the folder, kept while a FolderPathsHeld lives. A folder that does not open is
// asked again next time.
std::wstring FolderFinalPathOf(const std::string& folder)
{
    for (const auto& held : heldFolderPaths)
        if (held.first == folder)
            return held.second;
    std::wstring final = FinalPathOf(folder);
    if (folderPathHolders > 0 && !final.empty())
        heldFolderPaths.emplace_back(folder, final);
    return final;
}

// True when `reached`, the final path of what `path` opened, lies elsewhere than the path says.
bool ReachedElsewhere(const std::wstring& reached, const std::string& path)
{
    const std::size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos)
        return false;
    // The folder of a file at a drive's root is the root itself ("E:" alone is the drive's
    // current folder).
    std::string folder = path.substr(0, slash);
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    std::wstring expected = FolderFinalPathOf(folder);
    if (reached.empty() || expected.empty())
        return false;
    // A folder that is a volume's root keeps its backslash (\\?\E:\).
    if (expected.back() != L'\\')
        expected += L'\\';
    expected += WideOf(path.substr(slash + 1));
    return CompareStringOrdinal(reached.c_str(), static_cast<int>(reached.size()), expected.c_str(),
                                static_cast<int>(expected.size()), TRUE) != CSTR_EQUAL;
}

// Opens a file to rename or remove it, refusing one that the path reaches through a link: the
// file checked is then the file moved, whatever takes its name meanwhile.
HANDLE OpenToMove(const std::string& path)
{
    HANDLE file = CreateFileW(FileCallPathOf(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && ReachedElsewhere(FinalPathOfOpen(file), path)) {
        CloseHandle(file);
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// Gives the open file the name `target`, whatever name it has come to have since it was opened.
bool RenameOpenFile(HANDLE file, const std::string& target, bool replace)
{
    const std::wstring name = FileCallPathOf(target);
    // The record ends in the name, which runs past its declared one character.
    std::vector<std::uint8_t> bytes(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(WCHAR));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(bytes.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
    std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    return SetFileInformationByHandle(file, FileRenameInfo, info,
                                      static_cast<DWORD>(bytes.size())) != FALSE;
}

// Closes a handle, keeping the error that the call before it left.
void CloseKeepingError(HANDLE file)
{
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
}

// The system's text for an error, on one line.
std::string SystemText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
        wide.pop_back();
    for (wchar_t& c : wide)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    if (wide.empty())
        return "Windows error " + std::to_string(error) + ".";
    return Utf8Of(wide);
}

} // namespace

std::string WithReason(const std::string& text, const FileOutcome& failure)
{
    if (failure.error == ERROR_SUCCESS)
        return text;
    std::string reason = text + "\r\n" + SystemText(failure.error);
    // Refused where the file itself would take writing: the folder is the player's to change
    // only with more rights (a game under Program Files), or the game holds the file.
    const DWORD attributes = AttributesOf(failure.path);
    if (failure.error == ERROR_ACCESS_DENIED &&
        (attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0))
        reason += "\r\nClose the game, and start setup.exe with \"Run as administrator\".";
    return reason;
}

std::FILE* OpenStream(const std::string& path, const char* mode)
{
    std::FILE* file = nullptr;
    Attempt(
            [&] {
                file = OpenFile(path, mode);
                return file != nullptr;
            },
            {&path});
    return file;
}

bool RequireFile(const std::string& path)
{
    if (CanOpenFile(path))
        return true;
    Tell(WithReason(CannotOpenText(path)));
    return false;
}

namespace {

bool OpensThrough(const std::string& path, const char* mode)
{
    std::FILE* file = OpenStream(path, mode);
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

} // namespace

bool CanOpenFile(const std::string& path) { return OpensThrough(path, "rb"); }

bool CanUpdateFile(const std::string& path) { return OpensThrough(path, "r+b"); }

bool IsFile(const std::string& path)
{
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool PathExists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

FolderListing ListFolder(const std::string& folder)
{
    FolderListing listing;
    WIN32_FIND_DATAW entry = {};
    const HANDLE find = FindFirstFileExW(FileCallPathOf(folder + "*").c_str(), FindExInfoBasic,
                                         &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return listing;
    do {
        listing.entries.push_back({entry.cFileName, entry.dwFileAttributes,
                                   (std::uint64_t{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow,
                                   (std::uint64_t{entry.ftLastWriteTime.dwHighDateTime} << 32) |
                                           entry.ftLastWriteTime.dwLowDateTime});
    } while (FindNextFileW(find, &entry) != FALSE);
    listing.listed = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    return listing;
}

const ListedEntry* FindListed(const FolderListing& listing, const std::string& name)
{
    const std::wstring wide = WideOf(name);
    for (const ListedEntry& entry : listing.entries)
        if (CompareStringOrdinal(entry.name.c_str(), static_cast<int>(entry.name.size()),
                                 wide.c_str(), static_cast<int>(wide.size()), TRUE) == CSTR_EQUAL)
            return listing.listed ? &entry : nullptr;
    return nullptr;
}

bool MayHold(const FolderListing& listing, const std::string& name)
{
    return !listing.listed || FindListed(listing, name) != nullptr;
}

bool IsLink(const std::string& path) { return ReachedElsewhere(FinalPathOf(path), path); }

FolderPathsHeld::FolderPathsHeld() { ++folderPathHolders; }

FolderPathsHeld::~FolderPathsHeld()
{
    if (--folderPathHolders == 0)
        heldFolderPaths.clear();
}

std::int64_t GetFileLength(const std::string& path)
{
    std::FILE* file = OpenStream(path, "rb");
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
    std::FILE* file = OpenStream(path, "rb");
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
    std::FILE* file = OpenStream(path, "rb");
    if (file == nullptr)
        return StartRead::NotOpened;
    got = std::fread(buffer, 1, capacity, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? StartRead::Failed : StartRead::Read;
}

std::int64_t RecordedFileLength(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (GetFileAttributesExW(FileCallPathOf(path).c_str(), GetFileExInfoStandard, &data) == FALSE ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return -1;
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
    // As for a copy: a new file, not an open through a link at the staged name.
    if (!RemoveFile(staged))
        return false;
    const HANDLE file = OpenShared(staged, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool saved = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) != FALSE &&
                 written == size && FlushFileBuffers(file) != FALSE &&
                 HandleHolds(file, data, size);
    if (saved) {
        // A read-only, hidden or system file left from before must not block the new one.
        SetAttributes(path, FILE_ATTRIBUTE_NORMAL);
        saved = MoveFileTo(staged, path, true);
    }
    CloseKeepingError(file);
    if (!saved) {
        // The box says why the save failed, not how its leftover went.
        const FileOutcome failure = lastFileOutcome;
        RemoveFile(staged);
        lastFileOutcome = failure;
    }
    return saved;
}

namespace {

// Small enough that the window answers within a moment between two steps.
constexpr DWORD kCopyStep = 1024 * 1024;

bool CopyContents(HANDLE from, HANDLE to, const std::string& source)
{
    LARGE_INTEGER size = {};
    const std::int64_t length = GetFileSizeEx(from, &size) != FALSE ? size.QuadPart : -1;
    std::vector<char> buffer(kCopyStep);
    std::int64_t copied = 0;
    for (;;) {
        DWORD got = 0;
        if (ReadFile(from, buffer.data(), kCopyStep, &got, nullptr) == FALSE)
            return false;
        if (got == 0)
            return true;
        DWORD written = 0;
        if (WriteFile(to, buffer.data(), got, &written, nullptr) == FALSE || written != got)
            return false;
        copied += got;
        if (copyProgress != nullptr)
            copyProgress(source, copied, length);
    }
}

} // namespace

// The system's CopyFile tells no progress under Wine, and keeps the window waiting.
bool CopyFileTo(const std::string& source, const std::string& target, bool overwrite)
{
    HANDLE from = INVALID_HANDLE_VALUE;
    const bool opened = Attempt(
            [&] {
                from = CreateFileW(FileCallPathOf(source).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
                return from != INVALID_HANDLE_VALUE;
            },
            {&source});
    if (!opened)
        return false;
    // A new file, never an open through what stands at the name: a dangling link there would
    // have the copy made wherever it points.
    if (overwrite && !RemoveFile(target)) {
        CloseKeepingError(from);
        return false;
    }
    HANDLE to = INVALID_HANDLE_VALUE;
    bool copied = Attempt(
            [&] {
                to = CreateFileW(FileCallPathOf(target).c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
                return to != INVALID_HANDLE_VALUE;
            },
            {&target});
    if (copied) {
        copied = Record(CopyContents(from, to, source), GetLastError(), target);
        copied = CloseHandle(to) != FALSE && copied;
    }
    CloseKeepingError(from);
    return copied;
}

bool MoveFileTo(const std::string& source, const std::string& target, bool replace)
{
    const DWORD targetAttributes = replace ? ClearReadOnly(target) : INVALID_FILE_ATTRIBUTES;
    const bool moved = Attempt(
            [&] {
                HANDLE file = OpenToMove(source);
                if (file == INVALID_HANDLE_VALUE)
                    return false;
                const bool renamed = RenameOpenFile(file, target, replace);
                CloseKeepingError(file);
                return renamed;
            },
            {&target, &source});
    // A target that stays keeps its mark.
    if (!moved && targetAttributes != INVALID_FILE_ATTRIBUTES) {
        const FileOutcome failure = lastFileOutcome;
        SetAttributes(target, targetAttributes);
        lastFileOutcome = failure;
    }
    return moved;
}

bool FlushFile(const std::string& path, std::int64_t* length)
{
    ClearReadOnly(path);
    const HANDLE file = OpenShared(path, GENERIC_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool flushed = Record(FlushFileBuffers(file) != FALSE, GetLastError(), path);
    LARGE_INTEGER size = {};
    if (flushed && length != nullptr) {
        flushed = Record(GetFileSizeEx(file, &size) != FALSE, GetLastError(), path);
        *length = size.QuadPart;
    }
    return CloseHandle(file) != FALSE && flushed;
}

bool FlushFolder(const std::string& folder)
{
    // A folder opens only with backup semantics, and takes a flush only through an open that
    // may add files to it.
    HANDLE handle = CreateFileW(FileCallPathOf(folder).c_str(), FILE_ADD_FILE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Record(false, GetLastError(), folder);
    const bool flushed =
            FlushFileBuffers(handle) != FALSE || GetLastError() == ERROR_INVALID_FUNCTION;
    CloseKeepingError(handle);
    return Record(flushed, GetLastError(), folder);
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
    // A read-only file takes no removal.
    SetAttributes(path, FILE_ATTRIBUTE_NORMAL);
    // As a move, through an open that checked it is no link: under Wine a removal by name that
    // meets a link removes the file it points to.
    return Attempt(
            [&] {
                HANDLE file = OpenToMove(path);
                if (file == INVALID_HANDLE_VALUE)
                    return false;
                FILE_DISPOSITION_INFO disposition = {};
                disposition.DeleteFile = TRUE;
                const bool removed =
                        SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                                   sizeof disposition) != FALSE;
                CloseKeepingError(file);
                return removed;
            },
            {&path});
}
