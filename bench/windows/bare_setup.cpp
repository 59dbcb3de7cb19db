// Install and Restore original reduced to the file work that no way of doing them can skip,
// in plain Win32 calls: the bound that setup.exe's two commands are measured against. It asks
// for the game folder with the same folder dialog as setup.exe, so that both sides show the
// same dialog and boxes; the job "nothing" does no work between them, the floor of both.
// Install copies the mod's asset files beside the car's (".NEW"), moves the car's files to
// ".BAK" (over an install not yet restored: aside, removed at the end) and the copies into
// their place; with a record it finds the marker in the global memory file (in chunks,
// stopping there), reads the car's record, saves the uninstall backup unless an install
// already did (written beside, read back, renamed) and writes the mod's record. The durable
// install flushes each copy, the backup and the record write to disk before it goes on.
// Restore writes the saved record back and moves the ".BAK" files back. The plain-read install
// is told the record's position and reads the file up to it without a scan: the bound of the
// scan itself.
#include "bench/windows/bench_programs.h"
#include "catalogue/car_catalogue.h"
#include "common/car_config_record.h"
#include "common/little_endian.h"
#include "gamedata/car_record_file.h"
#include "installer/install_rules.h"

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kUninstallBackup[] = "CARSETUP_UNINSTALL";

struct BareJob {
    // "install", "install-durable", "install-plain-read", "restore" or "nothing"
    std::string command;
    bool durable = false;
    bool plainRead = false; // the record's position is given, and the file read up to it
    long long knownPosition = -1;
    std::string carFolder; // these two end with "\"
    std::string modFolder;
    std::string globalMemoryFile;
    std::string car;
    bool withRecord = false;
    CarConfigRecord modRecord = {};
};

// The first step that failed, with the system's error code; empty while all goes well.
std::string failure;

bool Step(bool done, const std::string& what)
{
    if (!done && failure.empty())
        failure = what + " (error " + std::to_string(GetLastError()) + ")";
    return done;
}

