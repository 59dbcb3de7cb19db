#pragma once

#include <cstddef>
#include <string>

// The program holds paths as UTF-8 and hands them to Windows as UTF-16: these two are the only
// conversions between the two forms, so that no path depends on the system's code page. Both
// are portable, so that setup.exe and the mod author's tool share them. A sequence that is not
// UTF-8 (or UTF-16) becomes U+FFFD, as the system's own conversions do.

inline std::wstring WideOf(const std::string& utf8)
{
    std::wstring wide;
    wide.reserve(utf8.size());
    const std::size_t size = utf8.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        bool valid = length > 0 && i + length <= size;
        std::size_t taken = 1;
        for (; valid && taken < length; ++taken) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + taken]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (!valid) {
            // The byte that broke the sequence starts the next one.
            wide += static_cast<wchar_t>(0xFFFD);
            i += taken > 1 ? taken - 1 : 1;
            continue;
        }
        // Overlong forms, surrogates and code points past U+10FFFF are no characters.
        static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            wide += static_cast<wchar_t>(0xFFFD);
            i += length;
            continue;
        }
        if (code >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(code);
        }
        i += length;
    }
    return wide;
}

inline std::string Utf8Of(const std::wstring& wide)
{
    std::string utf8;
    utf8.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t code = static_cast<char32_t>(wide[i]) & 0xFFFF;
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < wide.size() &&
            (static_cast<char32_t>(wide[i + 1]) & 0xFC00) == 0xDC00) {
            code = 0x10000 + ((code - 0xD800) << 10) +
                   ((static_cast<char32_t>(wide[i + 1]) & 0xFFFF) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

// The UTF-16 form that the file calls take. A path longer than MAX_PATH less its NUL goes in the
// "\\?\" form, which lifts that limit: a drive's path as it is, a share's "\\server\share\..."
// as "\\?\UNC\server\share\...". The program's paths are whole and plain (no "." or ".." and
// no "/"), which that form needs.
inline std::wstring FileCallPathOf(const std::string& path)
{
    const std::wstring wide = WideOf(path);
    if (wide.size() < 260 || wide.compare(0, 4, L"\\\\?\\") == 0)
        return wide;
    if (wide.size() > 2 && wide[1] == L':' && wide[2] == L'\\')
        return L"\\\\?\\" + wide;
    if (wide.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + wide.substr(2);
    return wide;
}
