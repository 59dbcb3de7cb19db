#pragma once

#include <string>
#include <vector>

// Texts in UTF-8 beside their UTF-16 form, as the Unicode standard encodes them: the paths that
// setup.exe holds and the wide form that it hands to Windows. The Windows tier holds the
// system's UTF-8 conversions (code page 65001) to the same table.
struct WideTextCase {
    const char* what;
    std::string utf8;
    std::wstring utf16;
    bool valid; // false: the UTF-8 is broken, and its UTF-16 is what a conversion makes of it
};

inline std::vector<WideTextCase> WideTextCases()
{
    // clang-format off
    return {
        {"ASCII, as every fixed text", "C:\\Games\\Drovan\\", L"C:\\Games\\Drovan\\", true},
        {"nothing", "", L"", true},
        {"Latin-1 letters", "Caf\xC3\xA9 \xC3\x9F", L"Caf\x00E9 \x00DF", true},
        {"Cyrillic", "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0", L"\x0418\x0433\x0440\x0430", true},
        {"Greek", "\xCE\xA0\xCE\xB1\xCE\xB9\xCF\x87\xCE\xBD\xCE\xAF\xCE\xB4\xCE\xB9",
         L"\x03A0\x03B1\x03B9\x03C7\x03BD\x03AF\x03B4\x03B9", true},
        {"CJK, three bytes each", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", L"\x30B2\x30FC\x30E0", true},
        {"full-width letters, which best fit would turn into ASCII",
         "\xEF\xBC\xA7\xEF\xBD\x81", L"\xFF27\xFF41", true},
        {"a letter beyond the first plane: a surrogate pair", "\xF0\x9F\x8F\x8E", L"\xD83C\xDFCE",
         true},
        {"the last code point", "\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF", true},
        {"a byte that starts nothing", "a\xFF" "b", L"a\xFFFD" "b", false},
        {"a sequence cut short by the next letter", "\xD0" "a", L"\xFFFD" "a", false},
    };
    // clang-format on
}
