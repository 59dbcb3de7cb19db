// Measures the whole setup.exe under Wine beside the least work of the same job, every run in
// a fresh process and the two sides taking turns:
// - start-up, from CreateProcess until the summary box shows the mod's summary, against a
//   minimal window program measured the same way, warm and with the programs' own files
//   dropped from the page cache;
// - Install and Restore original, from the OK of the folder dialog until the command's box,
//   against a bound made of two parts of the same run: setup.exe's own floor (the same click,
//   dialog and box on a folder without a game, refused at its first check) and the work of
//   bare_setup.exe, plain Win32 file calls written apart from setup.exe, which times itself.
//   Process start is outside these; the click-to-box figure adds the time from the click
//   until the folder dialog shows, on both sides.
// Each run appends lines to the samples file: figure, side (product, bound, floor or work),
// what ran, seconds, and the peak memory of its Wine process (VmHWM, KiB; -1 where not taken).
// --trace runs each kind of command once and writes, instead of samples, which marks frame
// each side's command (see MarkTrace), for a run under Wine's file trace.
// Nothing about time is checked: a run fails only when a program does not do its job.
// --only TEXT measures only the figures whose name holds TEXT; --runs N, N runs of each.
//   setup_bench.exe [--quick|--trace] [--only TEXT] [--runs N] SAMPLES_FILE
#include "bench/windows/bench_clock.h"
#include "bench/windows/bench_programs.h"
#include "catalogue/car_catalogue.h"
#include "common/little_endian.h"
#include "gamedata/car_record_file.h"
#include "rules/install_rules.h"
#include "tests/app/setup_driver.h"
#include "tests/app/setup_fixture.h"
#include "tests/support/records.h"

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
    // Under Wine the folder dialog's end and the box's showing each fall into one of two
    // times some 6 ms apart, on both sides: the floor's runs are 38 or 53 ms. Of 5 runs the
    // median ratio of a small figure swung by 0.2 between whole runs.
    int runs = 9;
    std::string id;   // part of every folder of this run, so that its programs' paths are unique
    std::string root; // a scratch folder of the run's own, ending with "\\"
    std::string traceMarks; // the trace pass's folder of marks (see MarkTrace); empty otherwise
    int traced = 0;         // the runs of commands so far, to label their marks
    std::string only;       // measure only the figures whose name holds this; empty: all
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
    const double start = BenchSeconds();
    SetupProcess process(executable);
    const ULONGLONG deadline = GetTickCount64() + kBenchStartTimeout;
    while (process.Started() && sample.seconds < 0 && GetTickCount64() < deadline) {
        HWND window = FindVisibleWindow(process, className);
        if (window != nullptr && TextOf(GetDlgItem(window, controlId)) == text)
            sample.seconds = BenchSeconds() - start;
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
    const double asked = BenchSeconds();
    ask();
    HWND dialog = WaitForNextDialog(process, asker, kBenchStartTimeout);
    times.toDialog = BenchSeconds() - asked;
    if (!Check(dialog != nullptr && DescribeDialog(dialog).isFolderDialog &&
                       SelectFolder(process, dialog, WithoutTrailingSlash(game)),
               executable + "'s folder dialog did not take the game folder"))
        return false;
    MarkTrace(marks, process, "begin");
    const double start = BenchSeconds();
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    HWND box = WaitForNextDialog(process, dialog, kWorkTimeout);
    times.work.seconds = BenchSeconds() - start;
    MarkTrace(marks, process, "end");
    if (!Check(box != nullptr, executable + ": the work did not end"))
        return false;
    // A box's first line is what it says; a second gives the reason or the folder.
    const std::string text = DescribeDialog(box).text;
    return Check(text.substr(0, text.find("\r\n")) == expected,
                 executable + " said \"" + text + "\"") &&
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
    // For a Unix program Wine 8.0 hands back no handles, only what its stack held where they
    // go: closing those would close other handles of this process.
    PROCESS_INFORMATION notHandles = {};
    if (!Check(!UnixPathOf(flag).empty() &&
                       CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &notHandles) != 0,
               "cannot start " + commandLine))
        return false;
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

