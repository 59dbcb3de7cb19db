// Measures the whole setup.exe under Wine beside the least work of the same job, every run in
// a fresh process and the two sides taking turns:
// - start-up, from CreateProcess until the summary box shows the mod's summary, against a
//   minimal window program measured the same way;
// - Install and Restore original, from the OK of the folder dialog until the command's
//   success box, against bare_setup.exe timed from the OK of its first box until its second.
//   Process start is outside both.
// Each run appends a line to the samples file: figure, side (product or bound), what ran,
// seconds, and the peak memory of its Wine process (VmHWM, KiB) when the figure was taken.
// Nothing about time is checked: a run fails only when a program does not do its job.
//   setup_bench.exe [--quick] SAMPLES_FILE
#include "bench/windows/bench_programs.h"
#include "catalogue/car_catalogue.h"
#include "config/little_endian.h"
#include "gamedata/car_record_file.h"
#include "tests/app/setup_driver.h"
#include "tests/app/setup_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kInstall = 200;
constexpr int kRestore = 201;
constexpr int kSummary = 203;
constexpr char kSetupClass[] = "TarvexBV";
constexpr long long kMiB = 1 << 20;
// Bounds of the waits on a loaded machine: a start under Wine, and the longest job (a copy
// of 512 MiB or a scan of 1 GiB).
constexpr DWORD kBenchStartTimeout = 60000;
constexpr DWORD kWorkTimeout = 300000;
// The figures are read by polling; as often as a thread can sleep, so that they are not
// rounded to the end-to-end tests' 20 ms.
constexpr DWORD kTightPoll = 1;

struct BenchRun {
    std::FILE* samples = nullptr;
    int runs = 5;
    std::string id; // part of every folder of this run, so that its programs' paths are unique
};

struct Sample {
    double seconds = -1;
    long long peakKib = -1;
};

bool Check(bool ok, const std::string& what)
{
    if (!ok)
        std::fprintf(stderr, "setup_bench: %s\n", what.c_str());
    return ok;
}

double Now()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void WriteSample(const BenchRun& run, const std::string& figure, const char* side,
                 const char* program, const Sample& sample)
{
    std::fprintf(run.samples, "%s\t%s\t%s\t%.6f\t%lld\n", figure.c_str(), side, program,
                 sample.seconds, sample.peakKib);
    std::fflush(run.samples);
}

