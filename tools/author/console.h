#pragma once

#include <string>

// The tool's output. Text is kept in UTF-8, as are the paths that it names. On Windows a console
// is written in UTF-16, so that it shows every letter, and a file or pipe in the system's code
// page.

// Text of code page 1252, such as the car table's display names ("\xE9" is é).
std::string FromCodePage1252(const std::string& text);
// MOD.INI's values, which setup.exe reads and shows in the system code page: on hosts taken
// to be code page 1252, the code page of the languages whose letters the car names use.
std::string FromSystemCodePage(const std::string& text);
// A MOD.INI value as a name in a path, as setup.exe takes it: on Windows the code page's text
// in UTF-8, the paths' form; on hosts the bytes as they are, which the file calls take.
std::string PathNameOf(const std::string& value);

void PrintOut(const std::string& text);
void PrintError(const std::string& text);
