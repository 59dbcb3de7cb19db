#include "tools/author/tool_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/file_access.h"
#include "common/wide_text.h"
#include "tools/author/report.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A file's identity: the device (volume) and the file's number on it. Two paths, hard links
// or spellings of one file have the same.
struct FileId {
    bool exists = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};
FileId FileIdOf(const std::string& path);
bool operator==(const FileId& a, const FileId& b);
// The first file or folder below `folder`, at any depth, that is `id`; empty when there is
// none. Links to folders are followed, each folder entered once.
std::string FindFileBelow(const std::string& folder, const FileId& id);
// True when the folder of `path` is `folder` or lies below it, by identity.
bool LiesBelow(const std::string& path, const std::string& folder);
// True for a regular file that the user may not write: marked read-only on Windows, without
// write permission on hosts.
bool IsReadOnlyFile(const std::string& path);

bool IsSeparator(char c) { return c == '/' || c == kSeparator; }

// The first entry below the folder, at any depth, that is `id`, entering folders by FindAt.
std::string FindBelow(const std::string& folder, const FileId& id, std::vector<FileId>& entered);

// `path` when it is `id`, else the first entry below it when it is a folder not yet entered.
// Links to folders are followed: a game's CARS or GLOBAL may be stored anywhere, and is the
// game's all the same.
std::string FindAt(const std::string& path, bool isFolder, const FileId& id,
                   std::vector<FileId>& entered)
{
    const FileId here = FileIdOf(path);
    if (here == id)
        return path;
    if (!isFolder || !here.exists ||
        std::find(entered.begin(), entered.end(), here) != entered.end())
        return std::string();
    entered.push_back(here);
    return FindBelow(path, id, entered);
}

// Writes, flushes to the disk and closes: through msvcrt only fflush sees a full disk, and
// only _commit reaches the disk.
bool WriteFlushAndClose(std::FILE* file, const Bytes& bytes)
{
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Each call stands to the left of the &&, so flushing, syncing and closing still run after an
    // earlier step has failed. The file is therefore closed on return in either case, and the
    // caller must not close it again.
    written = std::fflush(file) == 0 && written;
#ifdef _WIN32
    written = _commit(_fileno(file)) == 0 && written;
#else
    written = fsync(fileno(file)) == 0 && written;
#endif
    return std::fclose(file) == 0 && written;
}

#ifndef _WIN32

// The entry of the folder that Windows would take for `name`: the name itself when it is
// there, else the first that differs only in case.
std::string EntryNamed(const std::string& folder, const std::string& name)
{
    // The exact spelling wins, so where two entries differ only in case the one asked for is taken
    // and not whichever the folder lists first.
    if (NameTaken(folder + name))
        return name;
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr)
        return name;
    // If nothing matches, the name comes back unchanged, and a later failure names the path that
    // was asked for.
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

// What a read of an open file comes to before its bytes are read: the file is regular, its
// size is known and, for a whole read, no larger than `largest`; then `bytes` is sized for them.
Reading SizeTheRead(bool regular, bool sized, std::uint64_t size, std::uint64_t largest, bool whole,
                    Bytes& bytes)
{
    if (!regular)
        return Reading::NotRegular;
    if (!sized)
        return Reading::Failed;
    if (whole && size > largest)
        return Reading::TooLarge;
    bytes.assign(static_cast<std::size_t>(std::min(size, largest)), 0);
    return Reading::Read;
}

} // namespace

std::string AsFolder(const std::string& folder)
{
    // An empty folder means the current one; a separator added to it would turn it into the root.
    if (folder.empty() || IsSeparator(folder.back()))
        return folder;
    return folder + kSeparator;
}

std::string FileNameOf(const std::string& path)
{
    // Stops just behind the last separator: "a/b" gives "b", a path without a separator comes back
    // whole, and one that ends in a separator gives an empty name.
    std::size_t at = path.size();
    while (at > 0 && !IsSeparator(path[at - 1]))
        --at;
    return path.substr(at);
}

namespace {

bool operator==(const FileId& a, const FileId& b)
{
    // Both must exist, so that two paths without an identity are not taken for the same file.
    return a.exists && b.exists && a.volume == b.volume && a.index == b.index;
}

} // namespace

std::string FolderOf(const std::string& path)
{
    // The trailing separator stays, so this and FileNameOf join up to the original path: "a/b"
    // splits into "a/" and "b". A bare file name gives an empty folder.
    return path.substr(0, path.size() - FileNameOf(path).size());
}