// False for a figure that --only leaves out: its Install and Restore rows alike.
bool Wanted(const BenchRun& run, const std::string& install, const std::string& restore = "")
{
    return run.only.empty() || install.find(run.only) != std::string::npos ||
           (!restore.empty() && restore.find(run.only) != std::string::npos);
}

bool MeasureStartUp(const BenchRun& run, bool cold)
{
    const std::string figure = cold ? "Start-up, cold cache" : "Start-up to the summary";
    if (!Wanted(run, figure))
        return true;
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
    bool clickToBox = false;       // also the time from the click to the box, the dialog included
    bool overAnInstall = false;    // Install over an install not yet restored
    bool durable = false;          // the bound is the least durable work, not setup.exe's
    bool cold = false;             // the files worked on are dropped from the cache first
    bool againstPlainRead = false; // also both commands against the plain read alone
    long long recordPosition = -1; // of the car's record, told to the bound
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

// The times of one run of a figure: each command of setup.exe, setup.exe's floor (the same
// click, dialog and box with no work) and the bare program's work.
struct FigureRun {
    CommandTimes install, restore, floor;
    Sample bareInstall, bareRestore, plainInstall, plainRestore, onePassInstall, onePassRestore;
};

// setup.exe's floor: Install on a folder without a game, refused at its first check (one
// open that fails) with a box.
bool MeasureFloor(const BenchFixture& fixture, CommandTimes& times)
{
    SetupFixture empty = fixture.setup;
    empty.game = fixture.root + "nogame\\";
    return Check(CreateDirectoryA(empty.game.c_str(), nullptr) != 0 ||
                         GetLastError() == ERROR_ALREADY_EXISTS,
                 "cannot make " + empty.game) &&
           MeasureSetupCommand(
                   empty, ID_INSTALL,
                   "Failed to open file: " + empty.game + "GLOBAL\\GLOBALMEMORYFILE.BIN", {},
                   [] { return true; }, times);
}

bool RunSetupSide(const BenchRun& run, const BenchFixture& fixture, const CommandFigure& figure,
                  const std::string& label, FigureRun& times)
{
    const SetupFixture& setup = fixture.setup;
    const BeforeAsking nothing = [] { return true; };
    const BeforeAsking evict = [&] { return EvictFromCache(run, WorkedOnFiles(setup)); };
    // A box is told by its first line; a success box names the game folder on its second.
    const std::string installed = "Mod installed successfully.";
    const std::string uninstalled = "Mod uninstalled successfully.";
    CommandTimes earlier;
    return (!figure.overAnInstall ||
            MeasureSetupCommand(setup, ID_INSTALL, installed, {}, nothing, earlier)) &&
           MeasureSetupCommand(setup, ID_INSTALL, installed,
                               {run.traceMarks, label + "-product-install"},
                               figure.cold ? evict : nothing, times.install) &&
           MeasureSetupCommand(setup, ID_RESTORE, uninstalled,
                               {run.traceMarks, label + "-product-restore"}, nothing,
                               times.restore) &&
           MeasureFloor(fixture, times.floor);
}

// One job of the bare program, which times its own work and writes the seconds to a file.
bool RunBare(const BenchRun& run, const BenchFixture& fixture, const CommandFigure& figure,
             const std::string& job, const std::string& label, const BeforeAsking& before,
             Sample& work)
{
    const SetupFixture& setup = fixture.setup;
    const std::string times = run.root + "bare-times.txt";
    std::string arguments = " \"" + times + "\" " + job + " \"" +
                            WithoutTrailingSlash(setup.carFolder) + "\" \"" +
                            WithoutTrailingSlash(setup.modFolder) + "\"";
    if (figure.withRecord)
        arguments += " \"" + setup.globalMemoryFile + "\" " +
                     std::to_string(figure.recordPosition) + " \"" + setup.package + "record.bin\"";
    if (!run.traceMarks.empty() && !label.empty())
        arguments = " --mark \"" + WithoutTrailingSlash(run.traceMarks) + "\" " + label + arguments;
    DeleteFileA(times.c_str());
    if (!before())
        return false;
    SetupProcess process(fixture.bareSetup, arguments);
    DWORD exitCode = 1;
    const bool ended = process.Started() && process.WaitForExit(kWorkTimeout, exitCode);
    const std::string said = ReadText(times);
    if (!Check(ended && exitCode == 0, "bare_setup.exe" + arguments + ": " + said))
        return false;
    work.seconds = std::strtod(said.c_str(), nullptr);
    return true;
}

bool RunBareSide(const BenchRun& run, const BenchFixture& fixture, const CommandFigure& figure,
                 const std::string& label, FigureRun& times)
{
    const std::string install = figure.durable ? "install-durable" : "install";
    const BeforeAsking nothing = [] { return true; };
    const BeforeAsking evict = [&] { return EvictFromCache(run, WorkedOnFiles(fixture.setup)); };
    Sample earlier;
    return (!figure.overAnInstall ||
            RunBare(run, fixture, figure, install, "", nothing, earlier)) &&
           RunBare(run, fixture, figure, install, label + "-bound-install",
                   figure.cold ? evict : nothing, times.bareInstall) &&
           RunBare(run, fixture, figure, "restore", label + "-bound-restore", nothing,
                   times.bareRestore) &&
           (!figure.againstPlainRead ||
            (RunBare(run, fixture, figure, "read", "", nothing, times.plainInstall) &&
             RunBare(run, fixture, figure, "read", "", nothing, times.plainRestore) &&
             RunBare(run, fixture, figure, "read-one-pass", "", nothing, times.onePassInstall) &&
             RunBare(run, fixture, figure, "read-one-pass", "", nothing, times.onePassRestore)));
}

Sample ClickToBox(const CommandTimes& times)
{
    Sample sample = times.work;
    sample.seconds = times.toDialog + times.work.seconds;
    return sample;
}

constexpr char kFloorName[] = "setup.exe: the same click, dialog and box, no work";

// A figure's run: setup.exe's command, its floor, and the bare program's work; the bound is
// the floor and the work together.
void WriteFloorAndWork(const BenchRun& run, const std::string& figure, const Sample& product,
                       const Sample& floor, const char* bound, const Sample& work)
{
    WriteSample(run, figure, "product", "setup.exe", product);
    WriteSample(run, figure, "floor", kFloorName, floor);
    WriteSample(run, figure, "work", bound, work);
}

// Install and Restore original of setup.exe and of the bare program by turns, and setup.exe's
// floor in the same run: each install is undone by the restore of the same side, so every run
// starts from the same files.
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
        WriteFloorAndWork(run, install, times.install.work, times.floor.work, figure.installBound,
                          times.bareInstall);
        if (IsPlain(figure))
            WriteFloorAndWork(run, restore, times.restore.work, times.floor.work,
                              figure.restoreBound, times.bareRestore);
        if (figure.againstPlainRead) {
            const char* plain = "bare: the file read up to the record in 256 KiB chunks (from "
                                "64 MiB on in two halves at once, as setup.exe reads it), the "
                                "record's 76 bytes written, one flush";
            WriteFloorAndWork(run, install + ", against the plain read", times.install.work,
                              times.floor.work, plain, times.plainInstall);
            WriteFloorAndWork(run, restore + ", against the plain read", times.restore.work,
                              times.floor.work, plain, times.plainRestore);
            const char* onePass = "bare: the same, the file read in one pass (not a bound)";
            WriteFloorAndWork(run, install + ", against the plain read in one pass",
                              times.install.work, times.floor.work, onePass, times.onePassInstall);
            WriteFloorAndWork(run, restore + ", against the plain read in one pass",
                              times.restore.work, times.floor.work, onePass, times.onePassRestore);
        }
        if (figure.clickToBox)
            WriteFloorAndWork(run, "Install, click to box, " + figure.what,
                              ClickToBox(times.install), ClickToBox(times.floor),
                              figure.installBound, times.bareInstall);
    }
    return true;
}

