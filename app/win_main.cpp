#include "app/main_window.h"

#include "startup/mod_package.h"

#include <commctrl.h>
#include <objbase.h>

#include <clocale>

namespace {

// The main window, start-up from the mod package and the message loop; the exit code.
int RunSetup(HINSTANCE instance, int showCommand)
{
    HWND mainWindow = CreateMainWindow(instance, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    if (mainWindow == nullptr)
        return 0;
    ShowWindow(mainWindow, showCommand);

    if (!LoadModPackage(mainWindow, GetDlgItem(mainWindow, ID_SUMMARY)))
        return 0;

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) != 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    std::setlocale(LC_ALL, "");
    InitCommonControls();
    // The shell's folder dialog, which Install and Restore original open, needs COM on this
    // thread, apartment-threaded. It is released on every way out, a refused start included.
    const bool comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    const int exitCode = RunSetup(instance, showCommand);
    if (comInitialised)
        CoUninitialize();
    return exitCode;
}
