// The conversions between code pages as Windows documents them. For code page 65001 (UTF-8, the
// system's code page under "Use Unicode UTF-8 for worldwide language support"),
// WideCharToMultiByte takes only the flags 0 or WC_ERR_INVALID_CHARS and no default character
// or used-default flag, and fails otherwise; Wine takes anything, so a call that breaks the rule
// passes here and fails there. Every conversion of the program keeps to the rule for every code
// page, and gives the documented characters.
#include "win32/code_page.h"

#include <gtest/gtest.h>

#include "common/wide_text.h"
#include "tests/package/wide_text_cases.h"

namespace {

std::wstring SystemWideOfUtf8(const std::string& text)
{
    const int size = static_cast<int>(text.size());
    std::wstring wide(text.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0],
                                           static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return wide;
}

std::string SystemUtf8OfWide(const std::wstring& text)
{
    const int size = static_cast<int>(text.size());
    std::string narrow(text.size() * 4 + 1, '\0');
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &narrow[0],
                                           static_cast<int>(narrow.size()), nullptr, nullptr);
    narrow.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return narrow;
}

TEST(CodePage, TheProgramsUtf8IsTheSystems)
{
    for (const WideTextCase& c : WideTextCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SystemWideOfUtf8(c.utf8), c.utf16);
        EXPECT_EQ(WideOf(c.utf8), SystemWideOfUtf8(c.utf8));
        if (!c.valid)
            continue;
        EXPECT_EQ(SystemUtf8OfWide(c.utf16), c.utf8);
        EXPECT_EQ(Utf8OfCodePage(CP_UTF8, c.utf8), c.utf8);
        EXPECT_EQ(CodePageOfWide(CP_UTF8, c.utf16), c.utf8);
    }
}

TEST(CodePage, ValuesOfTheCodePageBecomeTheirLettersInEveryCodePage)
{
    struct Case {
        const char* what;
        UINT codePage;
        std::string text; // in the code page
        std::string utf8; // the same letters
        bool exact;       // the letters' way back gives the same bytes
    };
    // clang-format off
    const Case cases[] = {
        {"ASCII in the Western code page", 1252, "MURCIELAGO", "MURCIELAGO", true},
        {"an accented letter in the Western code page", 1252, "Caf\xE9", "Caf\xC3\xA9", true},
        {"the Euro sign of the Western code page", 1252, "\x80", "\xE2\x82\xAC", true},
        {"Cyrillic in the Cyrillic code page", 1251, "\xC8\xE3\xF0\xE0",
         "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0", true},
        {"Greek in the Greek code page", 1253, "\xD0\xE1", "\xCE\xA0\xCE\xB1", true},
        {"Japanese in its double-byte code page", 932, "\x83\x51\x81\x5B\x83\x80",
         "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", true},
        {"UTF-8 as the system's code page", CP_UTF8, "\xD0\x98\xE3\x82\xB2",
         "\xD0\x98\xE3\x82\xB2", true},
        {"broken UTF-8 as the system's code page", CP_UTF8, "a\xFF", "a\xEF\xBF\xBD", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8OfCodePage(c.codePage, c.text), c.utf8);
        if (c.exact) {
            EXPECT_EQ(CodePageOfWide(c.codePage, WideOf(c.utf8)), c.text);
        }
    }
}

} // namespace
