// Measures the whole setup.exe under Wine beside the least work of the same job, every run in
// a fresh process and the two sides taking turns:
// - start-up, from CreateProcess until the summary box shows the mod's summary, against a
//   minimal window program measured the same way, warm and with the programs' own files
//   dropped from the page cache;
// - Install and Restore original, from the OK of the folder dialog until the command's box,
//   against bare_setup.exe, which shows the same folder dialog and a box, and its floor (the
//   same dialog and box with no work) in the same run. Process start is outside these; the
//   click-to-box figure adds the time from the click until the folder dialog shows.
// Each run appends a line to the samples file: figure, side (product, bound or floor), what
// ran, seconds, and the peak memory of its Wine process (VmHWM, KiB) when the figure was taken.
// --trace runs each kind of command once and writes, instead of samples, which marks frame
// each side's command (see MarkTrace), for a run under Wine's file trace.
// Nothing about time is checked: a run fails only when a program does not do its job.
//   setup_bench.exe [--quick|--trace] SAMPLES_FILE
#include "bench/windows/bench_programs.h"
#include "catalogue/car_catalogue.h"
#include "common/little_endian.h"
#include "gamedata/car_record_file.h"
#include "installer/install_rules.h"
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
    std::string id;   // part of every folder of this run, so that its programs' paths are unique
    std::string root; // a scratch folder of the run's own, ending with "\\"
    std::string traceMarks; // the trace pass's folder of marks (see MarkTrace); empty otherwise
    int traced = 0;         // the runs of commands so far, to label their marks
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

