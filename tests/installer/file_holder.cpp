// Another program's hold on a file, as a scanner, the search indexer or a sync client makes one:
//   file_holder.exe PATH MILLISECONDS EVENT
// opens PATH without sharing, sets the named event once it holds it, and lets it go after
// MILLISECONDS (0: never; the test ends it).
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    HANDLE held = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 3;
    HANDLE holding = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    if (holding == nullptr || !SetEvent(holding))
        return 4;
    const DWORD milliseconds = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    Sleep(milliseconds == 0 ? INFINITE : milliseconds);
    CloseHandle(held);
    return 0;
}
