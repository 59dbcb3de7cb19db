// The portable reader of MOD.INI against a table of tricky files; on Windows also against the
// platform's own GetPrivateProfileStringA, which the table describes.
#include "package/profile_reader.h"

#include <gtest/gtest.h>

#include "tests/package/profile_cases.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/support/scratch.h"
#endif

namespace {

TEST(ProfileReader, ReadsTheTableAsWindowsDoes)
{
    for (const ProfileCase& c : ProfileCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetProfileValue(c.text, "info", c.key, c.defaultValue, 256), c.value);
    }
}

TEST(ProfileReader, FindsAnEntryOnlyWhenItsKeyHasAValue)
{
    std::string entry;
    EXPECT_TRUE(FindProfileEntry("[info]\r\nsettings=\r\n", "info", "settings", entry));
    EXPECT_EQ(entry, "");
    EXPECT_TRUE(FindProfileEntry("[info]\r\nauthor = \"Jo\" ; x\r\n", "info", "author", entry));
    EXPECT_EQ(entry, "\"Jo\" ; x");
    EXPECT_FALSE(FindProfileEntry("[info]\r\nsettings\r\n", "info", "settings", entry));
    EXPECT_FALSE(FindProfileEntry("[info]\r\nauthor=Jo\r\n", "info", "settings", entry));
}

#ifdef _WIN32
// Each case in a file of its own: the platform keeps files it has read, by name.
TEST(ProfileReader, AgreesWithGetPrivateProfileStringA)
{
    const std::string folder = MakeScratchFolder("profiles");
    int number = 0;
    for (const ProfileCase& c : ProfileCases()) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "case" + std::to_string(++number) + ".ini";
        WriteFileText(path, c.text);
        char value[256] = {};
        GetPrivateProfileStringA("info", c.key, c.defaultValue, value, sizeof value, path.c_str());
        EXPECT_EQ(std::string(value), c.value) << "the platform";
        EXPECT_EQ(GetProfileValue(c.text, "info", c.key, c.defaultValue, sizeof value), value)
                << "the portable reader";
    }
    RemoveTree(folder);
}
#endif

} // namespace
