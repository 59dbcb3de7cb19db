#pragma once

#include <windows.h>

#include <string>

// MOD.INI's values are text in the system's code page (the profile calls read them so), while
// paths and the boxes' texts are UTF-8. These carry a value across, with the flags and default
// characters that every code page takes, UTF-8 (65001) included: no best fit, no used-default
// flag, which that code page refuses.
std::string Utf8OfCodePage(UINT codePage, const std::string& text);
std::string CodePageOfWide(UINT codePage, const std::wstring& text);

// The same for the system's code page, the one of MOD.INI's values.
inline std::string Utf8OfAnsi(const std::string& text) { return Utf8OfCodePage(CP_ACP, text); }
