// Works the built setup.exe for the crash-state tier (crash_tier.py), which lays out the game
// folders and checks their bytes; this program only makes the packages and answers windows.
//   crash_driver fixture NAME config|other|none
//       C:\setup-tests\crash_driver\NAME\ with package\ (setup.exe and its MOD\: the fixture's
//       mod, another mod (MakeAnotherMod), or one without a configuration) and an original game
//       folder game\.
//   crash_driver run JOBS
//       JOBS holds one job a line, "SETUP_EXE<TAB>GAME_FOLDER<TAB>install,restore,...": each
//       job one setup.exe, the commands clicked in turn. Prints "JOB<TAB>COMMAND<TAB>TEXT" for
//       every box, and "JOB<TAB>COMMAND<TAB>(...)" where the command did not get that far.
#include "tests/app/setup_fixture.h"
#include "tests/crash/command_runner.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// The first program of a fresh Wine session starts the session's own programs and its desktop
// too, which on a machine busy with other tests may take longer than a start in a running one.
constexpr DWORD kSessionStartTimeout = 4 * kStartTimeout;

int MakeFixture(const std::string& name, const std::string& kind)
{
    if (kind == "none") {
        MakeSetupFixture(name, ModIniText(kCarFolder, "Shadow GT", "Jo", ""));
        return 0;
    }
    SetupFixture fixture = MakeSetupFixture(name, FixtureModIni());
    if (kind == "other")
        MakeAnotherMod(fixture);
    return kind == "config" || kind == "other" ? 0 : 2;
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    return text;
}

void RunJob(int job, const std::string& executable, const std::string& game,
            const std::string& commands)
{
    SetupProcess setup(executable);
    std::string why;
    HWND mainWindow = WaitForReadyMainWindow(setup, kSessionStartTimeout, why);
    std::stringstream names(commands);
    std::string name;
    while (std::getline(names, name, ',')) {
        std::vector<std::string> texts;
        if (mainWindow == nullptr)
            texts.push_back(why);
        else
            texts = RunCommand(setup, mainWindow, name == "install" ? ID_INSTALL : ID_RESTORE,
                               game);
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
