// Install and Restore original reduced to the file work that no way of doing them can skip,
// in plain Win32 calls: the bound that setup.exe's two commands are measured against.
// Install copies the mod's asset files beside the car's (".NEW"), moves the car's files to
// ".BAK" and the copies into their place; with a record it finds the marker in the global
// memory file (in chunks, stopping there), reads the car's record, saves the uninstall backup
// (written beside, read back, renamed) and writes the mod's record. Restore writes the saved
// record back and moves the ".BAK" files back.
#include "bench/windows/bench_programs.h"
#include "catalogue/car_catalogue.h"
#include "config/car_config_record.h"
#include "config/little_endian.h"
#include "gamedata/car_record_file.h"
#include "installer/install_rules.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kUninstallBackup[] = "CARSETUP_UNINSTALL";

struct BareJob {
    std::string command;   // "install" or "restore"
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

bool RenameFile(const std::string& source, const std::string& target, DWORD flags)
{
    return Step(MoveFileExA(source.c_str(), target.c_str(), flags) != 0,
                "move " + source + " to " + target);
}

// The offset just past the first marker at a multiple of 4, or -1. A regular file fills
// every chunk but the last, so no word straddles two chunks.
long long FindMarkerEnd(HANDLE file)
{
    std::vector<std::uint8_t> chunk(kScanChunk);
    long long chunkStart = 0;
    DWORD got = 0;
    while (ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) != 0 &&
           got > 0) {
        for (DWORD at = 0; at + 4 <= got; at += 4)
            if (ReadLe32(&chunk[at]) == ANCHOR_MARKER)
                return chunkStart + at + 4;
        chunkStart += got;
    }
    return -1;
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
                  "write " + staged))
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

bool InstallAssets(const BareJob& job)
{
    for (const char* name : kAssetFiles) {
        const std::string source = job.modFolder + name;
        const std::string staged = job.carFolder + name + ".NEW";
        if (!Step(CopyFileA(source.c_str(), staged.c_str(), FALSE) != 0, "copy " + source))
            return false;
    }
    for (const char* name : kAssetFiles) {
        const std::string target = job.carFolder + name;
        if (!RenameFile(target, target + ".BAK", 0) || !RenameFile(target + ".NEW", target, 0))
            return false;
    }
    return true;
}

bool InstallRecord(const BareJob& job)
{
    OpenedFile game(OpenFile(job.globalMemoryFile, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    if (!Step(game.Valid(), "open " + job.globalMemoryFile))
        return false;
    const long long position = LocateRecord(job, game.handle);
    CarConfigRecord current = {};
    if (position < 0 || !Step(ReadRecord(game.handle, position, current), "read the record"))
        return false;
    std::memcpy(current.extraSwitch, job.modRecord.extraSwitch, sizeof current.extraSwitch);
    return SaveUninstallBackup(job, current) &&
           Step(WriteRecord(game.handle, position, job.modRecord), "write the record");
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
    if (job.command == "install")
        return InstallAssets(job) && (!job.withRecord || InstallRecord(job));
    return (!job.withRecord || RestoreRecord(job)) && RestoreAssets(job);
}

bool ParseJob(int argc, char** argv, BareJob& job)
{
    if (argc != 5 && argc != 6)
        return false;
    job.command = argv[1];
    const std::string game = std::string(argv[2]) + "\\";
    job.modFolder = std::string(argv[3]) + "\\";
    job.car = argv[4];
    job.carFolder = game + "CARS\\" + job.car + "\\";
    job.globalMemoryFile = game + "GLOBAL\\GLOBALMEMORYFILE.BIN";
    job.withRecord = argc == 6;
    if (job.withRecord) {
        OpenedFile record(OpenFile(argv[5], GENERIC_READ, OPEN_EXISTING));
        if (!record.Valid() || !ReadExactly(record.handle, &job.modRecord, kCarConfigRecordSize))
            return false;
    }
    return job.command == "install" || job.command == "restore";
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
        Show("Usage: bare_setup install|restore GAME_FOLDER MOD_FOLDER CAR [RECORD_FILE]");
        return 2;
    }
    Show(kBareReadyText);
    const bool done = RunJob(job);
    Show(done ? std::string(kBareDoneText) : "Failed: " + failure);
    return done ? 0 : 1;
}
