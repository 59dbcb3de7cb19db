// Install and Restore original as plain Win32 file calls, written apart from setup.exe: the
// bound that its two commands are measured against. It is told everything that setup.exe finds
// out (the record's position in the global memory file), does the file work of one command and
// writes the seconds that the work took to TIMES_FILE. The driver adds them to setup.exe's own
// floor (its folder dialog and box with no work) of the same run.
//   bare_setup.exe TIMES_FILE JOB CAR_FOLDER MOD_FOLDER [GLOBAL_FILE POSITION RECORD_FILE]
// The folders without a trailing "\". JOB is one of:
//   install          the files setup.exe writes, renamed and flushed as often as it flushes
//                    them: its work record, each asset copied beside the car's (".NEW") and
//                    flushed, the uninstall backup staged, flushed, read back, renamed and
//                    flushed again, each car file moved to ".BAK" (over an install not yet
//                    restored: to ".OLD", removed at the end) and each copy into its place and
//                    flushed again, the record read and written through one open and flushed
//   install-durable  the least that leaves every step on the disk: each copy flushed before
//                    its rename, the backup flushed before its rename, the record write flushed
//   restore          the backup read, the record written and flushed, each ".BAK" moved back
//                    and flushed
//   read             the global memory file read up to the record's end, the record's 76
//                    bytes written and flushed: the least that either command does with it
// With GLOBAL_FILE, the file is read from its start up to the record in the same 64 KiB
// chunks as setup.exe reads it, without looking at the bytes.
// An optional --mark FOLDER LABEL before the rest opens FOLDER\mark-PID-LABEL-begin and -end
// (files that do not exist) around the work, for Wine's file trace.
#include "bench/windows/bench_clock.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kAssets[] = {"GEOMETRY.BIN", "TEXTURES.BIN"};
constexpr char kUninstallBackup[] = "CARSETUP_UNINSTALL";
constexpr char kWorkRecord[] = "CARSETUP_BENCH_WORK";
constexpr DWORD kRecordSize = 84;
constexpr DWORD kWorkRecordSize = 160; // about setup.exe's
constexpr DWORD kReadChunk = 64 * 1024;
// Where the record's three parts lie past its position, and their lengths.
struct Part {
    long long offset;
    DWORD length;
};
constexpr Part kParts[] = {{16, 64}, {296, 6}, {310, 6}};
constexpr long long kRecordEnd = 316;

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

HANDLE Open(const std::string& path, DWORD access, DWORD disposition)
{
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Close(HANDLE file, bool done) { return CloseHandle(file) != 0 && done; }

bool Flush(HANDLE file, const std::string& path)
{
    return Step(FlushFileBuffers(file) != 0, "flush " + path);
}

bool Move(const std::string& source, const std::string& target)
{
    return Step(MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0,
                "move " + source + " to " + target);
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

bool SeekTo(HANDLE file, long long offset)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
}

// A new file of `size` bytes, flushed once when `flush`.
bool WriteNewFile(const std::string& path, const void* bytes, DWORD size, bool flush)
{
    HANDLE file = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!Step(file != INVALID_HANDLE_VALUE, "create " + path))
        return false;
    return Close(file,
                 Step(Write(file, bytes, size), "write " + path) && (!flush || Flush(file, path)));
}

