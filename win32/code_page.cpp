/*
 * Carries text between a code page and UTF-8 or wide characters, going through UTF-16. Each
 * conversion calls the system twice, first to measure and then to fill a string of that length. A
 * failed measurement gives an empty string, which the caller cannot tell from empty text.
 */
#include "win32/code_page.h"

#include "common/wide_text.h"

std::string Utf8OfCodePage(UINT codePage, const std::string& text)
{
    // The system call refuses a length of 0.
    if (text.empty())
        return std::string();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (length <= 0)
        return std::string();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, &wide[0], length);
    return Utf8Of(wide);
}

std::string CodePageOfWide(UINT codePage, const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = static_cast<int>(text.size());
    const int length =
            WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, &narrow[0], length, nullptr, nullptr);
    return narrow;
}
