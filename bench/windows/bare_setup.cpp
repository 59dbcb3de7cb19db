// Install and Restore original as plain Win32 file calls, written apart from setup.exe: the
// bound that its two commands are measured against. It is told everything that setup.exe finds
// out (the record's position in the global memory file), does the file work of one command and
// writes the seconds that the work took to TIMES_FILE. The driver adds them to setup.exe's own
// floor (its folder dialog and box with no work) of the same run.
//   bare_setup.exe TIMES_FILE JOB CAR_FOLDER MOD_FOLDER [GLOBAL_FILE POSITION RECORD_FILE]
// The folders without a trailing "\". Every rename and removal goes through an open of the
// file, every folder flush through an open of the car folder that may add files. JOB is one of:
//   install          the files setup.exe writes, renamed and flushed as often as it does:
//                    1. with GLOBAL_FILE: the file read up to the record, the mod's record read
//                    2. the install record read, to tell whether it already says the same
//                    3. the work record written and flushed
//                    4. each asset copied in 1 MiB steps into a new file beside the car's
//                       (".NEW") and flushed
//                    5. with GLOBAL_FILE and a first install, unless the uninstall backup there
//                       holds the same bytes: the uninstall backup saved (6)
//                    6. unless it says the same: the install record saved: what stands under
//                       its name moved to ".OLD" and the folder flushed; staged as ".NEW",
//                       written, flushed, read back and renamed; then, if 5 or 6 saved a file,
//                       the folder flushed
//                    7. each car file moved to ".BAK" (over an install not yet restored: to
//                       ".OLD"), the folder flushed, each copy moved into its place
//                    8. the folder flushed; with GLOBAL_FILE the record written and flushed
//                    9. what went to ".OLD" removed and, if any, the folder flushed; the work
//                       record removed and the folder flushed
//   install-durable  the least that leaves every step on the disk: each copy flushed before
//                    its rename, the backup and the install record staged, flushed, read back
//                    and renamed, the folder flushed before the first car file moves and
//                    again before the record write, the record write flushed
//   restore          the install record read; with GLOBAL_FILE the backup read, the file read
//                    up to the record, the record written and flushed; each ".BAK" moved back,
//                    then the folder flushed; the install record removed and the folder flushed
//   read             the global memory file read up to the record's end, the record's 76
//                    bytes written and flushed: the least that either command does with it
//   read-one-pass    the same, a file of any size read in one pass: not a bound of setup.exe,
//                    which reads a large file in two halves at once, but what they save
// With GLOBAL_FILE, the file is read from its start up to the record in 256 KiB chunks, the
// size that setup.exe reads and as fast as any plain read measured (16 KiB to 4 MiB), into a
// buffer of whole pages, without looking at the bytes; a file of 64 MiB or more in two halves
// at once, as setup.exe reads it (plain_read.h).
// An optional --mark FOLDER LABEL before the rest opens FOLDER\mark-PID-LABEL-begin and -end
// (files that do not exist) around the work, for Wine's file trace.
#include "bench/windows/bench_clock.h"
#include "bench/windows/plain_read.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kAssets[] = {"GEOMETRY.BIN", "TEXTURES.BIN"};
constexpr char kUninstallBackup[] = "CARSETUP_UNINSTALL";
constexpr char kInstallRecord[] = "CARSETUP_INSTALLED";
constexpr char kWorkRecord[] = "CARSETUP_BENCH_WORK";
constexpr DWORD kRecordSize = 84;
constexpr DWORD kWorkRecordSize = 86;              // setup.exe's
constexpr DWORD kInstallRecordSize = 167;          // setup.exe's, naming a saved record
constexpr DWORD kInstallRecordWithoutBackup = 116; // and without one
constexpr DWORD kOwnFileCapacity = 256;
constexpr DWORD kCopyStep = 1024 * 1024;
// Where the record's three parts lie past its position, and their lengths.
struct Part {
    long long offset;
    DWORD length;
};
constexpr Part kParts[] = {{16, 64}, {296, 6}, {310, 6}};
constexpr long long kRecordEnd = 316;
constexpr std::size_t kSwitchOffset = 76; // of a record's 84 bytes: its extraSwitch

struct Job {
    std::string what;
    std::string carFolder;
    std::string modFolder;
    std::string globalFile; // empty: a mod without a configuration
    long long position = -1;
    std::string recordFile;
};

// The first step that failed, with the system's error code; empty while all goes well.
std::string failure;

