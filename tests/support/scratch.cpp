#include "tests/support/scratch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

std::string ProgramName()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    name = name.substr(name.find_last_of('\\') + 1);
    return name.substr(0, name.find_last_of('.'));
}

} // namespace

std::string TestProgramFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

// The program's name in the path keeps two test programs that run side by side apart. Within one
// program the name must differ for each folder in use at once, because a second call with the same
// name empties the first one's folder.
std::string MakeScratchFolder(const std::string& name)
{
    const std::string folder = "C:\\setup-tests\\" + ProgramName() + "\\" + name + "\\";
    RemoveTree(folder);
    MakeFolder(folder);
    return folder;
}

namespace {

// Through the wide calls with the "\\?\" prefix, the test's own file work reaches paths
// beyond 260 characters, which the program refuses to touch.
std::wstring FullPathOf(const std::string& path)
{
    const bool absolute = path.size() > 2 && path[1] == ':' && path[2] == '\\';
    return (absolute ? L"\\\\?\\" : L"") + Utf16TextOf(path);
}

} // namespace

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    HANDLE file = CreateFileW(FullPathOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // ASSERT_NE leaves only this function: the failure is recorded, but the test that called goes
    // on unless it checks for it.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << path;
    // Writes at most 16777216 bytes a time, as a size_t may not fit the DWORD count: 40000000
    // bytes go as two full pieces and one of 6445568. A write that reports success with 0 bytes
    // also ends the loop, which would otherwise never finish. Empty `bytes` leave an empty file.
    for (std::size_t done = 0; done < bytes.size();) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 24));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, piece, &written, nullptr) || written == 0) {
            ADD_FAILURE() << "cannot write " << path;
            break;
        }
        done += written;
    }
    CloseHandle(file);
}

void WriteFileText(const std::string& path, const std::string& text)
{
    WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

Bytes ReadFileBytes(const std::string& path)
{
    Bytes bytes;
    // Sharing both reads and writes lets a test look at a file that another handle still has open
    // for writing.
    HANDLE file =
            CreateFileW(FullPathOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    std::size_t done = 0;
    while (done < bytes.size() &&
           ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got,
                    nullptr) &&
           got > 0)
        done += got;
    // Cuts the buffer to what arrived, so a read that stops early gives a shorter result and not a
    // tail of zeros that looks like file content.
    bytes.resize(done);
    CloseHandle(file);
    return bytes;
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(FullPathOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void MakeFolder(const std::string& path)
{
    for (std::size_t slash = path.find('\\', 3); slash != std::string::npos;
         slash = path.find('\\', slash + 1))
        CreateDirectoryW(FullPathOf(path.substr(0, slash)).c_str(), nullptr);
    CreateDirectoryW(FullPathOf(path).c_str(), nullptr);
}

namespace {

// A path of RemoveWideTree's, without its "\\?\" prefix.
std::string NarrowOf(const std::wstring& path)
{
    return Utf8TextOf(path.compare(0, 4, L"\\\\?\\") == 0 ? path.substr(4) : path);
}

// Wide, so that names outside the code page go too.
void RemoveWideTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = folder + L"\\" + name;
            // A link to a folder goes, not what it points to.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveSymbolicLink(NarrowOf(child));
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveWideTree(child);
            } else {
                // Under Wine a link to a file lists as the file, and its removal by name
                // removes the file it points to and leaves the link, dangling: RemoveTree's
                // Unix tools take it after.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (!DeleteFileW(child.c_str()))
                    RemoveSymbolicLink(NarrowOf(child));
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(folder.c_str());
}

} // namespace

void RemoveTree(const std::string& path)
{
    std::string folder = path;
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    RemoveWideTree(FullPathOf(folder));
    // Wine lists no dangling link, so a folder that holds one (a link whose file a test took
    // away) stays; the Unix tools see it.
    if (GetFileAttributesW(FullPathOf(folder).c_str()) != INVALID_FILE_ATTRIBUTES)
        RemoveWithUnixTools(folder);
}

void SetFileLength(const std::string& path, long long length)
{
    HANDLE file = CreateFileW(FullPathOf(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    LARGE_INTEGER size;
    size.QuadPart = length;
    EXPECT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN)) << path;
    EXPECT_TRUE(SetEndOfFile(file)) << path;
    CloseHandle(file);
}

long long FileSizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(FullPathOf(path).c_str(), GetFileExInfoStandard, &data))
        return -1;
    return static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

std::wstring Utf16TextOf(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0],
                                           static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return wide;
}

