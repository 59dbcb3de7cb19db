// Runs before every Windows test and fails unless a file marked read-only refuses writing, as
// it does on Windows. Under Wine as root it does not (root writes whatever the file's
// permissions say), and the tests of read-only files would pass without proving anything.
#include <windows.h>

#include <cstdio>

namespace {

constexpr char kHowToRun[] =
        "A file marked read-only still opens for writing: the Windows tests are running as\n"
        "root, where their checks of read-only files prove nothing. Run the Windows tests\n"
        "through tools/wine-env.sh as an ordinary user:\n"
        "  tools/wine-env.sh build/windows ctest --test-dir build/windows\n"
        "or run both tiers with tools/test.sh.\n";

// The error of opening the file for writing; ERROR_SUCCESS when it opens.
DWORD OpenForWritingError(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(file);
    return ERROR_SUCCESS;
}

} // namespace

int main()
{
    char folder[MAX_PATH] = {};
    char path[MAX_PATH] = {};
    if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "ro", 0, path) == 0) {
        std::fprintf(stderr, "cannot create a scratch file in the temporary folder %s\n", folder);
        return 1;
    }
    if (!SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY)) {
        std::fprintf(stderr, "cannot mark %s read-only (error %lu)\n", path, GetLastError());
        DeleteFileA(path);
        return 1;
    }
    const DWORD error = OpenForWritingError(path);
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);

    if (error == ERROR_SUCCESS) {
        std::fputs(kHowToRun, stderr);
        return 1;
    }
    if (error != ERROR_ACCESS_DENIED) {
        std::fprintf(stderr,
                     "opening the read-only %s for writing failed with error %lu, not "
                     "with access denied\n",
                     path, error);
        return 1;
    }
    std::puts("a read-only file refuses writing with access denied, as on Windows");
    return 0;
}
