// Works the built setup.exe for the crash-state tier (crash_tier.py), which lays out the game
// folders and checks their bytes; this program only makes the packages and answers windows.
//   crash_driver fixture NAME config|other|none
//       C:\setup-tests\crash_driver\NAME\ with package\ (setup.exe and its MOD\: the fixture's
//       mod, one with another record, or one without a configuration) and an original game
//       folder game\.
//   crash_driver run JOBS
//       JOBS holds one job a line, "SETUP_EXE<TAB>GAME_FOLDER<TAB>install,restore,...": each
//       job one setup.exe, the commands clicked in turn. Prints "JOB<TAB>COMMAND<TAB>TEXT" for
//       every box, and "JOB<TAB>COMMAND<TAB>(...)" where the command did not get that far.
#include "tests/app/setup_driver.h"
#include "tests/app/setup_fixture.h"
#include "tests/support/records.h"
#include "tools/drovan_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

constexpr int kInstall = 200;
constexpr int kRestore = 201;
// A command here works on files of a few kilobytes; on a busy machine it still waits for
// Wine for a while.
constexpr DWORD kCommandTimeout = 60000;

// The record of the second mod: neither the original's nor the fixture mod's.
Bytes OtherModRecord()
{
    Bytes record = WithSwitch(PatternBytes(84, 88), 0);
    PutLittleEndian(record, 80, 0);
    return record;
}

int MakeFixture(const std::string& name, const std::string& kind)
{
    if (kind == "none") {
        MakeSetupFixture(name, ModIniText(kCarFolder, "Shadow GT", "Jo", ""));
        return 0;
    }
    const SetupFixture fixture = MakeSetupFixture(name, FixtureModIni());
    if (kind == "other")
        WriteFileBytes(fixture.modFolder + "shadow.drovan", MakeDrovanFile(OtherModRecord()));
    return kind == "config" || kind == "other" ? 0 : 2;
}

// Back in its own message loop: the window thread answered a sent message while its window
// is enabled (a box disables it from its creation on, before it shows) and no box shows.
bool CommandOver(const SetupProcess& setup, HWND mainWindow)
{
    return WaitUntilIdle(mainWindow) && IsWindowEnabled(mainWindow) &&
           FindVisibleWindow(setup, "#32770") == nullptr;
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    return text;
}

// Clicks the command's button, chooses the game folder when asked, and answers every box
// until the command is over (every command ends with a box); the boxes' texts.
std::vector<std::string> RunCommand(SetupProcess& setup, HWND mainWindow, int button,
                                    const std::string& game)
{
    std::vector<std::string> texts;
    ClickButton(GetDlgItem(mainWindow, button));
    const ULONGLONG deadline = GetTickCount64() + kCommandTimeout;
    int quiet = 0;
    // Twice in a row, so that a box on its way is not missed.
    while (texts.empty() || quiet < 2) {
        if (GetTickCount64() >= deadline) {
            texts.push_back("(the command did not end)");
            return texts;
        }
        if (HWND dialog = FindVisibleWindow(setup, "#32770")) {
            const SeenDialog seen = DescribeDialog(dialog);
            if (seen.isFolderDialog) {
                if (!ChooseFolder(setup, dialog, game.substr(0, game.size() - 1))) {
                    texts.push_back("(the folder was not chosen)");
                    return texts;
                }
            } else {
                texts.push_back(seen.text);
                AnswerDialog(dialog, IDOK);
            }
            quiet = 0;
            continue;
        }
        quiet = !texts.empty() && CommandOver(setup, mainWindow) ? quiet + 1 : 0;
        Sleep(20);
    }
    return texts;
}

void RunJob(int job, const std::string& executable, const std::string& game,
            const std::string& commands)
{
    SetupProcess setup(executable);
    HWND mainWindow = setup.Started() ? WaitForMainWindow(setup) : nullptr;
    std::stringstream names(commands);
    std::string name;
    while (std::getline(names, name, ',')) {
        std::vector<std::string> texts;
        if (mainWindow == nullptr || !WaitUntilIdle(mainWindow))
            texts.push_back("(setup.exe did not start)");
        else
            texts = RunCommand(setup, mainWindow, name == "install" ? kInstall : kRestore, game);
        for (const std::string& text : texts)
            std::printf("%d\t%s\t%s\n", job, name.c_str(), OneLine(text).c_str());
        std::fflush(stdout);
    }
}

int RunJobs(const std::string& jobsFile)
{
    std::ifstream jobs(jobsFile);
    if (!jobs) {
        std::fprintf(stderr, "crash_driver: cannot read %s\n", jobsFile.c_str());
        return 1;
    }
    std::string line;
    for (int job = 0; std::getline(jobs, line); ++job) {
        std::stringstream fields(line);
        std::string executable, game, commands;
        std::getline(fields, executable, '\t');
        std::getline(fields, game, '\t');
        std::getline(fields, commands, '\t');
        RunJob(job, executable, game, commands);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "fixture" && argc == 4)
        return MakeFixture(argv[2], argv[3]);
    if (what == "run" && argc == 3)
        return RunJobs(argv[2]);
    std::fprintf(stderr, "usage: crash_driver fixture NAME config|other|none\n"
                         "       crash_driver run JOBS\n");
    return 2;
}