// For the trace pass: which marks frame the product's and the bound's command of a figure.
void WriteTraceLabel(const BenchRun& run, const std::string& figure, const std::string& product,
                     const std::string& bound)
{
    std::fprintf(run.samples, "%s\t%s\t%s\n", figure.c_str(), product.c_str(), bound.c_str());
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

std::string WithoutTrailingSlash(const std::string& folder)
{
    return folder.substr(0, folder.size() - 1);
}

// The next visible dialog of the process other than `other`, polled tightly; null on timeout.
HWND WaitForNextDialog(const SetupProcess& process, HWND other, DWORD timeout)
{
    const ULONGLONG deadline = GetTickCount64() + timeout;
    while (GetTickCount64() < deadline) {
        HWND next = FindVisibleWindow(process, "#32770");
        if (next != nullptr && next != other)
            return next;
        Sleep(kTightPoll);
    }
    return nullptr;
}

// What one command of either side took, seen from outside.
struct CommandTimes {
    double toDialog = -1; // from the click that asks for the folder until its dialog shows
    Sample work;          // from the OK of the folder dialog until the box that ends the work
};

// The trace pass marks the stretch of a command in Wine's file trace by opening a file that
// does not exist, named for the command and the process that runs it; the trace names it.
struct TraceMarks {
    std::string folder; // empty: no trace pass
    std::string label;
};

void MarkTrace(const TraceMarks& marks, const SetupProcess& process, const char* edge)
{
    if (marks.folder.empty())
        return;
    const std::string name =
            marks.folder + "mark-" + std::to_string(process.Id()) + "-" + marks.label + "-" + edge;
    HANDLE none = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (none != INVALID_HANDLE_VALUE)
        CloseHandle(none);
}

// The part that both sides share: `ask` asks for the folder, the folder dialog shows, the game
// folder is selected in it, and its OK starts the work that ends with a box saying `expected`.
bool MeasureDialogAndWork(SetupProcess& process, const std::string& executable,
                          const std::function<void()>& ask, HWND asker, const std::string& game,
                          const std::string& expected, const TraceMarks& marks, CommandTimes& times)
{
    const double asked = Now();
    ask();
    HWND dialog = WaitForNextDialog(process, asker, kBenchStartTimeout);
    times.toDialog = Now() - asked;
    if (!Check(dialog != nullptr && DescribeDialog(dialog).isFolderDialog &&
                       SelectFolder(process, dialog, WithoutTrailingSlash(game)),
               executable + "'s folder dialog did not take the game folder"))
        return false;
    MarkTrace(marks, process, "begin");
    const double start = Now();
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    HWND box = WaitForNextDialog(process, dialog, kWorkTimeout);
    times.work.seconds = Now() - start;
    MarkTrace(marks, process, "end");
    if (!Check(box != nullptr, executable + ": the work did not end"))
        return false;
    const std::string text = DescribeDialog(box).text;
    return Check(text == expected, executable + " said \"" + text + "\"") &&
           ReadPeakMemory(executable, times.work) && AnswerDialog(box, IDOK);
}

// Run just before the click or the OK that asks for the folder: a cold cache, say.
using BeforeAsking = std::function<bool()>;

// One command of a fresh setup.exe, with the fixture's game folder chosen in its dialog.
bool MeasureSetupCommand(const SetupFixture& fixture, int button, const std::string& success,
                         const TraceMarks& marks, const BeforeAsking& before, CommandTimes& times)
{
    SetupProcess process(fixture.executable);
    HWND window = process.Started() ? WaitForWindow(process, kMainWindowClass, kBenchStartTimeout)
                                    : nullptr;
    if (!Check(window != nullptr && WaitUntilIdle(window), "setup.exe did not start") || !before())
        return false;
    return MeasureDialogAndWork(
                   process, fixture.executable, [&] { ClickButton(GetDlgItem(window, button)); },
                   window, fixture.game, success, marks, times) &&
           CloseProgram(process, kMainWindowClass);
}

bool MeasureBareCommand(const std::string& executable, const std::string& arguments,
                        const std::string& game, const TraceMarks& marks,
                        const BeforeAsking& before, CommandTimes& times)
{
    SetupProcess process(executable, arguments);
    HWND ready = process.Started() ? WaitForDialog(process, kBenchStartTimeout) : nullptr;
    if (!Check(ready != nullptr && DescribeDialog(ready).text == kBareReadyText,
               executable + " did not start") ||
        !before())
        return false;
    DWORD exitCode = 1;
    return MeasureDialogAndWork(
                   process, executable, [&] { PostMessageA(ready, WM_COMMAND, IDOK, 0); }, ready,
                   game, kBareDoneText, marks, times) &&
           Check(process.WaitForExit(kExitTimeout, exitCode) && exitCode == 0,
                 executable + " did not end well");
}

// The programs of a run, copied into its fixture beside setup.exe.
struct BenchFixture {
    SetupFixture setup;
    std::string root;
    std::string minimalWindow;
    std::string windowAsSetup; // the same, started as setup.exe starts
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
    fixture.windowAsSetup = fixture.setup.package + "minimal_window_as_setup.exe";
    fixture.bareSetup = fixture.setup.package + "bare_setup.exe";
    WriteFileBytes(fixture.setup.package + "record.bin", fixture.setup.modRecord);
    bool copied = true;
    for (const std::string* program :
         {&fixture.minimalWindow, &fixture.windowAsSetup, &fixture.bareSetup}) {
        const std::string file = program->substr(fixture.setup.package.size());
        copied = copied &&
                 CopyFileA((TestProgramFolder() + file).c_str(), program->c_str(), FALSE) != 0;
    }
    return Check(copied, "cannot copy the bench programs beside setup.exe") &&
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

// The Unix path of a C:\ path: the prefix's drive_c holds it.
std::string UnixPathOf(const std::string& path)
{
    char prefix[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix);
    if (length == 0 || length >= sizeof prefix || path.rfind("C:\\", 0) != 0)
        return std::string();
    std::string unixPath = std::string(prefix) + "/drive_c/" + path.substr(3);
    for (char& c : unixPath)
        if (c == '\\')
            c = '/';
    return unixPath;
}

// Drops these files from the page cache, written back first: the machine is shared, so only
// the program's own files, never the whole cache. Wine starts a Unix shell for it; the flag
// file that the shell makes at its end tells that the files are out.
bool EvictFromCache(const BenchRun& run, const std::vector<std::string>& paths)
{
    const std::string flag = run.root + "evicted";
    std::string script = "for f in";
    for (const std::string& path : paths)
        script += " " + UnixPathOf(path);
    script += "; do dd of=$f oflag=nocache conv=notrunc,fdatasync count=0 status=none || "
              "exit 1; done; : > " +
              UnixPathOf(flag);
    std::string commandLine = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION shell = {};
    if (!Check(!UnixPathOf(flag).empty() &&
                       CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &shell) != 0,
               "cannot start " + commandLine))
        return false;
    CloseHandle(shell.hThread);
    CloseHandle(shell.hProcess);
    const ULONGLONG deadline = GetTickCount64() + kBenchStartTimeout;
    while (GetFileAttributesA(flag.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!Check(GetTickCount64() < deadline, "the files stayed in the cache: " + commandLine))
            return false;
        Sleep(kTightPoll);
    }
    return Check(DeleteFileA(flag.c_str()) != 0, "cannot remove " + flag);
}

std::vector<std::string> PackageFiles(const BenchFixture& fixture)
{
    const SetupFixture& setup = fixture.setup;
    std::vector<std::string> files = {setup.executable};
    for (const char* name :
         {"MOD.INI", "README.TXT", "VIEW.BMP", "GEOMETRY.BIN", "TEXTURES.BIN", "shadow.drovan"})
        files.push_back(setup.modFolder + name);
    return files;
}

bool MeasureStartUp(const BenchRun& run, bool cold)
{
    const std::string figure = cold ? "Start-up, cold cache" : "Start-up to the summary";
    std::printf("setup_bench: %s\n", figure.c_str());
    return WithFixture(run, cold ? "cold" : "startup", FixtureModIni(), [&](BenchFixture& fixture) {
        for (int i = 0; i < run.runs; ++i) {
            Sample product, bound, asSetup;
            if ((cold && !EvictFromCache(run, PackageFiles(fixture))) ||
                !MeasureStart(fixture.setup.executable, kMainWindowClass, ID_SUMMARY,
                              FixtureSummary(), product) ||
                (cold && !EvictFromCache(run, {fixture.minimalWindow})) ||
                !MeasureStart(fixture.minimalWindow, kMinimalWindowClass, kMinimalEditId,
                              kMinimalWindowText, bound) ||
                (!cold && !MeasureStart(fixture.windowAsSetup, kMinimalWindowClass, kMinimalEditId,
                                        kMinimalWindowText, asSetup)))
                return false;
            WriteSample(run, figure, "product", "setup.exe", product);
            WriteSample(run, figure, "bound", "minimal window program", bound);
            if (!cold) {
                const std::string started = figure + ", against a window started as setup.exe";
                WriteSample(run, started, "product", "setup.exe", product);
                WriteSample(run, started, "bound",
                            "the same window program with setup.exe's manifest, common controls "
                            "and COM",
                            asSetup);
            }
        }
        return true;
    });
}

// One figure of Install (and of Restore original, where it is the plain case) on both sides.
struct CommandFigure {
    std::string what; // the fixture, for the table: "assets 16 MiB"
    bool withRecord = false;
    const char* installBound = "";
    const char* restoreBound = "";
    bool clickToBox = false;    // also the time from the click to the box, the dialog included
    bool overAnInstall = false; // Install over an install not yet restored
    bool durable = false;       // the bound flushes every step to disk
    bool cold = false;          // the files worked on are dropped from the cache first
    // Where the car's record lies, for a second bound that reads the file up to it without a
    // scan; -1 for none.
    long long plainReadPosition = -1;
};

std::string InstallFigure(const CommandFigure& figure)
{
    if (figure.overAnInstall)
        return "Install over an install, " + figure.what;
    if (figure.durable)
        return "Install, durable bound, " + figure.what;
    if (figure.cold)
        return "Install, cold cache, " + figure.what;
    return "Install, " + figure.what;
}

bool IsPlain(const CommandFigure& figure)
{
    return !figure.overAnInstall && !figure.durable && !figure.cold;
}

// The files of the game folder and of the mod that Install reads or replaces.
std::vector<std::string> WorkedOnFiles(const SetupFixture& setup)
{
    std::vector<std::string> files = {setup.globalMemoryFile};
    for (const char* name : kAssetFiles) {
        files.push_back(setup.modFolder + name);
        files.push_back(setup.carFolder + name);
    }
    return files;
}

// The times of one run of a figure: Install and Restore of each side, and the floor.
struct FigureRun {
    CommandTimes install, restore, bareInstall, bareRestore, floor, plainRead, plainRestore;
};

bool RunSetupSide(const BenchRun& run, const BenchFixture& fixture, const CommandFigure& figure,
                  const std::string& label, FigureRun& times)
{
    const SetupFixture& setup = fixture.setup;
    const BeforeAsking nothing = [] { return true; };
    const BeforeAsking evict = [&] { return EvictFromCache(run, WorkedOnFiles(setup)); };
    // Each success box names the game folder acted on.
    const std::string installed = "Mod installed successfully.\r\nGame folder: " + setup.game;
    const std::string uninstalled = "Mod uninstalled successfully.\r\nGame folder: " + setup.game;
    CommandTimes earlier;
    return (!figure.overAnInstall ||
            MeasureSetupCommand(setup, ID_INSTALL, installed, {}, nothing, earlier)) &&
           MeasureSetupCommand(setup, ID_INSTALL, installed,
                               {run.traceMarks, label + "-product-install"},
                               figure.cold ? evict : nothing, times.install) &&
           MeasureSetupCommand(setup, ID_RESTORE, uninstalled,
                               {run.traceMarks, label + "-product-restore"}, nothing,
                               times.restore);
}

bool RunBareSide(const BenchRun& run, const BenchFixture& fixture, const CommandFigure& figure,
                 const std::string& label, FigureRun& times)
{
    const SetupFixture& setup = fixture.setup;
    const std::string arguments = " \"" + WithoutTrailingSlash(setup.modFolder) + "\" " +
                                  kCarFolder +
                                  (figure.withRecord ? " \"" + setup.package + "record.bin\"" : "");
    const std::string install = (figure.durable ? "install-durable" : "install") + arguments;
    const BeforeAsking nothing = [] { return true; };
    const BeforeAsking evict = [&] { return EvictFromCache(run, WorkedOnFiles(setup)); };
    CommandTimes earlier;
    return (!figure.overAnInstall ||
            MeasureBareCommand(fixture.bareSetup, install, setup.game, {}, nothing, earlier)) &&
           MeasureBareCommand(fixture.bareSetup, install, setup.game,
                              {run.traceMarks, label + "-bound-install"},
                              figure.cold ? evict : nothing, times.bareInstall) &&
           MeasureBareCommand(fixture.bareSetup, "restore" + arguments, setup.game,
                              {run.traceMarks, label + "-bound-restore"}, nothing,
                              times.bareRestore) &&
           MeasureBareCommand(fixture.bareSetup, "nothing" + arguments, setup.game, {}, nothing,
                              times.floor) &&
           (figure.plainReadPosition < 0 ||
            (MeasureBareCommand(fixture.bareSetup,
                                "install-plain-read" + arguments + " " +
                                        std::to_string(figure.plainReadPosition),
                                setup.game, {}, nothing, times.plainRead) &&
             MeasureBareCommand(fixture.bareSetup, "restore" + arguments, setup.game, {}, nothing,
                                times.plainRestore)));
}

Sample ClickToBox(const CommandTimes& times)
{
    Sample sample = times.work;
    sample.seconds = times.toDialog + times.work.seconds;
    return sample;
}

// Install and Restore original of setup.exe and of the bare program by turns, and the bare
// program's floor (the same dialog and box, no work) in the same run: each install is undone
// by the restore of the same side, so every run starts from the same files.
bool MeasureCommands(BenchRun& run, const BenchFixture& fixture, const CommandFigure& figure)
{
    const std::string install = InstallFigure(figure);
    const std::string restore = "Restore, " + figure.what;
    std::printf("setup_bench: %s\n", install.c_str());
    for (int i = 0; i < run.runs; ++i) {
        const std::string label = "f" + std::to_string(++run.traced);
        FigureRun times;
        // The sides take turns at going first, so that neither always follows the other's
        // writes (a copy's pages still being written back, say).
        const bool setupFirst = i % 2 == 0;
        if ((setupFirst && !RunSetupSide(run, fixture, figure, label, times)) ||
            !RunBareSide(run, fixture, figure, label, times) ||
            (!setupFirst && !RunSetupSide(run, fixture, figure, label, times)))
            return false;
        if (!run.traceMarks.empty()) {
            WriteTraceLabel(run, install, label + "-product-install", label + "-bound-install");
            if (IsPlain(figure))
                WriteTraceLabel(run, restore, label + "-product-restore", label + "-bound-restore");
            continue;
        }
        WriteSample(run, install, "product", "setup.exe", times.install.work);
        WriteSample(run, install, "bound", figure.installBound, times.bareInstall.work);
        WriteSample(run, install, "floor", "bare: the folder dialog's OK to a box",
                    times.floor.work);
        if (IsPlain(figure)) {
            WriteSample(run, restore, "product", "setup.exe", times.restore.work);
            WriteSample(run, restore, "bound", figure.restoreBound, times.bareRestore.work);
            WriteSample(run, restore, "floor", "bare: the folder dialog's OK to a box",
                        times.floor.work);
        }
        if (figure.plainReadPosition >= 0) {
            const std::string plain = install + ", against a plain chunked read";
            WriteSample(run, plain, "product", "setup.exe", times.install.work);
            WriteSample(run, plain, "bound",
                        "bare: the same, the file read up to the record without a scan",
                        times.plainRead.work);
            WriteSample(run, plain, "floor", "bare: the folder dialog's OK to a box",
                        times.floor.work);
        }
        if (figure.clickToBox) {
            const std::string click = "Install, click to box, " + figure.what;
            WriteSample(run, click, "product", "setup.exe", ClickToBox(times.install));
            WriteSample(run, click, "bound", "bare: the same folder dialog and work",
                        ClickToBox(times.bareInstall));
        }
    }
    return true;
}

constexpr char kAssetsBound[] = "bare: 2 CopyFileA + 4 renames";
constexpr char kAssetsRestoreBound[] = "bare: 2 renames";

// The mod's two asset files of half the size each; a mod without a configuration, so that
// only the asset files are worked on.
bool MeasureAssets(BenchRun& run, long long totalMiB, CommandFigure figure)
{
    figure.what = "assets " + std::to_string(totalMiB) + " MiB";
    if (figure.overAnInstall)
        figure.installBound = "bare: 2 CopyFileA + 4 renames + 2 removals";
    else if (!figure.durable)
        figure.installBound = kAssetsBound;
    figure.restoreBound = kAssetsRestoreBound;
    const std::string modIni =
            figure.withRecord ? FixtureModIni() : ModIniText(kCarFolder, "Shadow GT", "Jo", "");
    if (figure.withRecord)
        figure.what += ", a mod with a configuration";
    const std::string name = "assets" + std::to_string(totalMiB) + (figure.cold ? "cold" : "") +
                             (figure.overAnInstall ? "over" : "") +
                             (figure.durable ? "durable" : "");
    return WithFixture(run, name, modIni, [&](BenchFixture& fixture) {
        const long long half = totalMiB * kMiB / 2;
        return WriteRealFile(fixture.setup.modFolder + "GEOMETRY.BIN", half, 11) &&
               WriteRealFile(fixture.setup.modFolder + "TEXTURES.BIN", half, 12) &&
               MeasureCommands(run, fixture, figure);
    });
}

// A mod with a configuration and the fixture's small asset files, and a global memory file of
// that size whose marker stands near its start or so near its end that the car's record
// ends 64 bytes before it.
bool MeasureGlobalMemoryFile(BenchRun& run, long long sizeMiB, bool markerNearEnd, bool cold,
                             bool againstPlainRead = false)
{
    const std::string where = markerNearEnd ? "end" : "start";
    CommandFigure figure;
    figure.what =
            "global memory file " + std::to_string(sizeMiB) + " MiB, marker near the " + where;
    figure.withRecord = true;
    figure.cold = cold;
    figure.installBound = "bare: assets, scan, 76-byte read, staged 84-byte backup, 76-byte write";
    figure.restoreBound = "bare: 84-byte read, scan, 76-byte write, 2 renames";
    const std::string name = "global" + std::to_string(sizeMiB) + where + (cold ? "cold" : "");
    return WithFixture(run, name, FixtureModIni(), [&](BenchFixture& fixture) {
        const long long size = sizeMiB * kMiB;
        const long long nearEnd = size - kRecordExtent - FindCarOffset(kCarFolder) - 4 - 64;
        const long long marker = markerNearEnd ? nearEnd / 4 * 4 : 64;
        if (againstPlainRead)
            figure.plainReadPosition = marker + 4 + FindCarOffset(kCarFolder);
        return WriteRealFile(fixture.setup.globalMemoryFile, size, 31) &&
               PutMarkerAt(fixture.setup.globalMemoryFile, marker) &&
               MeasureCommands(run, fixture, figure);
    });
}

CommandFigure Plain(bool clickToBox)
{
    CommandFigure figure;
    figure.clickToBox = clickToBox;
    return figure;
}

CommandFigure OverAnInstall()
{
    CommandFigure figure;
    figure.overAnInstall = true;
    return figure;
}

CommandFigure Durable()
{
    CommandFigure figure;
    figure.durable = true;
    figure.withRecord = true;
    figure.installBound = "bare: the copies, backup and record write each flushed "
                          "(FlushFileBuffers) before its rename";
    return figure;
}

CommandFigure Cold()
{
    CommandFigure figure;
    figure.cold = true;
    figure.installBound = kAssetsBound;
    return figure;
}

// The commands once each, for Wine's file trace: what each opens and reads.
bool MeasureForTrace(BenchRun& run)
{
    return MeasureAssets(run, 1, Plain(false)) && MeasureGlobalMemoryFile(run, 1, true, false) &&
           MeasureAssets(run, 1, OverAnInstall()) && MeasureAssets(run, 1, Durable());
}

bool MeasureAll(BenchRun& run, bool quick)
{
    const std::vector<long long> assetSizes =
            quick ? std::vector<long long>{1} : std::vector<long long>{1, 16, 128, 512};
    const std::vector<long long> globalSizes =
            quick ? std::vector<long long>{1} : std::vector<long long>{1, 64, 256, 1024};
    const long long middle = quick ? 1 : 16;
    const long long large = quick ? 1 : 128;
    bool measured = MeasureStartUp(run, false) && MeasureStartUp(run, true);
    for (long long size : assetSizes)
        measured = measured && MeasureAssets(run, size, Plain(true));
    for (long long size : globalSizes)
        for (bool nearEnd : {false, true})
            measured = measured && MeasureGlobalMemoryFile(run, size, nearEnd, false,
                                                           nearEnd && size == globalSizes.back());
    return measured && MeasureAssets(run, middle, OverAnInstall()) &&
           MeasureAssets(run, middle, Durable()) && MeasureAssets(run, large, Cold()) &&
           MeasureGlobalMemoryFile(run, quick ? 1 : 256, true, true);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 3 ? argv[1] : "";
    if (argc != 2 && mode != "--quick" && mode != "--trace") {
        std::fprintf(stderr, "usage: setup_bench.exe [--quick|--trace] SAMPLES_FILE\n");
        return 2;
    }
    BenchRun run;
    run.runs = mode.empty() ? 5 : 1;
    run.id = "run" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
    run.root = MakeScratchFolder(run.id + "-scratch");
    if (mode == "--trace")
        run.traceMarks = run.root;
    run.samples = std::fopen(argv[argc - 1], "wb");
    if (!Check(run.samples != nullptr, std::string("cannot write ") + argv[argc - 1]))
        return 1;
    const bool measured = mode == "--trace" ? MeasureForTrace(run) : MeasureAll(run, !mode.empty());
    std::fclose(run.samples);
    RemoveTree(run.root);
    return measured ? 0 : 1;
}