constexpr char kAssetsBound[] =
        "bare: setup.exe's writes, renames and flushes (work record, 2 copies, install record, 4 "
        "renames, 8 flushes)";
constexpr char kAssetsRestoreBound[] =
        "bare: 2 renames and a folder flush, the install record's removal and a folder flush";

// The mod's two asset files of half the size each; a mod without a configuration, so that
// only the asset files are worked on.
bool MeasureAssets(BenchRun& run, long long totalMiB, CommandFigure figure)
{
    figure.what = "assets " + std::to_string(totalMiB) + " MiB";
    if (figure.overAnInstall)
        figure.installBound = "bare: setup.exe's writes and flushes, the earlier files set "
                              "aside and removed";
    else if (!figure.durable)
        figure.installBound = kAssetsBound;
    figure.restoreBound = kAssetsRestoreBound;
    const std::string modIni =
            figure.withRecord ? FixtureModIni() : ModIniText(kCarFolder, "Shadow GT", "Jo", "");
    if (figure.withRecord)
        figure.what += ", a mod with a configuration";
    if (!Wanted(run, InstallFigure(figure), "Restore, " + figure.what))
        return true;
    const std::string name = "assets" + std::to_string(totalMiB) + (figure.cold ? "cold" : "") +
                             (figure.overAnInstall ? "over" : "") +
                             (figure.durable ? "durable" : "");
    return WithFixture(run, name, modIni, [&](BenchFixture& fixture) {
        const long long half = totalMiB * kMiB / 2;
        figure.recordPosition = static_cast<long long>(fixture.setup.recordPosition);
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
    figure.againstPlainRead = againstPlainRead;
    figure.installBound = "bare: setup.exe's writes and flushes, the file read up to the record "
                          "(told where it is)";
    figure.restoreBound = "bare: the backup read, the file read up to the record, its write "
                          "flushed, 2 renames and a folder flush, a removal and a folder flush";
    if (!Wanted(run, InstallFigure(figure), "Restore, " + figure.what))
        return true;
    const std::string name = "global" + std::to_string(sizeMiB) + where + (cold ? "cold" : "");
    return WithFixture(run, name, FixtureModIni(), [&](BenchFixture& fixture) {
        const long long size = sizeMiB * kMiB;
        const long long nearEnd = size - kRecordExtent - FindCarOffset(kCarFolder) - 4 - 64;
        const long long marker = markerNearEnd ? nearEnd / 4 * 4 : 64;
        figure.recordPosition = static_cast<long long>(
                RecordPosition(static_cast<std::size_t>(marker), kCarFolder));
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
    figure.installBound = "bare: the least durable work (each copy, the backup and the install "
                          "record flushed before its rename, 2 folder flushes, the record "
                          "write flushed)";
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
    BenchRun run;
    std::string mode;
    int arg = 1;
    for (; arg + 1 < argc; ++arg) {
        const std::string option = argv[arg];
        if (option == "--quick" || option == "--trace")
            mode = option;
        else if (option == "--only" && arg + 2 < argc)
            run.only = argv[++arg];
        else if (option == "--runs" && arg + 2 < argc)
            run.runs = std::atoi(argv[++arg]);
        else
            break;
    }
    if (arg + 1 != argc || run.runs < 1) {
        std::fprintf(stderr, "usage: setup_bench.exe [--quick|--trace] [--only TEXT] [--runs N] "
                             "SAMPLES_FILE\n");
        return 2;
    }
    if (!mode.empty())
        run.runs = 1;
    run.id = "run" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
    run.root = MakeScratchFolder(run.id + "-scratch");
    if (mode == "--trace")
        run.traceMarks = run.root;
    run.samples = std::fopen(argv[arg], "wb");
    if (!Check(run.samples != nullptr, std::string("cannot write ") + argv[arg]))
        return 1;
    const bool measured = mode == "--trace" ? MeasureForTrace(run) : MeasureAll(run, !mode.empty());
    std::fclose(run.samples);
    RemoveTree(run.root);
    return measured ? 0 : 1;
}
