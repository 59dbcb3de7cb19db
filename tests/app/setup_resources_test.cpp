// The resources that the built setup.exe carries: icon, manifest and version.
#include "tests/app/setup_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

namespace {

// A resource of the executable as its bytes; empty when there is none.
std::string ResourceBytes(HMODULE module, LPCSTR type, WORD id)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (found == nullptr)
        return std::string();
    // The length is passed along because resource data is binary and may hold zero bytes. The
    // string is a copy, so it stays valid after the module is freed.
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(bytes, SizeofResource(module, found));
}

// Looks the name up in the string table of language 0409 and code page 04E4 (1252) only. The value
// points into `info`, so it is copied before returning; a missing name gives "(none)", which then
// shows in the failed comparison.
std::string VersionString(const std::vector<char>& info, const char* name)
{
    char* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
    if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
        return "(none)";
    return std::string(value);
}

// Maps setup.exe as data, so that its resources can be read without running its code, and releases
// it at the end of the scope. `path` has to stay declared before `module`: members are initialised
// in declaration order, and the load uses the path.
struct LoadedExecutable {
    LoadedExecutable()
        : path(BuiltSetupExecutable()),
          module(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE))
    {
    }
    ~LoadedExecutable() { FreeLibrary(module); }
    LoadedExecutable(const LoadedExecutable&) = delete;
    LoadedExecutable& operator=(const LoadedExecutable&) = delete;

    std::string path;
    HMODULE module;
};

TEST(SetupResources, IconGroupOneHoldsOne32By32ImageOf24Bits)
{
    LoadedExecutable setup;
    ASSERT_NE(setup.module, nullptr) << setup.path;

    const std::string group = ResourceBytes(setup.module, RT_GROUP_ICON, 1);
    // A group is a 6-byte header and 14 bytes for each image, so one image makes 20. The offsets
    // below rest on that: the entry starts at 6, and its image id is at 6 + 12 = 18.
    ASSERT_EQ(group.size(), 6u + 14u) << "one entry";
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(group[i]); };
    EXPECT_EQ(byte(4) | byte(5) << 8, 1);    // image count
    EXPECT_EQ(byte(6), 32);                  // width
    EXPECT_EQ(byte(7), 32);                  // height
    EXPECT_EQ(byte(12) | byte(13) << 8, 24); // bits per pixel
    const WORD imageId = static_cast<WORD>(byte(18) | byte(19) << 8);

    const std::string image = ResourceBytes(setup.module, RT_ICON, imageId);
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header = {};
    // Copied out because the string's buffer need not be aligned for the structure.
    std::memcpy(&header, image.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 32);
    EXPECT_EQ(header.biHeight, 64); // the colour image and its mask
    EXPECT_EQ(header.biBitCount, 24);
}

TEST(SetupResources, ManifestAsksForCommonControlsSixAsInvoker)
{
    LoadedExecutable setup;
    ASSERT_NE(setup.module, nullptr) << setup.path;

    const std::string manifest = ResourceBytes(setup.module, RT_MANIFEST, 1);
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "processorArchitecture=\"x86\" publicKeyToken=\"6595b64144ccf1df\"",
                             "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part << "\nin\n" << manifest;
}

TEST(SetupResources, VersionIsTwoWithTheProductNames)
{
    const std::string path = BuiltSetupExecutable();
    DWORD handle = 0;
    // The size is 0 when there is no version resource, which leaves the vector empty for the check
    // below.
    std::vector<char> info(GetFileVersionInfoSizeA(path.c_str(), &handle));
    ASSERT_FALSE(info.empty()) << "no version resource in " << path;
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major version and the low word the minor one: 0x00020000 is 2.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    for (const char* name : {"FileDescription", "InternalName", "ProductName"})
        EXPECT_EQ(VersionString(info, name), "Tarvex:Drovan Car Setup") << name;
    EXPECT_EQ(VersionString(info, "OriginalFilename"), "setup.exe");
}

} // namespace
