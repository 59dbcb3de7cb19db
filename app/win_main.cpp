#include "app/main_window.h"

#include "package/mod_package.h"

#include <commctrl.h>
#include <objbase.h>

#include <clocale>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    std::setlocale(LC_ALL, "");
    InitCommonControls();
    // The shell's folder dialog, which Install and Restore original open, needs COM on this
    // thread, apartment-threaded.
    const bool comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));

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
    if (comInitialised)
        CoUninitialize();
    return static_cast<int>(message.wParam);
}
