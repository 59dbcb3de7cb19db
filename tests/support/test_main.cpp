// The main of every Windows test program: GoogleTest's own, but for the way out.
#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // As setup.exe's thread does before the folder dialog can open.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    // Under Wine a test program has crashed while its DLLs detached at exit, after every
    // test had run and been reported. The result is the tests', so the program ends here,
    // without that teardown.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
