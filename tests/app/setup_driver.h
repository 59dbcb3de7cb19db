#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/window_layout.h"
#include "tests/support/seen_dialog.h"
#include "tests/support/window_text.h"

// Drives a real setup.exe from outside, as a user would: through its windows only.

// Bounds of every wait. A start under Wine takes one to three seconds, and several times that
// on a machine busy with other work.
constexpr DWORD kStartTimeout = 30000;
constexpr DWORD kDialogTimeout = 5000;
// A program's end under Wine (its DLLs detached, the wineserver told) takes about as long.
constexpr DWORD kExitTimeout = kStartTimeout;

// A setup.exe (or another program) that a test started, in the executable's folder. The
// destructor ends it if it still runs, and every program it started in turn (a viewer of the
// readme that came up after the test gave up on it, say), so that a test that fails halfway
// leaves nothing behind: a program left running would hold the test's output open and keep
// CTest waiting.
class SetupProcess {
public:
    explicit SetupProcess(const std::string& executable, const std::string& arguments = "");
    ~SetupProcess();
    SetupProcess(const SetupProcess&) = delete;
    SetupProcess& operator=(const SetupProcess&) = delete;

    bool Started() const { return info_.hProcess != nullptr; }
    DWORD Id() const { return info_.dwProcessId; }
    // True with the exit code when the process ended within the timeout; otherwise ends it
    // and returns false.
    bool WaitForExit(DWORD timeout, DWORD& exitCode);
    bool IsRunning() const;
    // Memory inside the process, for messages whose parameters point into it: its address
    // there, or 0 on failure. It goes with the process.
    LPARAM Allocate(std::size_t size);
    bool WriteMemory(LPARAM address, const void* bytes, std::size_t size);
    bool ReadMemory(LPARAM address, void* bytes, std::size_t size) const;
    LPARAM WriteString(const std::string& text); // a UTF-16 copy with its NUL

private:
    PROCESS_INFORMATION info_ = {};
    HANDLE job_ = nullptr; // holds the process and its children; closing it ends them
};

// setup.exe started, with its main window found and start-up finished; a start that gives no
// main window fails the test.
struct RunningSetup {
    explicit RunningSetup(const std::string& executable);

    HWND Control(int id) const { return GetDlgItem(mainWindow, id); }
    // Waits for the next dialog, describes it and closes it with `answer`.
    SeenDialog AnswerNextDialog(int answer = IDOK);
    // Closes the window as its close box does; the exit code, or -1 when it did not end.
    long CloseAndWait();

    SetupProcess process;
    HWND mainWindow = nullptr;
};

// Stops the test when start-up did not give a main window.
#define ASSERT_RUNNING(setup) ASSERT_NE((setup).mainWindow, nullptr)

// The visible top-level window of this class that belongs to the process, or null.
HWND FindVisibleWindow(const SetupProcess& process, const char* className);
// The same, waited for; null on timeout.
HWND WaitForWindow(const SetupProcess& process, const char* className, DWORD timeout);
HWND WaitForMainWindow(const SetupProcess& process);
// The next visible dialog (message box or folder dialog) of the process; null on timeout.
HWND WaitForDialog(const SetupProcess& process, DWORD timeout = kDialogTimeout);
// Waits until the main window's thread has handled everything sent or posted before.
bool WaitUntilIdle(HWND window, DWORD timeout = kDialogTimeout);
// True when the window is gone within the timeout.
bool WaitUntilGone(HWND window, DWORD timeout = kDialogTimeout);

// Posts the command to the dialog and waits until it is gone.
bool AnswerDialog(HWND dialog, int command);
// A visible top-level window of another program whose title names the file (the program
// that the shell opened it with); null on timeout.
HWND WaitForViewerOf(const std::string& fileName, DWORD timeout = kStartTimeout);
// Closes that program's window, and ends the program if it does not go.
void CloseViewer(HWND viewer);

// The text of the selected item of a tree view of the process.
std::string SelectedTreeItemText(SetupProcess& process, HWND tree);
// Selects the folder (a C:\ path) in the folder dialog, until the selection stays.
bool SelectFolder(SetupProcess& process, HWND dialog, const std::string& folder);
// Selects the folder and confirms it.
bool ChooseFolder(SetupProcess& process, HWND dialog, const std::string& folder);
// Pastes the path into the folder dialog's edit box in place of what it shows, and confirms.
bool PasteFolder(HWND dialog, const std::string& folder);
// A user's click: the button handles it itself and notifies its parent.
void ClickButton(HWND button);

// What the screen shows of a window's client area, read back from the screen itself.
struct ClientImage {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels; // row by row from the top

    COLORREF At(int x, int y) const;
    // True when some pixel of the rectangle (client coordinates) has the colour.
    bool Contains(const RECT& area, COLORREF colour) const;
};
// Puts the window above all others first, so that what the screen shows is the window.
ClientImage CaptureClient(HWND window);
// A pixel of the client area (client coordinates) and the colour it should have.
struct WantedPixel {
    int x, y;
    COLORREF colour;
};
// Captures until every pixel has its colour or the timeout passes; returns the last capture.
// The window paints its parts one after another, and a window of a test running beside this
// one (a message box in the middle of the screen, say) can cover it for a moment.
ClientImage WaitForClientPixels(HWND window, const std::vector<WantedPixel>& wanted,
                                DWORD timeout = kStartTimeout);