std::string Utf8TextOf(const std::wstring& text)
{
    std::string narrow(text.size() * 3 + 1, '\0');
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &narrow[0],
                                           static_cast<int>(narrow.size()), nullptr, nullptr);
    narrow.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return narrow;
}

void SetReadOnly(const std::string& path, bool readOnly)
{
    ASSERT_TRUE(SetFileAttributesW(FullPathOf(path).c_str(),
                                   readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL))
            << path;
}

bool IsReadOnly(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(FullPathOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

namespace {

std::string UnixPathOf(const std::string& path)
{
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr)
        return std::string();
    char* name = unixFileName(Utf16TextOf(path).c_str());
    if (name == nullptr)
        return std::string();
    const std::string unixPath = name;
    HeapFree(GetProcessHeap(), 0, name);
    return unixPath;
}

// True when `done` came to say so within `milliseconds`. What it said is the answer: asked again,
// it could already say otherwise (a path another program swaps in and out).
bool WaitUntil(const std::function<bool()>& done, unsigned milliseconds)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (done())
            return true;
        if (GetTickCount64() - start >= milliseconds)
            return false;
        Sleep(10);
    }
}

// Starts a program of the Unix system on the Unix names of `paths` (Wine starts it as it starts
// a Windows program, but hands back no handle to wait on); false when it did not start.
// `unixTail` is a Unix path given as it is, after them.
bool StartUnixProgram(const std::string& program, const std::string& options,
                      const std::vector<std::string>& paths,
                      const std::string& unixTail = std::string())
{
    std::string line = program + " " + options;
    for (const std::string& path : paths) {
        const std::string unixPath = UnixPathOf(path);
        if (unixPath.empty()) {
            std::fprintf(stderr, "no Unix name for %s (error %lu)\n", path.c_str(), GetLastError());
            return false;
        }
        line += " \"" + unixPath + "\"";
    }
    if (!unixTail.empty())
        line += " \"" + unixTail + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // For a Unix program Wine 8.0 hands back no handles, only what its stack held where they
    // go: closing those closed other handles of this process, its standard output among them.
    PROCESS_INFORMATION notHandles = {};
    if (CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &notHandles))
        return true;
    std::fprintf(stderr, "cannot start %s (error %lu)\n", program.c_str(), GetLastError());
    return false;
}

// The same, then waits at most 30 seconds until `done` says that it has done its work; true when
// it came to that.
bool RunUnixProgram(const std::string& program, const std::string& options,
                    const std::vector<std::string>& paths, const std::function<bool()>& done,
                    const std::string& unixTail = std::string())
{
    return StartUnixProgram(program, options, paths, unixTail) && WaitUntil(done, 30000);
}

std::function<bool()> ThereIs(const std::string& path, bool wanted)
{
    return [path, wanted] {
        return (GetFileAttributesW(FullPathOf(path).c_str()) != INVALID_FILE_ATTRIBUTES) == wanted;
    };
}

// True when a new file can be made in the folder (and is removed again).
bool FolderTakesFiles(const std::string& folder)
{
    const std::wstring probe = FullPathOf(folder + "write-probe");
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

} // namespace

bool StartUnixScript(const std::string& script, const std::vector<std::string>& paths)
{
    return StartUnixProgram("Z:\\bin\\sh", "-c \"" + script + "\" sh", paths);
}

bool WaitForPath(const std::string& path, bool wanted, unsigned milliseconds)
{
    return WaitUntil(ThereIs(path, wanted), milliseconds);
}

