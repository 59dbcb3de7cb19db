#include "tests/crash/command_runner.h"

#include <cstdio>

namespace {

// A command here works on files of a few kilobytes, but it flushes each step to the disk, and
// a flush may stall on a machine busy with builds: the bound is there to end a hung command.
constexpr DWORD kCommandTimeout = 180000;

// Back in its own message loop: the window thread answered a sent message while its window
// is enabled (a box disables it from its creation on, before it shows) and no box shows.
bool CommandOver(const SetupProcess& setup, HWND mainWindow)
{
    return WaitUntilIdle(mainWindow) && IsWindowEnabled(mainWindow) &&
           FindVisibleWindow(setup, "#32770") == nullptr;
}

} // namespace

HWND WaitForReadyMainWindow(SetupProcess& setup, DWORD timeout, std::string& why)
{
    if (!setup.Started()) {
        why = "(setup.exe did not start)";
        return nullptr;
    }
    const ULONGLONG deadline = GetTickCount64() + timeout;
    for (;;) {
        if (HWND mainWindow = FindVisibleWindow(setup, kMainWindowClass)) {
            // On a busy machine the first program of a Wine session may take a while to reach
            // its message loop after its window shows.
            const ULONGLONG now = GetTickCount64();
            if (WaitUntilIdle(mainWindow, now < deadline ? DWORD(deadline - now) : 1))
                return mainWindow;
            why = "(setup.exe's window did not answer)";
            return nullptr;
        }
        if (HWND box = FindVisibleWindow(setup, "#32770")) {
            why = "(setup.exe showed a box at start: " + DescribeDialog(box).text + ")";
            return nullptr;
        }
        DWORD exitCode = 0;
        if (!setup.IsRunning() && setup.WaitForExit(0, exitCode)) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%lX", static_cast<unsigned long>(exitCode));
            why = std::string("(setup.exe ended before its window showed, exit code ") + code + ")";
            return nullptr;
        }
        if (GetTickCount64() >= deadline) {
            why = "(setup.exe's window did not show)";
            return nullptr;
        }
        Sleep(20);
    }
}

std::vector<std::string> RunCommand(SetupProcess& setup, HWND mainWindow, int button,
                                    const std::string& game, const BoxSeen& seen)
{
    std::vector<std::string> texts;
    ClickButton(GetDlgItem(mainWindow, button));
    const ULONGLONG deadline = GetTickCount64() + kCommandTimeout;
    int quiet = 0;
    // Every command ends with a box; over twice in a row, so that a box on its way is not
    // missed.
    while (texts.empty() || quiet < 2) {
        if (GetTickCount64() >= deadline) {
            texts.push_back("(the command did not end)");
            return texts;
        }
        if (HWND dialog = FindVisibleWindow(setup, "#32770")) {
            const SeenDialog shown = DescribeDialog(dialog);
            // A folder dialog that did not take the folder in time (a busy machine) is
            // tried again.
            if (shown.isFolderDialog) {
                ChooseFolder(setup, dialog, game.substr(0, game.size() - 1));
            } else {
                texts.push_back(shown.text);
                if (seen)
                    seen(shown.text);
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
