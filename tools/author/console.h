#pragma once

#include <string>

// The tool's output. Text is kept in the system's narrow encoding: UTF-8 on hosts, the ANSI
// code page on Windows, where a console is written in UTF-16 so that it shows every letter.

// Text of code page 1252, such as the car table's display names ("\xE9" is é).
std::string FromCodePage1252(const std::string& text);
// Text in UTF-8, such as the letters that an author meant in a MOD.INI saved so.
std::string FromUtf8(const std::string& text);
// MOD.INI's values, which setup.exe reads and shows in the system code page: on hosts taken
// to be code page 1252, the code page of the languages whose letters the car names use.
std::string FromSystemCodePage(const std::string& text);

void PrintOut(const std::string& text);
void PrintError(const std::string& text);
