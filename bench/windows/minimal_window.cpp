// The least a window program does before it shows a text: a class, a window with one edit
// control, its text, the message loop. Start-up of setup.exe is measured against it. Built
// with MINIMAL_WINDOW_AS_SETUP, it first initialises what setup.exe does before its window.
#include "bench/windows/bench_programs.h"

#include <windows.h>

#ifdef MINIMAL_WINDOW_AS_SETUP
#include <commctrl.h>
#include <objbase.h>
#endif

namespace {

LRESULT CALLBACK MinimalWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
#ifdef MINIMAL_WINDOW_AS_SETUP
    InitCommonControls();
    const bool comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
#endif
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MinimalWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kMinimalWindowClass;
    if (RegisterClassExA(&windowClass) == 0)
        return 1;
    HWND window = CreateWindowExA(0, kMinimalWindowClass, "Bench", WS_SYSMENU, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 520, 310, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE,
                                0, 250, 520, 70, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMinimalEditId)),
                                instance, nullptr);
    ShowWindow(window, showCommand);
    SetWindowTextA(edit, kMinimalWindowText);

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) != 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
#ifdef MINIMAL_WINDOW_AS_SETUP
    if (comInitialised)
        CoUninitialize();
#endif
    return static_cast<int>(message.wParam);
}