bool MakeSymbolicLink(const std::string& target, const std::string& link)
{
    return RunUnixProgram("Z:\\bin\\ln", "-s", {target, link}, ThereIs(link, true));
}

bool RemoveSymbolicLink(const std::string& link)
{
    return RunUnixProgram("Z:\\bin\\rm", "-f", {link}, ThereIs(link, false));
}

namespace {

// The prefix's link that makes a drive of its letter.
std::string DriveLinkOf(char letter)
{
    const std::string drive = UnixPathOf("C:\\");
    return drive.empty() ? drive
                         : drive + "/../dosdevices/" + static_cast<char>(letter | 0x20) + ":";
}

bool DriveThere(char letter, bool wanted)
{
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    return (GetFileAttributesW(root) != INVALID_FILE_ATTRIBUTES) == wanted;
}

} // namespace

bool MapDrive(char letter, const std::string& folder)
{
    const std::string link = DriveLinkOf(letter);
    return !link.empty() && RunUnixProgram(
                                    "Z:\\bin\\ln", "-sfn", {folder},
                                    [letter] { return DriveThere(letter, true); }, link);
}

bool UnmapDrive(char letter)
{
    const std::string link = DriveLinkOf(letter);
    return !link.empty() &&
           RunUnixProgram(
                   "Z:\\bin\\rm", "-f", {}, [letter] { return DriveThere(letter, false); }, link);
}

bool RemoveWithUnixTools(const std::string& folder)
{
    return RunUnixProgram("Z:\\bin\\rm", "-rf", {folder}, ThereIs(folder, false));
}

bool MakeFifo(const std::string& path)
{
    // Wine gives no attributes for a FIFO, and says so with "invalid parameter".
    return RunUnixProgram("Z:\\usr\\bin\\mkfifo", "-m 600", {path}, [path] {
        return GetFileAttributesW(FullPathOf(path).c_str()) == INVALID_FILE_ATTRIBUTES &&
               GetLastError() == ERROR_INVALID_PARAMETER;
    });
}

bool SetFolderWritable(const std::string& folder, bool writable)
{
    return RunUnixProgram("Z:\\bin\\chmod", writable ? "u+w" : "a-w", {folder},
                          [folder, writable] { return FolderTakesFiles(folder) == writable; });
}

std::string WindowsPathOf(const std::string& buildPath)
{
    // /x/y.txt becomes Z:/x/y.txt and then Z:\x\y.txt. A path with a drive letter only has its
    // slashes turned.
    std::string path = buildPath;
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// The folder is the same for each fixture of a program, so only one may be alive at a time: a
// second would clear the first one's files. The seeds 1, 2 and 3 give the three binary files
// different bytes, so a test can tell which one was copied where.
ModPackageFixture::ModPackageFixture(const std::string& modIni)
    : folder(TestProgramFolder() + "MOD\\")
{
    RemoveTree(folder);
    MakeFolder(folder);
    WriteFileText(folder + "MOD.INI", modIni);
    WriteFileText(folder + "README.TXT", "A test mod.\r\n");
    WriteFileBytes(folder + "VIEW.BMP", PatternBytes(64, 3));
    WriteFileBytes(folder + "GEOMETRY.BIN", PatternBytes(1000, 1));
    WriteFileBytes(folder + "TEXTURES.BIN", PatternBytes(2000, 2));
}

ModPackageFixture::~ModPackageFixture() { RemoveTree(folder); }

std::string ModIniText(const char* carFolder, const char* targetCarName, const char* author,
                       const char* settings)
{
    std::string text = "[info]\r\n";
    const char* keys[] = {"car_folder", "target_car_name", "author", "settings"};
    const char* values[] = {carFolder, targetCarName, author, settings};
    // Keys and values pair up by index, so both arrays must keep the same order. With only
    // carFolder "A" and author "B" given, the text is the section line, car_folder=A and author=B,
    // each ended by CR LF.
    for (int i = 0; i < 4; ++i)
        if (values[i] != nullptr)
            text += std::string(keys[i]) + "=" + values[i] + "\r\n";
    return text;
}