std::string ReadText(const std::string& path)
{
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    return text;
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsNumber(const char* name)
{
    for (const char* c = name; *c != '\0'; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return *name != '\0';
}

// A Windows program's Wine process shows the program's command line as its own, so the
// Linux process whose command line starts with the program's path (unique to this run) is
// the one. Its /proc folder through Wine's Z: drive, or empty.
std::string ProcFolderOf(const std::string& executable)
{
    const std::string quoted = Lowered("\"" + executable + "\"");
    std::string folder;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return folder;
    do {
        if (!IsNumber(found.cFileName))
            continue;
        const std::string candidate = std::string("Z:\\proc\\") + found.cFileName + "\\";
        const std::string commandLine = Lowered(ReadText(candidate + "cmdline").c_str());
        if (commandLine.rfind(quoted, 0) == 0 || commandLine.rfind(Lowered(executable), 0) == 0)
            folder = candidate;
    } while (folder.empty() && FindNextFileA(search, &found));
    FindClose(search);
    return folder;
}

// The peak resident memory so far of the program's Wine process.
bool ReadPeakMemory(const std::string& executable, Sample& sample)
{
    const std::string folder = ProcFolderOf(executable);
    if (!Check(!folder.empty(), "no Linux process runs " + executable))
        return false;
    const std::string status = ReadText(folder + "status");
    const std::size_t line = status.find("VmHWM:");
    if (!Check(line != std::string::npos, "no VmHWM in " + folder + "status"))
        return false;
    sample.peakKib = std::strtoll(status.c_str() + line + 6, nullptr, 10);
    return true;
}

bool CloseProgram(SetupProcess& process, const char* className)
{
    PostMessageA(FindVisibleWindow(process, className), WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    return Check(process.WaitForExit(kExitTimeout, exitCode) && exitCode == 0,
                 std::string("a ") + className + " window did not close");
}

// Seconds from CreateProcess until the program's window shows `text` in its control. The
// control answers once its thread runs its message loop, so the text is there and shown.
bool MeasureStart(const std::string& executable, const char* className, int controlId,
                  const std::string& text, Sample& sample)
{
    const double start = Now();
    SetupProcess process(executable);
    const ULONGLONG deadline = GetTickCount64() + kBenchStartTimeout;
    while (process.Started() && sample.seconds < 0 && GetTickCount64() < deadline) {
        HWND window = FindVisibleWindow(process, className);
        if (window != nullptr && TextOf(GetDlgItem(window, controlId)) == text)
            sample.seconds = Now() - start;
        else
            Sleep(kTightPoll);
    }
    return Check(sample.seconds >= 0, executable + " did not show its text") &&
           ReadPeakMemory(executable, sample) && CloseProgram(process, className);
}

// Posts OK to the dialog whose answer starts the work, and times until the process shows its
// next dialog, the work's end. That dialog, or null on timeout.
HWND TimeUntilNextDialog(const SetupProcess& process, HWND starter, Sample& sample)
{
    const double start = Now();
    PostMessageA(starter, WM_COMMAND, IDOK, 0);
    const ULONGLONG deadline = GetTickCount64() + kWorkTimeout;
    while (GetTickCount64() < deadline) {
        HWND next = FindVisibleWindow(process, "#32770");
        if (next != nullptr && next != starter) {
            sample.seconds = Now() - start;
            return next;
        }
        Sleep(kTightPoll);
    }
    return nullptr;
}

// Checks the box that ended the work, takes the peak memory and closes the box.
bool FinishWork(const std::string& executable, HWND box, const std::string& expected,
                Sample& sample)
{
    if (!Check(box != nullptr, executable + ": the work did not end"))
        return false;
    const std::string text = DescribeDialog(box).text;
    return Check(text == expected, executable + " said \"" + text + "\"") &&
           ReadPeakMemory(executable, sample) && AnswerDialog(box, IDOK);
}

std::string WithoutTrailingSlash(const std::string& folder)
{
    return folder.substr(0, folder.size() - 1);
}

// One command of a fresh setup.exe, with the fixture's game folder chosen in its dialog.
bool MeasureSetupCommand(const SetupFixture& fixture, int button, const std::string& success,
                         Sample& sample)
{
    SetupProcess process(fixture.executable);
    HWND window =
            process.Started() ? WaitForWindow(process, kSetupClass, kBenchStartTimeout) : nullptr;
    if (!Check(window != nullptr && WaitUntilIdle(window), "setup.exe did not start"))
        return false;
    ClickButton(GetDlgItem(window, button));
    HWND dialog = WaitForDialog(process);
    if (!Check(dialog != nullptr && DescribeDialog(dialog).isFolderDialog &&
                       SelectFolder(process, dialog, WithoutTrailingSlash(fixture.game)),
               "setup.exe's folder dialog did not take the game folder"))
        return false;
    HWND box = TimeUntilNextDialog(process, dialog, sample);
    return FinishWork(fixture.executable, box, success, sample) &&
           CloseProgram(process, kSetupClass);
}

bool MeasureBareCommand(const std::string& executable, const std::string& arguments, Sample& sample)
{
    SetupProcess process(executable, arguments);
    HWND ready = process.Started() ? WaitForDialog(process, kBenchStartTimeout) : nullptr;
    if (!Check(ready != nullptr && DescribeDialog(ready).text == kBareReadyText,
               executable + " did not start"))
        return false;
    HWND box = TimeUntilNextDialog(process, ready, sample);
    DWORD exitCode = 1;
    return FinishWork(executable, box, kBareDoneText, sample) &&
           Check(process.WaitForExit(kExitTimeout, exitCode) && exitCode == 0,
                 executable + " did not end well");
}

// The programs of a run, copied into its fixture beside setup.exe.
struct BenchFixture {
    SetupFixture setup;
    std::string root;
    std::string minimalWindow;
    std::string bareSetup;
};

std::string FixtureRoot(const SetupFixture& fixture)
{
    return fixture.package.substr(0, fixture.package.size() - std::strlen("package\\"));
}

// Writes `size` bytes in full: a sparse file would copy faster than a real one. The
// counting pattern's neighbouring bytes differ by 7 or 8, so it never holds the marker.
bool WriteRealFile(const std::string& path, long long size, std::uint8_t seed)
{
    const Bytes block = PatternBytes(static_cast<std::size_t>(kMiB), seed);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = file != INVALID_HANDLE_VALUE;
    for (long long left = size; written && left > 0; left -= kMiB) {
        const DWORD part = static_cast<DWORD>(left < kMiB ? left : kMiB);
        DWORD put = 0;
        written = WriteFile(file, block.data(), part, &put, nullptr) != 0 && put == part;
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return Check(written, "cannot write " + path);
}

bool PutMarkerAt(const std::string& path, long long offset)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    std::uint8_t marker[4];
    WriteLe32(marker, ANCHOR_MARKER);
    LARGE_INTEGER position;
    position.QuadPart = offset;
    DWORD put = 0;
    const bool written = file != INVALID_HANDLE_VALUE &&
                         SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0 &&
                         WriteFile(file, marker, sizeof marker, &put, nullptr) != 0 &&
                         put == sizeof marker;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return Check(written, "cannot put the marker into " + path);
}

bool MakeBenchFixture(const BenchRun& run, const std::string& name, const std::string& modIni,
                      BenchFixture& fixture)
{
    fixture.setup = MakeSetupFixture(run.id + "-" + name, modIni);
    fixture.root = FixtureRoot(fixture.setup);
    fixture.minimalWindow = fixture.setup.package + "minimal_window.exe";
    fixture.bareSetup = fixture.setup.package + "bare_setup.exe";
    WriteFileBytes(fixture.setup.package + "record.bin", fixture.setup.modRecord);
    return Check(CopyFileA((TestProgramFolder() + "minimal_window.exe").c_str(),
                           fixture.minimalWindow.c_str(), FALSE) != 0 &&
                         CopyFileA((TestProgramFolder() + "bare_setup.exe").c_str(),
                                   fixture.bareSetup.c_str(), FALSE) != 0,
                 "cannot copy the bench programs beside setup.exe") &&
           Check(!testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed(),
                 "cannot make the fixture " + name);
}

// Makes the fixture, measures, and removes the fixture whatever the outcome: its files are
// large.
bool WithFixture(const BenchRun& run, const std::string& name, const std::string& modIni,
                 const std::function<bool(BenchFixture&)>& measure)
{
    BenchFixture fixture;
    const bool measured = MakeBenchFixture(run, name, modIni, fixture) && measure(fixture);
    if (!fixture.root.empty())
        RemoveTree(fixture.root);
    return measured;
}

bool MeasureStartUp(const BenchRun& run)
{
    const std::string figure = "Start-up to the summary";
    std::printf("setup_bench: %s\n", figure.c_str());
    return WithFixture(run, "startup", FixtureModIni(), [&](BenchFixture& fixture) {
        for (int i = 0; i < run.runs; ++i) {
            Sample product, bound;
            if (!MeasureStart(fixture.setup.executable, kSetupClass, kSummary, FixtureSummary(),
                              product) ||
                !MeasureStart(fixture.minimalWindow, kMinimalWindowClass, kMinimalEditId,
                              kMinimalWindowText, bound))
                return false;
            WriteSample(run, figure, "product", "setup.exe", product);
            WriteSample(run, figure, "bound", "minimal window program", bound);
        }
        return true;
    });
}

// What the bound of a pair of figures does, for the table.
struct BoundWork {
    const char* install;
    const char* restore;
};

// Install and Restore original of setup.exe and of the bare program by turns: each install is
// undone by the restore of the same side, so every run starts from the same files.
bool MeasureCommands(const BenchRun& run, const BenchFixture& fixture, const std::string& what,
                     bool withRecord, const BoundWork& bound)
{
    const SetupFixture& setup = fixture.setup;
    const std::string folders = "\"" + WithoutTrailingSlash(setup.game) + "\" \"" +
                                WithoutTrailingSlash(setup.modFolder) + "\" " + kCarFolder;
    const std::string record = withRecord ? " \"" + setup.package + "record.bin\"" : "";
    std::printf("setup_bench: Install and Restore, %s\n", what.c_str());
    for (int i = 0; i < run.runs; ++i) {
        Sample installed, restored, bareInstalled, bareRestored;
        if (!MeasureSetupCommand(setup, kInstall, "Mod installed successfully.", installed) ||
            !MeasureSetupCommand(setup, kRestore, "Mod uninstalled successfully.", restored) ||
            !MeasureBareCommand(fixture.bareSetup, "install " + folders + record, bareInstalled) ||
            !MeasureBareCommand(fixture.bareSetup, "restore " + folders + record, bareRestored))
            return false;
        WriteSample(run, "Install, " + what, "product", "setup.exe", installed);
        WriteSample(run, "Install, " + what, "bound", bound.install, bareInstalled);
        WriteSample(run, "Restore, " + what, "product", "setup.exe", restored);
        WriteSample(run, "Restore, " + what, "bound", bound.restore, bareRestored);
    }
    return true;
}

// The mod's two asset files of half the size each; a mod without a configuration, so that
// only the asset files are worked on.
bool MeasureAssets(const BenchRun& run, long long totalMiB)
{
    const std::string what = "assets " + std::to_string(totalMiB) + " MiB";
    const std::string modIni = ModIniText(kCarFolder, "Shadow GT", "Jo", "");
    return WithFixture(
            run, "assets" + std::to_string(totalMiB), modIni, [&](BenchFixture& fixture) {
                const long long half = totalMiB * kMiB / 2;
                return WriteRealFile(fixture.setup.modFolder + "GEOMETRY.BIN", half, 11) &&
                       WriteRealFile(fixture.setup.modFolder + "TEXTURES.BIN", half, 12) &&
                       MeasureCommands(run, fixture, what, false,
                                       {"bare: 2 CopyFileA + 4 renames", "bare: 2 renames"});
            });
}

// A mod with a configuration and the fixture's small asset files, and a global memory file of
// that size whose marker stands near its start or so near its end that the car's record
// ends 64 bytes before it.
bool MeasureGlobalMemoryFile(const BenchRun& run, long long sizeMiB, bool markerNearEnd)
{
    const std::string where = markerNearEnd ? "end" : "start";
    const std::string what =
            "global memory file " + std::to_string(sizeMiB) + " MiB, marker near the " + where;
    const std::string name = "global" + std::to_string(sizeMiB) + where;
    return WithFixture(run, name, FixtureModIni(), [&](BenchFixture& fixture) {
        const long long size = sizeMiB * kMiB;
        const long long nearEnd = size - kRecordExtent - FindCarOffset(kCarFolder) - 4 - 64;
        const long long marker = markerNearEnd ? nearEnd / 4 * 4 : 64;
        return WriteRealFile(fixture.setup.globalMemoryFile, size, 31) &&
               PutMarkerAt(fixture.setup.globalMemoryFile, marker) &&
               MeasureCommands(run, fixture, what, true,
                               {"bare: assets, scan, 76-byte read, staged 84-byte backup, "
                                "76-byte write",
                                "bare: 84-byte read, scan, 76-byte write, 2 renames"});
    });
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc == 3 && std::strcmp(argv[1], "--quick") == 0;
    if (argc != 2 && !quick) {
        std::fprintf(stderr, "usage: setup_bench.exe [--quick] SAMPLES_FILE\n");
        return 2;
    }
    BenchRun run;
    run.runs = quick ? 1 : 5;
    run.id = "run" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
    run.samples = std::fopen(argv[argc - 1], "wb");
    if (!Check(run.samples != nullptr, std::string("cannot write ") + argv[argc - 1]))
        return 1;

    const std::vector<long long> assetSizes =
            quick ? std::vector<long long>{1} : std::vector<long long>{1, 16, 128, 512};
    const std::vector<long long> globalSizes =
            quick ? std::vector<long long>{1} : std::vector<long long>{1, 64, 256, 1024};
    bool measured = MeasureStartUp(run);
    for (long long size : assetSizes)
        measured = measured && MeasureAssets(run, size);
    for (long long size : globalSizes)
        for (bool nearEnd : {false, true})
            measured = measured && MeasureGlobalMemoryFile(run, size, nearEnd);
    std::fclose(run.samples);
    return measured ? 0 : 1;
}