bool Step(bool done, const std::string& what)
{
    if (!done && failure.empty())
        failure = what + " (error " + std::to_string(GetLastError()) + ")";
    return done;
}

HANDLE Open(const std::string& path, DWORD access, DWORD disposition,
            DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, flags, nullptr);
}

bool Close(HANDLE file, bool done) { return CloseHandle(file) != 0 && done; }

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Flush(HANDLE file, const std::string& path)
{
    return Step(FlushFileBuffers(file) != 0, "flush " + path);
}

// A folder takes a flush only through an open with backup semantics that may add files to it.
bool FlushFolder(const Job& job)
{
    HANDLE folder = Open(job.carFolder, FILE_ADD_FILE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!Step(folder != INVALID_HANDLE_VALUE, "open " + job.carFolder))
        return false;
    return Close(folder, Flush(folder, job.carFolder));
}

// Renames or removes the file through an open of its own: `info` of `size` bytes.
bool SetThroughOpen(const std::string& path, FILE_INFO_BY_HANDLE_CLASS what, void* info, DWORD size,
                    const std::string& step)
{
    HANDLE file = Open(path, DELETE, OPEN_EXISTING);
    if (!Step(file != INVALID_HANDLE_VALUE, step))
        return false;
    return Close(file, Step(SetFileInformationByHandle(file, what, info, size) != 0, step));
}

bool Move(const std::string& source, const std::string& target, bool replace)
{
    // The bench's paths are ASCII.
    const std::wstring name(target.begin(), target.end());
    std::vector<std::uint8_t> bytes(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(WCHAR));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(bytes.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
    std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    return SetThroughOpen(source, FileRenameInfo, info, static_cast<DWORD>(bytes.size()),
                          "move " + source + " to " + target);
}

bool Remove(const std::string& path)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return SetThroughOpen(path, FileDispositionInfo, &disposition, sizeof disposition,
                          "remove " + path);
}

bool Write(HANDLE file, const void* bytes, DWORD size)
{
    DWORD put = 0;
    return WriteFile(file, bytes, size, &put, nullptr) != 0 && put == size;
}

bool Read(HANDLE file, void* bytes, DWORD size)
{
    DWORD got = 0;
    return ReadFile(file, bytes, size, &got, nullptr) != 0 && got == size;
}

// A new file of `size` bytes, flushed.
bool WriteNewFile(const std::string& path, const void* bytes, DWORD size)
{
    HANDLE file = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!Step(file != INVALID_HANDLE_VALUE, "create " + path))
        return false;
    return Close(file, Step(Write(file, bytes, size), "write " + path) && Flush(file, path));
}

