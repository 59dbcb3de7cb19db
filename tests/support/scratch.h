#pragma once

#include <string>
#include <vector>

#include "tests/support/test_data.h"

// A fresh, empty folder C:\setup-tests\<program>\<name>\ (ending with "\"). On the C: drive
// because Wine's folder dialog can select only C:\ paths.
std::string MakeScratchFolder(const std::string& name);

// The folder of the running test program, ending with "\".
std::string TestProgramFolder();

void WriteFileBytes(const std::string& path, const Bytes& bytes);
void WriteFileText(const std::string& path, const std::string& text);
Bytes ReadFileBytes(const std::string& path); // empty when the file does not open
bool FileExists(const std::string& path);
void MakeFolder(const std::string& path); // creates missing parents too
void RemoveTree(const std::string& path); // clears read-only attributes first
// Cuts or extends the file to `length` bytes; an extension reads as zeros and is sparse on
// the host's disk, so a test can have a file far larger than memory.
void SetFileLength(const std::string& path, long long length);
// The file's length, 64-bit; -1 when there is no such file.
long long FileSizeOf(const std::string& path);
// A UTF-8 text, such as a path, as UTF-16, and back.
std::wstring Utf16TextOf(const std::string& text);
std::string Utf8TextOf(const std::wstring& text);
void SetReadOnly(const std::string& path, bool readOnly);
bool IsReadOnly(const std::string& path);

// A Unix symbolic link at `link` to `target` (both Windows paths), as a player makes one in
// the game folder under Wine, which follows it as Windows follows a link. Wine's
// CreateSymbolicLinkA makes none, so the system's `ln -s` is run; false when that fails.
bool MakeSymbolicLink(const std::string& target, const std::string& link);
// Removes such a link itself, not what it points to.
bool RemoveSymbolicLink(const std::string& link);
// Starts `script` in the Unix system's shell and leaves it running, with the Unix names of
// `paths` as $1, $2, ...; false when it did not start. Wine hands back no handle to wait on,
// so a script tells that it ended by a file it makes.
bool StartUnixScript(const std::string& script, const std::vector<std::string>& paths);
// Waits at most `milliseconds` until a file or folder is at `path` or gone, as `wanted` says;
// true when it came to that.
bool WaitForPath(const std::string& path, bool wanted, unsigned milliseconds);
// Takes away the Unix write permission of a folder, as a game under Program Files is for a
// player without administrator's rights, or gives it back; false when it did not come to that.
bool SetFolderWritable(const std::string& folder, bool writable);
// Makes the folder the root of the drive `letter` (a link in the prefix's dosdevices), as a
// disk of its own is on Windows, and takes the drive away again.
bool MapDrive(char letter, const std::string& folder);
bool UnmapDrive(char letter);
// A Unix FIFO at the path, which Windows has no kind of file for; false when none was made.
bool MakeFifo(const std::string& path);
// Removes a folder with all it holds, FIFOs and dangling links too, which the Windows calls
// cannot see.
bool RemoveWithUnixTools(const std::string& folder);

// A path that the build passed as the build machine wrote it, as a Windows path: under Wine
// a Unix path /x/y is Z:\x\y.
std::string WindowsPathOf(const std::string& buildPath);

// The mod package folder MOD\ beside the test program, with the five package files and a
// MOD.INI of the given text: GEOMETRY.BIN is PatternBytes(1000, 1), TEXTURES.BIN
// PatternBytes(2000, 2). Removed again by the destructor.
struct ModPackageFixture {
    explicit ModPackageFixture(const std::string& modIni);
    ~ModPackageFixture();
    ModPackageFixture(const ModPackageFixture&) = delete;
    ModPackageFixture& operator=(const ModPackageFixture&) = delete;

    std::string folder; // TestProgramFolder() + "MOD\"
};

// A MOD.INI text with the section "info" and these keys (a key whose value is null is left
// out).
std::string ModIniText(const char* carFolder, const char* targetCarName, const char* author,
                       const char* settings);