// Opens the file for writing, flushes it and keeps the handle for a second flush.
HANDLE OpenAndFlush(const std::string& path)
{
    HANDLE file = Open(path, GENERIC_WRITE, OPEN_EXISTING);
    if (!Step(file != INVALID_HANDLE_VALUE, "open " + path) || Flush(file, path))
        return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

// The file read in 64 KiB chunks from its start until the record's end, the bytes not looked
// at, then the record's three parts; the handle stays open for the write.
bool ReadUpToRecord(HANDLE file, const Job& job, std::uint8_t (&record)[kRecordSize])
{
    std::vector<std::uint8_t> chunk(kReadChunk);
    long long read = 0;
    DWORD got = 0;
    while (read < job.position + kRecordEnd &&
           ReadFile(file, chunk.data(), kReadChunk, &got, nullptr) != 0 && got > 0)
        read += got;
    if (!Step(read >= job.position + kRecordEnd, "read " + job.globalFile))
        return false;
    std::uint8_t* into = record;
    for (const Part& part : kParts) {
        if (!Step(SeekTo(file, job.position + part.offset) && Read(file, into, part.length),
                  "read the record"))
            return false;
        into += part.length;
    }
    return true;
}

bool WriteRecord(HANDLE file, const Job& job, const std::uint8_t* record)
{
    for (const Part& part : kParts) {
        if (!Step(SeekTo(file, job.position + part.offset) && Write(file, record, part.length),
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

// Staged, flushed, read back, renamed, and with `again` flushed once more after the rename.
bool SaveBackup(const Job& job, const std::uint8_t (&record)[kRecordSize], bool again)
{
    const std::string path = job.carFolder + kUninstallBackup;
    const std::string staged = path + ".NEW";
    HANDLE file = Open(staged, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    if (!Step(file != INVALID_HANDLE_VALUE, "create " + staged))
        return false;
    std::uint8_t back[kRecordSize + 1];
    DWORD got = 0;
    bool done = Step(Write(file, record, kRecordSize), "write " + staged) && Flush(file, staged) &&
                Step(SeekTo(file, 0) && ReadFile(file, back, sizeof back, &got, nullptr) != 0 &&
                             got == kRecordSize && std::memcmp(back, record, kRecordSize) == 0,
                     "read back " + staged) &&
                Move(staged, path) && (!again || Flush(file, path));
    return Close(file, done);
}

bool Install(const Job& job, bool durable)
{
    const bool pending = GetFileAttributesA((job.carFolder + kAssets[0] + ".BAK").c_str()) !=
                         INVALID_FILE_ATTRIBUTES;
    const std::string work = job.carFolder + kWorkRecord;
    const char text[kWorkRecordSize] = "bench";
    if (!durable && !WriteNewFile(work, text, kWorkRecordSize, true))
        return false;
    HANDLE game = INVALID_HANDLE_VALUE;
    std::uint8_t current[kRecordSize] = {};
    std::uint8_t mod[kRecordSize] = {};
    if (!job.globalFile.empty()) {
        game = Open(job.globalFile, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        if (!Step(game != INVALID_HANDLE_VALUE, "open " + job.globalFile))
            return false;
        if (!ReadUpToRecord(game, job, current) || !ReadRecordFile(job.recordFile, mod))
            return Close(game, false);
    }
    HANDLE copies[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
    bool done = true;
    for (int i = 0; i < 2 && done; ++i) {
        const std::string source = job.modFolder + kAssets[i];
        const std::string staged = job.carFolder + kAssets[i] + ".NEW";
        done = Step(CopyFileA(source.c_str(), staged.c_str(), FALSE) != 0, "copy " + source) &&
               (copies[i] = OpenAndFlush(staged)) != INVALID_HANDLE_VALUE;
    }
    if (done && game != INVALID_HANDLE_VALUE && !pending)
        done = SaveBackup(job, current, !durable);
    for (int i = 0; i < 2 && done; ++i) {
        const std::string target = job.carFolder + kAssets[i];
        done = Move(target, target + (pending ? ".OLD" : ".BAK")) &&
               Move(target + ".NEW", target) && (durable || Flush(copies[i], target));
    }
    for (HANDLE copy : copies)
        if (copy != INVALID_HANDLE_VALUE)
            CloseHandle(copy);
    if (done && game != INVALID_HANDLE_VALUE)
        done = WriteRecord(game, job, mod);
    if (game != INVALID_HANDLE_VALUE)
        done = Close(game, done);
    for (int i = 0; i < 2 && done && pending; ++i) {
        const std::string aside = job.carFolder + kAssets[i] + ".OLD";
        done = Step(DeleteFileA(aside.c_str()) != 0, "remove " + aside);
    }
    return done && (durable || Step(DeleteFileA(work.c_str()) != 0, "remove " + work));
}

bool Restore(const Job& job)
{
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
        HANDLE moved = INVALID_HANDLE_VALUE;
        if (!Move(target + ".BAK", target) ||
            (moved = OpenAndFlush(target)) == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(moved);
    }
    return true;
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
    return job.what == "read" && !job.globalFile.empty() && ReadAndWriteRecord(job);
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
