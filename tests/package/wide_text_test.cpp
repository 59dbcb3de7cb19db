/*
 * Checks the conversions between UTF-8 and UTF-16 against a shared table, then the length at which
 * FileCallPathOf turns a path into the long form that Windows needs.
 */
#include "common/wide_text.h"

#include <gtest/gtest.h>

#include "tests/package/wide_text_cases.h"

namespace {

TEST(WideText, ConvertsUtf8AndUtf16AsTheStandardEncodesThem)
{
    for (const WideTextCase& c : WideTextCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WideOf(c.utf8), c.utf16);
        // Broken UTF-8 turns into U+FFFD, from which the original bytes cannot be recovered, so
        // only valid texts are converted back.
        if (c.valid) {
            EXPECT_EQ(Utf8Of(c.utf16), c.utf8);
        }
    }
    // A lone surrogate is no character either.
    EXPECT_EQ(Utf8Of(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"a"), "\xEF\xBF\xBD"
                                                                            "a");
}

TEST(WideText, OnlyAPathBeyondMaxPathTakesTheLongForm)
{
    // 254 characters with the drive and both backslashes, so 5 more give 259 and 6 more give 260.
    // MAX_PATH is 260 with the closing null, which makes 259 the longest ordinary path.
    const std::string folder = "C:\\" + std::string(250, 'g') + "\\";
    std::string cyrillic = "C:\\";
    for (int i = 0; i < 200; ++i)
        cyrillic += "\xD0\x98";
    struct Case {
        const char* what;
        std::string path;
        std::wstring expected;
    };
    // The share's prefix has 15 characters, and 245 more make 260. Its two leading backslashes
    // give way to \\?\UNC\, while a drive path is kept whole behind \\?\.
    const Case cases[] = {
            {"a short path", "C:\\Games\\x", L"C:\\Games\\x"},
            {"259 characters", folder + std::string(5, 'f'), WideOf(folder + std::string(5, 'f'))},
            {"260 characters on a drive", folder + std::string(6, 'f'),
             L"\\\\?\\" + WideOf(folder + std::string(6, 'f'))},
            {"260 characters on a share", "\\\\server\\share\\" + std::string(245, 's'),
             L"\\\\?\\UNC\\server\\share\\" + std::wstring(245, L's')},
            {"already in the long form", "\\\\?\\" + folder + std::string(6, 'f'),
             L"\\\\?\\" + WideOf(folder + std::string(6, 'f'))},
            // Counted in UTF-16 characters, not in bytes: 200 Cyrillic letters are 400 bytes.
            {"a short path of many bytes", cyrillic,
             L"C:\\" + std::wstring(200, static_cast<wchar_t>(0x0418))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileCallPathOf(c.path), c.expected);
    }
}

} // namespace
