/*
 * Converts single-byte text to UTF-8 and writes UTF-8 text to standard output and error, with one
 * implementation for Windows and one for other hosts. On Windows, both directions pass through
 * UTF-16: input is widened from its code page and then encoded, and output is widened before the
 * destination decides its final form. Elsewhere the conversion is done by hand from a table, and
 * output bytes go out unchanged. Callers convert code page text before printing it, since the
 * print functions take their input as UTF-8.
 */
#include "tools/author/console.h"

#include <cstdint>
#include <cstdio>

#include "common/code_page_1252.h"
#include "common/wide_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32

std::wstring Widened(const std::string& text, UINT codePage)
{
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and empty text gives 0, which skips the second call.
    const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                            length);
    return wide;
}

std::string InSystemCodePage(const std::wstring& wide)
{
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &narrow[0],
                            length, nullptr, nullptr);
    return narrow;
}

// A console takes UTF-16 from WriteConsoleW, and shows every letter; a file or pipe takes the
// system code page's bytes, as the programs that read it expect.
void Print(DWORD handleId, std::FILE* stream, const std::string& text)
{
    HANDLE handle = GetStdHandle(handleId);
    DWORD mode = 0;
    const std::wstring wide = WideOf(text);
    // GetConsoleMode fails for a handle that is no console, which is how a redirected stream
    // reaches the narrow path below.
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    const std::string narrow = InSystemCodePage(wide);
    std::fwrite(narrow.data(), 1, narrow.size(), stream);
    std::fflush(stream);
}

#else

// Handles codes up to 0xFFFF, in three bytes at most. For 0xE9, the two-byte branch gives 0xC3
// (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void Print(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

#endif

} // namespace

#ifdef _WIN32

std::string FromCodePage1252(const std::string& text) { return Utf8Of(Widened(text, 1252)); }

std::string FromSystemCodePage(const std::string& text) { return Utf8Of(Widened(text, CP_ACP)); }

std::string PathNameOf(const std::string& value) { return FromSystemCodePage(value); }

void PrintOut(const std::string& text) { Print(STD_OUTPUT_HANDLE, stdout, text); }
void PrintError(const std::string& text) { Print(STD_ERROR_HANDLE, stderr, text); }

#else

std::string FromCodePage1252(const std::string& text)
{
    std::string utf8;
    for (const char c : text) {
        // Where char is signed, a direct conversion would turn 0xE9 into 0xFFFFFFE9.
        const std::uint32_t byte = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F need the table, at indexes 0 to 31; other bytes equal their Unicode
        // code.
        AppendUtf8(utf8, byte >= 0x80 && byte < 0xA0 ? kCodePage1252High[byte - 0x80] : byte);
    }
    return utf8;
}

std::string FromSystemCodePage(const std::string& text) { return FromCodePage1252(text); }

std::string PathNameOf(const std::string& value) { return value; }

void PrintOut(const std::string& text) { Print(stdout, text); }
void PrintError(const std::string& text) { Print(stderr, text); }

#endif