// Closes the file when it goes out of scope.
struct OpenedFile {
    explicit OpenedFile(HANDLE opened) : handle(opened) {}
    ~OpenedFile()
    {
        if (Valid())
            CloseHandle(handle);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    bool Valid() const { return handle != INVALID_HANDLE_VALUE; }

    HANDLE handle;
};

HANDLE OpenFile(const std::string& path, DWORD access, DWORD disposition)
{
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool ReadExactly(HANDLE file, void* bytes, std::size_t size)
{
    DWORD got = 0;
    return ReadFile(file, bytes, static_cast<DWORD>(size), &got, nullptr) != 0 && got == size;
}

bool WriteExactly(HANDLE file, const void* bytes, std::size_t size)
{
    DWORD put = 0;
    return WriteFile(file, bytes, static_cast<DWORD>(size), &put, nullptr) != 0 && put == size;
}

bool SeekTo(HANDLE file, long long offset)
{
    LARGE_INTEGER position;
    position.QuadPart = offset;
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

bool FlushToDisk(HANDLE file, const std::string& path)
{
    return Step(FlushFileBuffers(file) != 0, "flush " + path);
}

bool FlushFileToDisk(const std::string& path)
{
    OpenedFile file(OpenFile(path, GENERIC_WRITE, OPEN_EXISTING));
    return Step(file.Valid(), "open " + path) && FlushToDisk(file.handle, path);
}

bool RenameFile(const std::string& source, const std::string& target, DWORD flags)
{
    return Step(MoveFileExA(source.c_str(), target.c_str(), flags) != 0,
                "move " + source + " to " + target);
}

// The offset just past the first marker at a multiple of 4, or -1: read in chunks, each
// scanned as setup.exe scans it. A regular file fills every chunk but the last, so no word
// straddles two chunks.
long long FindMarkerEnd(HANDLE file)
{
    std::vector<std::uint8_t> chunk(kScanChunk);
    long long chunkStart = 0;
    DWORD got = 0;
    while (ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) != 0 &&
           got > 0) {
        const long long marker = FindMarkerIn(chunk.data(), got);
        if (marker >= 0)
            return chunkStart + marker + 4;
        chunkStart += got;
    }
    return -1;
}

// Without a scan: the file read in the same chunks up to the record at `position`, given.
long long ReadUpTo(HANDLE file, long long position)
{
    std::vector<std::uint8_t> chunk(kScanChunk);
    long long read = 0;
    DWORD got = 0;
    while (read < position &&
           ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) != 0 &&
           got > 0)
        read += got;
    return read >= position ? position : -1;
}

// The record's three blocks, 76 bytes in all, between the game file and `record`.
bool ReadRecord(HANDLE file, long long position, CarConfigRecord& record)
{
    for (const RecordBlock& block : kRecordBlocks)
        if (!SeekTo(file, position + block.gameOffset) ||
            !ReadExactly(file, RecordBytes(record) + block.recordOffset, block.length))
            return false;
    return true;
}

bool WriteRecord(HANDLE file, long long position, const CarConfigRecord& record)
{
    for (const RecordBlock& block : kRecordBlocks)
        if (!SeekTo(file, position + block.gameOffset) ||
            !WriteExactly(file, RecordBytes(record) + block.recordOffset, block.length))
            return false;
    return true;
}

// The car's record position in the open global memory file, or -1 when it has no marker.
long long LocateRecord(const BareJob& job, HANDLE file)
{
    if (job.plainRead)
        return Step(ReadUpTo(file, job.knownPosition) >= 0, "read " + job.globalMemoryFile)
                       ? job.knownPosition
                       : -1;
    const long long markerEnd = FindMarkerEnd(file);
    if (!Step(markerEnd >= 0, "find the marker in " + job.globalMemoryFile))
        return -1;
    return markerEnd + FindCarOffset(job.car);
}

bool SaveUninstallBackup(const BareJob& job, const CarConfigRecord& backup)
{
    const std::string path = job.carFolder + kUninstallBackup;
    const std::string staged = path + ".NEW";
    {
        OpenedFile file(OpenFile(staged, GENERIC_WRITE, CREATE_ALWAYS));
        if (!Step(file.Valid() && WriteExactly(file.handle, &backup, kCarConfigRecordSize),
                  "write " + staged) ||
            (job.durable && !FlushToDisk(file.handle, staged)))
            return false;
    }
    {
        std::uint8_t readBack[kCarConfigRecordSize + 1];
        DWORD got = 0;
        OpenedFile file(OpenFile(staged, GENERIC_READ, OPEN_EXISTING));
        if (!Step(file.Valid() &&
                          ReadFile(file.handle, readBack, sizeof readBack, &got, nullptr) != 0 &&
                          got == kCarConfigRecordSize &&
                          std::memcmp(readBack, &backup, kCarConfigRecordSize) == 0,
                  "read back " + staged))
            return false;
    }
    return RenameFile(staged, path, MOVEFILE_REPLACE_EXISTING);
}

bool InstallPending(const BareJob& job)
{
    return GetFileAttributesA((job.carFolder + kAssetFiles[0] + ".BAK").c_str()) !=
           INVALID_FILE_ATTRIBUTES;
}

// The first install keeps the car's files as ".BAK"; a later one sets the earlier mod's files
// aside and removes them once the new ones are in place.
bool InstallAssets(const BareJob& job, bool pending)
{
    for (const char* name : kAssetFiles) {
        const std::string source = job.modFolder + name;
        const std::string staged = job.carFolder + name + ".NEW";
        if (!Step(CopyFileA(source.c_str(), staged.c_str(), FALSE) != 0, "copy " + source) ||
            (job.durable && !FlushFileToDisk(staged)))
            return false;
    }
    for (const char* name : kAssetFiles) {
        const std::string target = job.carFolder + name;
        const std::string aside = target + (pending ? ".OLD" : ".BAK");
        if (!RenameFile(target, aside, 0) || !RenameFile(target + ".NEW", target, 0))
            return false;
    }
    for (const char* name : kAssetFiles) {
        const std::string aside = job.carFolder + name + ".OLD";
        if (pending && !Step(DeleteFileA(aside.c_str()) != 0, "remove " + aside))
            return false;
    }
    return true;
}

bool InstallRecord(const BareJob& job, bool pending)
{
    OpenedFile game(OpenFile(job.globalMemoryFile, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    if (!Step(game.Valid(), "open " + job.globalMemoryFile))
        return false;
    const long long position = LocateRecord(job, game.handle);
    CarConfigRecord current = {};
    if (position < 0 || !Step(ReadRecord(game.handle, position, current), "read the record"))
        return false;
    std::memcpy(current.extraSwitch, job.modRecord.extraSwitch, sizeof current.extraSwitch);
    return (pending || SaveUninstallBackup(job, current)) &&
           Step(WriteRecord(game.handle, position, job.modRecord), "write the record") &&
           (!job.durable || FlushToDisk(game.handle, job.globalMemoryFile));
}

bool RestoreRecord(const BareJob& job)
{
    CarConfigRecord saved = {};
    {
        OpenedFile backup(OpenFile(job.carFolder + kUninstallBackup, GENERIC_READ, OPEN_EXISTING));
        if (!Step(backup.Valid() && ReadExactly(backup.handle, &saved, kCarConfigRecordSize),
                  "read the uninstall backup"))
            return false;
    }
    OpenedFile game(OpenFile(job.globalMemoryFile, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    if (!Step(game.Valid(), "open " + job.globalMemoryFile))
        return false;
    const long long position = LocateRecord(job, game.handle);
    return position >= 0 && Step(WriteRecord(game.handle, position, saved), "write the record");
}

bool RestoreAssets(const BareJob& job)
{
    for (const char* name : kAssetFiles) {
        const std::string target = job.carFolder + name;
        if (!RenameFile(target + ".BAK", target, MOVEFILE_REPLACE_EXISTING))
            return false;
    }
    return true;
}

bool RunJob(const BareJob& job)
{
    if (job.command == "nothing")
        return true;
    if (job.command == "restore")
        return (!job.withRecord || RestoreRecord(job)) && RestoreAssets(job);
    const bool pending = InstallPending(job);
    return InstallAssets(job, pending) && (!job.withRecord || InstallRecord(job, pending));
}

bool ParseJob(int argc, char** argv, BareJob& job)
{
    job.command = argv[1];
    job.durable = job.command == "install-durable";
    job.plainRead = job.command == "install-plain-read";
    if (job.plainRead && argc == 6)
        job.knownPosition = std::atoll(argv[--argc]);
    if (argc != 4 && argc != 5)
        return false;
    job.modFolder = std::string(argv[2]) + "\\";
    job.car = argv[3];
    job.withRecord = argc == 5;
    if (job.withRecord) {
        OpenedFile record(OpenFile(argv[4], GENERIC_READ, OPEN_EXISTING));
        if (!record.Valid() || !ReadExactly(record.handle, &job.modRecord, kCarConfigRecordSize))
            return false;
    }
    return job.command == "install" || job.durable || (job.plainRead && job.withRecord) ||
           job.command == "restore" || job.command == "nothing";
}

// The game folder from the folder dialog that setup.exe shows, with the trailing "\\".
bool AskForGameFolder(BareJob& job)
{
    wchar_t name[MAX_PATH] = {};
    BROWSEINFOW browse = {};
    browse.pszDisplayName = name;
    browse.lpszTitle = L"Locate Tarvex:Drovan main folder";
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    const bool hasPath = chosen != nullptr && SHGetPathFromIDListW(chosen, name) != FALSE;
    CoTaskMemFree(chosen);
    char narrow[MAX_PATH] = {};
    if (!Step(hasPath && WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, MAX_PATH, nullptr,
                                             nullptr) > 0,
              "choose the game folder"))
        return false;
    const std::string game = std::string(narrow) + "\\";
    job.carFolder = game + "CARS\\" + job.car + "\\";
    job.globalMemoryFile = game + "GLOBAL\\GLOBALMEMORYFILE.BIN";
    return true;
}

void Show(const std::string& text)
{
    MessageBoxA(nullptr, text.c_str(), "bare_setup", MB_OK | MB_ICONINFORMATION);
}

} // namespace

int main(int argc, char** argv)
{
    BareJob job;
    if (!ParseJob(argc, argv, job)) {
        Show("Usage: bare_setup install|install-durable|restore|nothing MOD_FOLDER CAR "
             "[RECORD_FILE]\r\n       bare_setup install-plain-read MOD_FOLDER CAR RECORD_FILE "
             "RECORD_POSITION");
        return 2;
    }
    // As setup.exe does at its start, so that the folder dialog costs both the same.
    InitCommonControls();
    const bool comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    Show(kBareReadyText);
    const bool done = AskForGameFolder(job) && RunJob(job);
    Show(done ? std::string(kBareDoneText) : "Failed: " + failure);
    if (comInitialised)
        CoUninitialize();
    return done ? 0 : 1;
}