#ifdef _WIN32

// Windows itself matches names without regard to case, so there is nothing to look up.
std::string FindAsWindows(const std::string&, const std::string& path) { return path; }

FileFacts FactsOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    FileFacts facts;
    if (!GetFileAttributesExW(FileCallPathOf(path).c_str(), GetFileExInfoStandard, &data)) {
        // Under Wine a FIFO gives "invalid parameter": a name taken by what is no file.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
            error != ERROR_INVALID_NAME)
            facts.kind = FileKind::Other;
        return facts;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        facts.kind = FileKind::Folder;
    else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0)
        facts.kind = FileKind::Other;
    else
        facts.kind = FileKind::Regular;
    facts.size = static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return facts;
}

namespace {

// ReadRegularFile's read. The open file is checked again: the name may have changed hands
// since it was looked at.
Reading OpenAndRead(const std::string& path, std::uint64_t largest, bool whole, Bytes& bytes)
{
    HANDLE file = CreateFileW(FileCallPathOf(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Reading::Failed;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK;
    LARGE_INTEGER size = {};
    const bool sized = regular && GetFileSizeEx(file, &size);
    Reading reading = SizeTheRead(regular, sized, static_cast<std::uint64_t>(size.QuadPart),
                                  largest, whole, bytes);
    if (reading == Reading::Read) {
        DWORD got = 0;
        if (!bytes.empty() &&
            (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
             got != bytes.size()))
            reading = Reading::Failed;
    }
    CloseHandle(file);
    return reading;
}

} // namespace

bool NameTaken(const std::string& path)
{
    return GetFileAttributesW(FileCallPathOf(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// An open to ask who and where the file is: without access rights, and with backup semantics
// so that folders open too.
HANDLE OpenToAsk(const std::string& path)
{
    return CreateFileW(FileCallPathOf(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The path of the file or folder as the system finally reaches it, past every link; empty when
// it does not open.
std::wstring FinalPathOf(const std::string& path)
{
    HANDLE file = OpenToAsk(path);
    if (file == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::wstring reached(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(
            file, &reached[0], static_cast<DWORD>(reached.size()), FILE_NAME_NORMALIZED);
    CloseHandle(file);
    reached.resize(length > 0 && length < reached.size() ? length : 0);
    return reached;
}

} // namespace

bool IsLinkPath(const std::string& path)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(FileCallPathOf(path).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    // Cloud files (OneDrive's placeholders) are reparse points of other kinds, and no links.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        entry.dwReserved0 != IO_REPARSE_TAG_SYMLINK &&
        entry.dwReserved0 != IO_REPARSE_TAG_MOUNT_POINT)
        return false;
    // setup.exe's rule: the file is reached elsewhere than in the folder as reached. Under Wine a
    // Unix link is no reparse point, and only this tells; a link to nothing reaches nothing. A
    // folder that is a volume's root keeps its separator in its final path.
    // Names are compared as the file system compares them, without regard to case and without
    // the user's locale.
    const std::wstring reached = FinalPathOf(path);
    std::wstring expected = FinalPathOf(FolderOf(path).empty() ? "." : FolderOf(path));
    if (reached.empty() || expected.empty())
        return false;
    if (expected.back() != L'\\')
        expected += L'\\';
    expected += WideOf(FileNameOf(path));
    return CompareStringOrdinal(reached.c_str(), static_cast<int>(reached.size()), expected.c_str(),
                                static_cast<int>(expected.size()), TRUE) != CSTR_EQUAL;
}

namespace {

bool IsReadOnlyFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(FileCallPathOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

} // namespace

bool CanCreateIn(const std::string& folder)
{
    // The folder's read-only mark does not stop files being made in it; its access list does,
    // asked of the user's own token as an open of the file would ask it.
    const SECURITY_INFORMATION asked =
            OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    const std::wstring name = FileCallPathOf(folder);
    GetFileSecurityW(name.c_str(), asked, nullptr, 0, &size);
    std::vector<std::uint8_t> descriptor(size);
    HANDLE process = nullptr;
    HANDLE token = nullptr;
    if (size == 0 || !GetFileSecurityW(name.c_str(), asked, descriptor.data(), size, &size) ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process))
        return true; // nothing known against it: Install finds out
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    PRIVILEGE_SET privileges = {};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = TRUE;
    if (DuplicateToken(process, SecurityImpersonation, &token) &&
        !AccessCheck(descriptor.data(), token, FILE_ADD_FILE, &mapping, &privileges,
                     &privilegesSize, &granted, &allowed))
        allowed = TRUE;
    if (token != nullptr)
        CloseHandle(token);
    CloseHandle(process);
    return allowed != FALSE;
}

#else

// The path must begin with the folder: that many characters are kept as they stand, and just the
// part behind them is matched without regard to case.
std::string FindAsWindows(const std::string& folder, const std::string& path)
{
    std::string found = folder;
    std::size_t at = folder.size();
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        // Each part is looked up in the folder as corrected so far. With "data/cars" on a disk
        // that has "Data/Cars", the second lookup has to open "Data", because "data" does not
        // exist.
        found += EntryNamed(found, path.substr(at, end - at));
        if (end < path.size())
            found += path[end];
        // This steps over the separator, or past the end of the path after its last part, which
        // ends the loop.
        at = end + 1;
    }
    return found;
}

FileFacts FactsOf(const std::string& path)
{
    struct stat status;
    FileFacts facts;
    if (stat(path.c_str(), &status) != 0)
        return facts;
    // stat follows symbolic links, so a link to a regular file counts as regular.
    facts.kind = S_ISREG(status.st_mode) ? FileKind::Regular
                 : S_ISDIR(status.st_mode) ? FileKind::Folder
                                           : FileKind::Other;
    facts.size = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
    return facts;
}

namespace {

// ReadRegularFile's read. Opened without waiting, and checked again once open: the name may
// have changed hands since it was looked at, to a FIFO that would keep the open waiting for a
// writer.
Reading OpenAndRead(const std::string& path, std::uint64_t largest, bool whole, Bytes& bytes)
{
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (file < 0)
        return Reading::Failed;
    struct stat status;
    const bool sized = fstat(file, &status) == 0;
    Reading reading = SizeTheRead(!sized || S_ISREG(status.st_mode), sized,
                                  sized ? static_cast<std::uint64_t>(status.st_size) : 0, largest,
                                  whole, bytes);
    if (reading == Reading::Read) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(file, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        if (done != bytes.size())
            reading = Reading::Failed;
    }
    close(file);
    return reading;
}

} // namespace

bool NameTaken(const std::string& path)
{
    struct stat status;
    // stat follows links, so a link whose target is gone does not count as taken; IsLinkPath uses
    // lstat and still sees it.
    return stat(path.c_str(), &status) == 0;
}

bool IsLinkPath(const std::string& path)
{
    struct stat status;
    return NameTaken(path) && lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

namespace {

bool IsReadOnlyFile(const std::string& path)
{
    // Wine shows a file without its owner's write permission as read-only.
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ((status.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0);
}

} // namespace

bool CanCreateIn(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

#endif

// The kind is tested first, so OpensAs is tried on regular files only.
bool CanRead(const std::string& path) { return IsPlainFile(path) && OpensAs(path, "rb"); }

bool IsPlainFile(const std::string& path) { return FactsOf(path).kind == FileKind::Regular; }

namespace {

// Up to `largest` bytes from the start of a regular file, or TooLarge when `whole` and it
// holds more.
Reading ReadRegularFile(const std::string& path, std::uint64_t largest, bool whole, Bytes& bytes)
{
    const FileKind kind = FactsOf(path).kind;
    // A missing path is a failure to read, while a folder or device gets its own result, which
    // lets the caller word the error differently.
    if (kind != FileKind::Regular)
        return kind == FileKind::Missing ? Reading::Failed : Reading::NotRegular;
    return OpenAndRead(path, largest, whole, bytes);
}

} // namespace

Reading ReadWholeFile(const std::string& path, std::uint64_t largest, Bytes& bytes)
{
    return ReadRegularFile(path, largest, true, bytes);
}

Reading ReadFileHead(const std::string& path, std::size_t count, Bytes& bytes)
{
    // A file shorter than count still gives Read with fewer bytes, so the caller has to look at
    // the buffer's size.
    return ReadRegularFile(path, count, false, bytes);
}

#ifdef _WIN32

namespace {

// A new file beside `path`, of a name that no other file had, open for writing; null when none
// could be made. GetTempFileName takes no folder longer than MAX_PATH less 14 characters, so the
// names are tried here.
std::FILE* MakeFileBeside(const std::string& path, std::string& made)
{
    const std::string folder = FolderOf(path);
    DWORD unique = GetTickCount() + GetCurrentProcessId();
    for (int tries = 0; tries < 100; ++tries, ++unique) {
        char name[16];
        std::snprintf(name, sizeof name, "cst%04lX.tmp",
                      static_cast<unsigned long>(unique & 0xFFFF));
        made = folder + name;
        HANDLE file = CreateFileW(FileCallPathOf(made).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
            continue;
        if (file == INVALID_HANDLE_VALUE)
            return nullptr;
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
        std::FILE* stream = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
        if (stream == nullptr) {
            if (descriptor < 0)
                CloseHandle(file);
            else
                _close(descriptor);
            DeleteFileW(FileCallPathOf(made).c_str());
        }
        return stream;
    }
    return nullptr;
}

} // namespace

bool WriteWholeFile(const std::string& path, const Bytes& bytes)
{
    std::string temporary;
    std::FILE* file = MakeFileBeside(path, temporary);
    if (file == nullptr)
        return false;
    const bool whole = WriteFlushAndClose(file, bytes) &&
                       MoveFileExW(FileCallPathOf(temporary).c_str(), FileCallPathOf(path).c_str(),
                                   MOVEFILE_REPLACE_EXISTING);
    if (!whole)
        DeleteFileW(FileCallPathOf(temporary).c_str());
    return whole;
}

FolderState FolderStateOf(const std::string& folder)
{
    const DWORD attributes = GetFileAttributesW(FileCallPathOf(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FolderState::Absent;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return FolderState::NotAFolder;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(FileCallPathOf(AsFolder(folder) + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return FolderState::Empty;
    FolderState state = FolderState::Empty;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            state = FolderState::HoldsEntries;
    } while (state == FolderState::Empty && FindNextFileW(search, &entry));
    FindClose(search);
    return state;
}

bool CreateFolder(const std::string& folder)
{
    return CreateDirectoryW(FileCallPathOf(folder).c_str(), nullptr);
}

namespace {

FileId FileIdOf(const std::string& path)
{
    HANDLE file = OpenToAsk(path);
    FileId id;
    if (file == INVALID_HANDLE_VALUE)
        return id;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(file, &information)) {
        id.exists = true;
        id.volume = information.dwVolumeSerialNumber;
        id.index = static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 |
                   information.nFileIndexLow;
    }
    CloseHandle(file);
    return id;
}

std::string FindBelow(const std::string& folder, const FileId& id, std::vector<FileId>& entered)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(FileCallPathOf(AsFolder(folder) + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return std::string();
    std::string found;
    do {
        const std::string name = Utf8Of(entry.cFileName);
        if (name != "." && name != "..")
            found = FindAt(AsFolder(folder) + name,
                           (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, id, entered);
    } while (found.empty() && FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

bool LiesBelow(const std::string& path, const std::string& folder)
{
    const FileId target = FileIdOf(folder);
    // A long path keeps its "\\?\" form, whose folders FileIdOf takes as they are.
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(FileCallPathOf(path).c_str(),
                                          static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (!target.exists || length == 0 || length >= full.size())
        return false;
    full.resize(length);
    for (std::string above = FolderOf(Utf8Of(full)); !above.empty();
         above = FolderOf(above.substr(0, above.size() - 1)))
        if (FileIdOf(above) == target)
            return true;
    return false;
}

} // namespace
void DeleteMadeFile(const std::string& path) { DeleteFileW(FileCallPathOf(path).c_str()); }
void DeleteMadeFolder(const std::string& folder)
{
    RemoveDirectoryW(FileCallPathOf(folder).c_str());
}

#else

bool WriteWholeFile(const std::string& path, const Bytes& bytes)
{
    std::string temporary = path + ".XXXXXX";
    // mkstemp replaces the six X characters and creates the file under a new name. It lies beside
    // the target, because rename does not work across file systems.
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0)
        return false;
    // mkstemp makes the file for its owner alone; the output gets the usual permissions.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. It belongs to the whole
    // process: a file created by another thread in between would get wider permissions.
    umask(mask);
    // With a mask of 022 the file gets mode 0644.
    std::FILE* file = fchmod(descriptor, 0666 & ~mask) == 0 ? fdopen(descriptor, "wb") : nullptr;
    // Without a stream the descriptor is still open and has to be closed here; otherwise
    // WriteFlushAndClose closes it together with the stream.
    if (file == nullptr)
        close(descriptor);
    const bool whole = file != nullptr && WriteFlushAndClose(file, bytes) &&
                       std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!whole)
        std::remove(temporary.c_str());
    return whole;
}

FolderState FolderStateOf(const std::string& folder)
{
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
        return FolderState::Absent;
    if (!S_ISDIR(status.st_mode))
        return FolderState::NotAFolder;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return FolderState::HoldsEntries; // what it holds cannot be seen
    FolderState state = FolderState::Empty;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            state = FolderState::HoldsEntries;
            break;
        }
    }
    closedir(directory);
    return state;
}

bool CreateFolder(const std::string& folder) { return mkdir(folder.c_str(), 0777) == 0; }

namespace {

FileId FileIdOf(const std::string& path)
{
    struct stat status;
    FileId id;
    // Links are followed, so a symbolic link has the identity of its target. Hard links to one
    // file share a device and inode number as well.
    if (stat(path.c_str(), &status) != 0)
        return id;
    id.exists = true;
    id.volume = static_cast<std::uint64_t>(status.st_dev);
    id.index = static_cast<std::uint64_t>(status.st_ino);
    return id;
}

std::string FindBelow(const std::string& folder, const FileId& id, std::vector<FileId>& entered)
{
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return std::string();
    std::string found;
    while (found.empty()) {
        const dirent* entry = readdir(directory);
        if (entry == nullptr)
            break;
        const std::string name = entry->d_name;
        const std::string path = AsFolder(folder) + name;
        struct stat status;
        if (name != "." && name != ".." && stat(path.c_str(), &status) == 0)
            found = FindAt(path, S_ISDIR(status.st_mode), id, entered);
    }
    closedir(directory);
    return found;
}

bool LiesBelow(const std::string& path, const std::string& folder)
{
    const FileId target = FileIdOf(folder);
    const std::string parent = FolderOf(path);
    char* real = realpath(parent.empty() ? "." : parent.c_str(), nullptr);
    if (!target.exists || real == nullptr) {
        std::free(real);
        return false;
    }
    std::string above = real;
    std::free(real);
    for (;;) {
        if (FileIdOf(above.empty() ? "/" : above) == target)
            return true;
        if (above.empty())
            return false;
        above.resize(above.rfind('/'));
    }
}

} // namespace
void DeleteMadeFile(const std::string& path) { unlink(path.c_str()); }
void DeleteMadeFolder(const std::string& folder) { rmdir(folder.c_str()); }

#endif

namespace {

std::string FindFileBelow(const std::string& folder, const FileId& id)
{
    std::vector<FileId> entered = {FileIdOf(folder)};
    return FindBelow(folder, id, entered);
}

// The output's folder is the game folder or one reached from it, by the path as written or
// by any other: its real path, or a link that the game folder holds.
bool InGameFolder(const std::string& output, const std::string& gameFolder)
{
    const FileId folder = FileIdOf(FolderOf(output).empty() ? "." : FolderOf(output));
    return LiesBelow(output, gameFolder) || folder == FileIdOf(gameFolder) ||
           (folder.exists && !FindFileBelow(gameFolder, folder).empty());
}

} // namespace

bool OutputHarmsNothing(const std::string& output, const std::vector<std::string>& inputs,
                        const std::string& gameFolder)
{
    const std::string unchanged = "; the tool changes nothing in a game folder";
    const FileId id = FileIdOf(output);
    for (const std::string& input : inputs) {
        if (id.exists && FileIdOf(input) == id) {
            Fail(output, "it is the same file as the input " + input +
                                 "; the tool never writes over a file that it reads");
            return false;
        }
    }
    const std::string gameFile =
            id.exists && !gameFolder.empty() ? FindFileBelow(gameFolder, id) : std::string();
    if (!gameFile.empty()) {
        Fail(output, "it is the same file as " + gameFile + " of the game folder" + unchanged);
        return false;
    }
    if (!gameFolder.empty() && InGameFolder(output, gameFolder)) {
        Fail(output, "it lies in the game folder " + gameFolder + unchanged);
        return false;
    }
    if (IsReadOnlyFile(output)) {
        Fail(output, "it is read-only, and the tool does not replace a read-only file");
        return false;
    }
    return true;
}
