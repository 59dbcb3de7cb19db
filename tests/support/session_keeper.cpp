// Keeps the Wine session's own processes (the desktop, the services) for the length of a test
// run. Wine starts them for the first program that needs them, and they keep that program's
// standard handles open: started for a test, they would hold the test's output pipe after it
// ended, and CTest would wait for that pipe until the test's timeout. Started first, by
// tools/wine-env.sh, they get this program's, which hold nothing.
#include <windows.h>

// The command line names the file to make once the desktop is there.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    // A window, never shown: the desktop is made for it and stays while it is there.
    CreateWindowExA(0, "STATIC", "session keeper", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance,
                    nullptr);
    CloseHandle(CreateFileA(commandLine, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
