/*
 * Builds the setup program's main window and turns its button clicks into installing, restoring,
 * opening the readme or showing the About box. Every message goes to the drawing code first, and
 * what that leaves is handled here or by the system's default. The picture and button font are
 * loaded before the entry point, while the controls are made when WM_CREATE arrives. Two flags
 * shared by the command and close handlers keep commands from overlapping, since messages are
 * still dispatched while one runs.
 */
#include "app/main_window.h"

#include "app/drawing.h"
#include "app/status_line.h"
#include "common/bitmap_file.h"
#include "common/wide_text.h"
#include "common/window_layout.h"
#include "installer/install.h"
#include "installer/restore.h"
#include "win32/executable_folder.h"
#include "win32/file_copy.h"
#include "win32/file_helpers.h"
#include "win32/message_box.h"

#include <shellapi.h>

namespace {

constexpr char kTitle[] = "Tarvex:Drovan Car Setup v3.0 by kelvrin";

constexpr char kAboutText[] = "Tarvex:Drovan Car Setup\r\n"
                              "author: kelvrin\r\n"
                              "email: kelvrin@example.com\r\n"
                              "www: http://www.example.com/";

// BS_OWNERDRAW makes Windows draw nothing itself: each button looks as HandleDrawingMessage paints
// it.
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
constexpr DWORD kSummaryStyle = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE;

struct ControlLayout {
    const char* className;
    const char* text;
    int id;
    ControlPlace place;
    DWORD style;
};

// In creation order, which is also the controls' order among the window's children.
constexpr ControlLayout kControls[] = {
        {"BUTTON", "Readme", ID_README, kReadmePlace, kButtonStyle},
        {"BUTTON", "About", ID_ABOUT, kAboutPlace, kButtonStyle},
        {"BUTTON", "Install", ID_INSTALL, kInstallPlace, kButtonStyle},
        {"BUTTON", "Restore original", ID_RESTORE, kRestorePlace, kButtonStyle},
        {"EDIT", "", ID_SUMMARY, kSummaryPlace, kSummaryStyle},
};

HFONT MakeButtonFont()
{
    // A positive height is the cell height, and width 0 lets the font mapper choose one in
    // proportion.
    return CreateFontA(15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
}

// A picture cut short is not handed to LoadImageA, which may fault reading past its end: the
// window then shows none, as without a picture.
HBITMAP LoadPreviewBitmap()
{
    std::uint8_t head[kBitmapHeadersRead];
    std::size_t got = 0;
    const std::int64_t length = RecordedFileLength(PreviewPath);
    // Only a file whose length and start could be read is judged here; otherwise LoadImageW
    // decides, and returns null for a missing file.
    if (length >= 0 && ReadFileStart(head, PreviewPath, sizeof head, got) == StartRead::Read &&
        !BitmapIsWhole(head, got, static_cast<std::uint64_t>(length)))
        return nullptr;
    // Sizes of 0 without LR_DEFAULTSIZE keep the picture's own width and height.
    return static_cast<HBITMAP>(LoadImageW(nullptr, FileCallPathOf(PreviewPath).c_str(),
                                           IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

LRESULT OnCreate(HWND window)
{
    for (const ControlLayout& control : kControls)
        CreateWindowExA(0, control.className, control.text, control.style, control.place.x,
                        control.place.y, control.place.width, control.place.height, window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), nullptr,
                        nullptr);
    // The status line later asks the summary box for this font with WM_GETFONT, so it has to be
    // set before the first command.
    SendMessageA(GetDlgItem(window, ID_SUMMARY), WM_SETFONT,
                 reinterpret_cast<WPARAM>(MakeButtonFont()), 1);
    copyProgress = ShowCopyProgress;
    return 0;
}

// One command at a time: the messages handled while one runs (during its copy, or in the loop
// of one of its boxes) start no other, and a close waits until it has ended.
bool commandRunning = false;
// Set by OnClose during a command and acted on by OnCommand after it.
bool closeAsked = false;

// Destroying the window at once would take it from under a running command, which still uses it
// for its status text.
LRESULT OnClose(HWND window)
{
    if (commandRunning)
        closeAsked = true;
    else
        DestroyWindow(window);
    return 0;
}

void OpenReadme(HWND window)
{
    const std::string folder = GetExecutableFolder();
    const std::string readme = GetModFolder() + "readme.txt";
    ShellExecuteW(window, L"open", WideOf(readme).c_str(), nullptr, WideOf(folder).c_str(),
                  SW_SHOWNORMAL);
}

void RunCommand(HWND window, int id)
{
    switch (id) {
    case ID_INSTALL:
        // ShowCarState follows whatever the outcome, so the line is worked out anew even after a
        // cancelled command.
        InstallMod();
        ShowCarState(window);
        break;
    case ID_RESTORE:
        RestoreOriginal();
        ShowCarState(window);
        break;
    case ID_README:
        OpenReadme(window);
        break;
    case ID_ABOUT:
        ShowMessage(window, kAboutText, "About");
        break;
    default:
        break;
    }
}

// For example, during an Install the copy dispatches a click on About: this runs again inside
// itself, finds commandRunning set and returns 0. A close then only sets closeAsked, and the outer
// call destroys the window once InstallMod and ShowCarState have returned.
LRESULT OnCommand(HWND window, int id)
{
    if (commandRunning)
        return 0;
    commandRunning = true;
    RunCommand(window, id);
    commandRunning = false;
    if (closeAsked)
        DestroyWindow(window);
    return 0;
}

} // namespace

// Made in this order before the entry point: the picture's path first, then the picture.
std::string PreviewPath = GetModFolder() + "view.bmp";
HBITMAP PreviewBitmap = LoadPreviewBitmap();
// The summary box does not share this handle; OnCreate makes it a font of its own.
HFONT ButtonFont = MakeButtonFont();

HWND CreateMainWindow(HINSTANCE instance, HBRUSH background)
{
    RECT desktop = {};
    GetWindowRect(GetDesktopWindow(), &desktop);

    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(1));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = kMainWindowClass;
    if (RegisterClassExA(&windowClass) == 0)
        return nullptr;

    // WM_CREATE is handled inside this call, so the controls exist when it returns. Without
    // WS_VISIBLE the window stays hidden until ShowWindow. If a desktop were 1920 wide and the
    // window 500, its left edge would be at (1920 - 500) / 2 = 710.
    return CreateWindowExA(0, kMainWindowClass, kTitle, WS_SYSMENU,
                           (desktop.right - kWindowWidth) / 2, (desktop.bottom - kWindowHeight) / 2,
                           kWindowWidth, kWindowHeight, nullptr, nullptr, instance, nullptr);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A nonzero result ends the message here, so the drawing code must return 0 for the messages
    // in the switch below.
    const LRESULT drawn = HandleDrawingMessage(window, message, lParam);
    if (drawn != 0)
        return drawn;
    switch (message) {
    case WM_CREATE:
        return OnCreate(window);
    case WM_CLOSE:
        return OnClose(window);
    case WM_COMMAND:
        return OnCommand(window, LOWORD(wParam));
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
