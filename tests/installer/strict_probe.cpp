// Run first by strict_wine.sh: the Wine it made refuses to replace a read-only file by a rename,
// as Windows does. Without that refusal the tests run there would prove nothing.
#include <windows.h>

#include <cstdio>
#include <initializer_list>

int main()
{
    const wchar_t* source = L"C:\\setup-strict-probe-source";
    const wchar_t* target = L"C:\\setup-strict-probe-target";
    for (const wchar_t* path : {source, target}) {
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::printf("cannot make the probe's files: error %lu\n", GetLastError());
            return 2;
        }
        CloseHandle(file);
    }
    SetFileAttributesW(target, FILE_ATTRIBUTE_READONLY);
    const BOOL moved = MoveFileExW(source, target, MOVEFILE_REPLACE_EXISTING);
    const DWORD error = moved ? ERROR_SUCCESS : GetLastError();
    SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(source);
    DeleteFileW(target);
    if (!moved && error == ERROR_ACCESS_DENIED)
        return 0;
    std::printf("a rename onto a read-only file was not refused as on Windows: %s, error %lu\n",
                moved ? "moved" : "refused", error);
    return 1;
}