// The file's first bytes, up to `capacity`; none when it is not there.
std::string ReadStart(const std::string& path, DWORD capacity)
{
    std::string bytes(capacity, '\0');
    DWORD got = 0;
    HANDLE file = Open(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    if (ReadFile(file, &bytes[0], capacity, &got, nullptr) == 0)
        got = 0;
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

// The mod file copied in 1 MiB steps into a new file, flushed.
bool CopyAndFlush(const std::string& source, const std::string& target)
{
    HANDLE from = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (!Step(from != INVALID_HANDLE_VALUE, "open " + source))
        return false;
    HANDLE to = Open(target, GENERIC_WRITE, CREATE_NEW);
    bool done = Step(to != INVALID_HANDLE_VALUE, "create " + target);
    std::vector<char> buffer(kCopyStep);
    DWORD got = 0;
    while (done &&
           (done = Step(ReadFile(from, buffer.data(), kCopyStep, &got, nullptr) != 0,
                        "read " + source)) &&
           got > 0)
        done = Step(Write(to, buffer.data(), got), "write " + target);
    CloseHandle(from);
    return to != INVALID_HANDLE_VALUE && Close(to, done && Flush(to, target));
}

// The file read from its start until the record's end, as the bounds read (plain_read.h),
// then the record's three parts; the handle stays open for the write.
bool ReadUpToRecord(HANDLE file, const Job& job, std::uint8_t (&record)[kRecordSize])
{
    const long long end = job.position + kRecordEnd;
    LARGE_INTEGER length;
    const bool read =
            job.what == "read-one-pass"
                    ? PlainReadStretch(file, 0, end)
                    : GetFileSizeEx(file, &length) != 0 &&
                              PlainReadUpTo(file, job.globalFile.c_str(), length.QuadPart, end);
    if (!Step(read, "read " + job.globalFile))
        return false;
    std::uint8_t* into = record;
    for (const Part& part : kParts) {
        if (!Step(PlainSeek(file, job.position + part.offset) && Read(file, into, part.length),
                  "read the record"))
            return false;
        into += part.length;
    }
    return true;
}

bool WriteRecord(HANDLE file, const Job& job, const std::uint8_t* record)
{
    for (const Part& part : kParts) {
        if (!Step(PlainSeek(file, job.position + part.offset) && Write(file, record, part.length),
                  "write the record"))
            return false;
        record += part.length;
    }
    return Flush(file, job.globalFile);
}

bool ReadRecordFile(const std::string& path, std::uint8_t (&record)[kRecordSize])
{
    HANDLE file = Open(path, GENERIC_READ, OPEN_EXISTING);
    if (!Step(file != INVALID_HANDLE_VALUE, "open " + path))
        return false;
    return Close(file, Step(Read(file, record, kRecordSize), "read " + path));
}

// One of the car folder's small files saved whole: staged as ".NEW", written, flushed, read
// back and renamed over what stands under its name. Unless `durable`, what stood there is
// first moved to ".OLD" and the folder flushed (`setAside` tells whether it was).
bool SaveOwnFile(const Job& job, const std::string& path, const std::uint8_t* bytes, DWORD size,
                 bool durable, bool& setAside)
{
    setAside = !durable && Exists(path);
    if (setAside && !(Move(path, path + ".OLD", false) && FlushFolder(job)))
        return false;
    const std::string staged = path + ".NEW";
    HANDLE file = Open(staged, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    if (!Step(file != INVALID_HANDLE_VALUE, "create " + staged))
        return false;
    std::uint8_t back[kOwnFileCapacity];
    DWORD got = 0;
    bool done = Step(Write(file, bytes, size), "write " + staged) && Flush(file, staged) &&
                Step(PlainSeek(file, 0) && ReadFile(file, back, sizeof back, &got, nullptr) != 0 &&
                             got == size && std::memcmp(back, bytes, size) == 0,
                     "read back " + staged) &&
                Move(staged, path, true);
    return Close(file, done);
}

bool Install(const Job& job, bool durable)
{
    const bool withRecord = !job.globalFile.empty();
    const bool pending = Exists(job.carFolder + kAssets[0] + ".BAK");
    HANDLE game = INVALID_HANDLE_VALUE;
    std::uint8_t current[kRecordSize] = {};
    std::uint8_t mod[kRecordSize] = {};
    if (withRecord) {
        game = Open(job.globalFile, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        if (!Step(game != INVALID_HANDLE_VALUE, "open " + job.globalFile))
            return false;
        if (!ReadUpToRecord(game, job, current) || !ReadRecordFile(job.recordFile, mod))
            return Close(game, false);
        // The backup's bytes as setup.exe saves them: the mod's switch, -1 kept as 0.
        if (std::memcmp(mod + kSwitchOffset, "\xff\xff\xff\xff", 4) != 0)
            std::memcpy(current + kSwitchOffset, mod + kSwitchOffset, 4);
    }
    const std::string installRecord = job.carFolder + kInstallRecord;
    const std::string recordText(withRecord ? kInstallRecordSize : kInstallRecordWithoutBackup,
                                 'r');
    const bool recorded = ReadStart(installRecord, kOwnFileCapacity) == recordText;
    const std::string work = job.carFolder + kWorkRecord;
    const char workText[kWorkRecordSize] = "bench";
    bool done = durable || WriteNewFile(work, workText, kWorkRecordSize);
    for (int i = 0; i < 2 && done; ++i)
        done = CopyAndFlush(job.modFolder + kAssets[i], job.carFolder + kAssets[i] + ".NEW");
    bool backupAside = false;
    bool recordAside = false;
    const std::string backupPath = job.carFolder + kUninstallBackup;
    const bool savesBackup =
            withRecord && !pending &&
            ReadStart(backupPath, kOwnFileCapacity) !=
                    std::string(reinterpret_cast<const char*>(current), kRecordSize);
    if (done && savesBackup)
        done = SaveOwnFile(job, backupPath, current, kRecordSize, durable, backupAside);
    if (done && !recorded)
        done = SaveOwnFile(job, installRecord,
                           reinterpret_cast<const std::uint8_t*>(recordText.data()),
                           static_cast<DWORD>(recordText.size()), durable, recordAside);
    if (done && (durable || savesBackup || !recorded))
        done = FlushFolder(job);
    for (int i = 0; i < 2 && done; ++i) {
        const std::string target = job.carFolder + kAssets[i];
        done = Move(target, target + (pending ? ".OLD" : ".BAK"), false);
    }
    done = done && (durable || FlushFolder(job));
    for (int i = 0; i < 2 && done; ++i) {
        const std::string target = job.carFolder + kAssets[i];
        done = Move(target + ".NEW", target, false);
    }
    done = done && FlushFolder(job);
    if (done && withRecord)
        done = WriteRecord(game, job, mod);
    if (game != INVALID_HANDLE_VALUE)
        done = Close(game, done);
    if (!done || durable)
        return done;
    for (int i = 0; i < 2 && done && pending; ++i)
        done = Remove(job.carFolder + kAssets[i] + ".OLD");
    if (done && backupAside)
        done = Remove(job.carFolder + kUninstallBackup + ".OLD");
    if (done && recordAside)
        done = Remove(installRecord + ".OLD");
    if (done && (pending || backupAside || recordAside))
        done = FlushFolder(job);
    return done && Remove(work) && FlushFolder(job);
}

bool Restore(const Job& job)
{
    // Tells whether the backup's record belongs to an install not yet restored.
    const std::string installRecord = job.carFolder + kInstallRecord;
    if (!Step(!ReadStart(installRecord, kOwnFileCapacity).empty(), "read " + installRecord))
        return false;
    if (!job.globalFile.empty()) {
        std::uint8_t saved[kRecordSize] = {};
        std::uint8_t current[kRecordSize] = {};
        if (!ReadRecordFile(job.carFolder + kUninstallBackup, saved))
            return false;
        HANDLE game = Open(job.globalFile, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        if (!Step(game != INVALID_HANDLE_VALUE, "open " + job.globalFile) ||
            !Close(game, ReadUpToRecord(game, job, current) && WriteRecord(game, job, saved)))
            return false;
    }
    for (const char* name : kAssets) {
        const std::string target = job.carFolder + name;
        if (!Move(target + ".BAK", target, true))
            return false;
    }
    return FlushFolder(job) && Remove(installRecord) && FlushFolder(job);
}

bool ReadAndWriteRecord(const Job& job)
{
    std::uint8_t current[kRecordSize] = {};
    HANDLE game = Open(job.globalFile, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    return Step(game != INVALID_HANDLE_VALUE, "open " + job.globalFile) &&
           Close(game, ReadUpToRecord(game, job, current) && WriteRecord(game, job, current));
}

bool Run(const Job& job)
{
    if (job.what == "install" || job.what == "install-durable")
        return Install(job, job.what == "install-durable");
    if (job.what == "restore")
        return Restore(job);
    return (job.what == "read" || job.what == "read-one-pass") && !job.globalFile.empty() &&
           ReadAndWriteRecord(job);
}

void Mark(const std::string& prefix, const char* edge)
{
    if (prefix.empty())
        return;
    HANDLE none = CreateFileA((prefix + edge).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (none != INVALID_HANDLE_VALUE)
        CloseHandle(none);
}

} // namespace

int main(int argc, char** argv)
{
    std::string mark;
    if (argc > 3 && std::strcmp(argv[1], "--mark") == 0) {
        mark = std::string(argv[2]) + "\\mark-" + std::to_string(GetCurrentProcessId()) + "-" +
               argv[3];
        argc -= 3;
        argv += 3;
    }
    if (argc != 5 && argc != 8) {
        std::fprintf(stderr, "usage: bare_setup.exe [--mark FOLDER LABEL] TIMES_FILE "
                             "install|install-durable|restore|read CAR_FOLDER MOD_FOLDER "
                             "[GLOBAL_FILE POSITION RECORD_FILE]\n");
        return 2;
    }
    Job job;
    job.what = argv[2];
    job.carFolder = std::string(argv[3]) + "\\";
    job.modFolder = std::string(argv[4]) + "\\";
    if (argc == 8) {
        job.globalFile = argv[5];
        job.position = std::atoll(argv[6]);
        job.recordFile = argv[7];
    }
    Mark(mark, "-begin");
    const double start = BenchSeconds();
    const bool done = Run(job);
    const double seconds = BenchSeconds() - start;
    Mark(mark, "-end");
    std::FILE* times = std::fopen(argv[1], "wb");
    if (times == nullptr)
        return 1;
    if (done)
        std::fprintf(times, "%.6f\n", seconds);
    else
        std::fprintf(times, "failed: %s\n", failure.c_str());
    return std::fclose(times) == 0 && done ? 0 : 1;
}
