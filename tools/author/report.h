#pragma once

#include <string>

// How the tool's commands end and report.

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

constexpr char kProgram[] = "carsetup-tool";

// A message of setup.exe as lines of a terminal: its line breaks go on indented lines.
std::string AsLines(const std::string& text);

// What a command found, each printed on standard error as it is found: "FILE: error: TEXT"
// or "FILE: warning: TEXT".
struct Findings {
    int errors = 0;
    int installErrors = 0; // of the errors, those that stop Install but not start-up
    int warnings = 0;
    std::string firstError; // its text, as setup.exe would show it
};
// An error of start-up; `hint`, printed on a line of its own after the text, is the tool's
// word to the author and not setup.exe's.
void ReportError(Findings& findings, const std::string& file, const std::string& text,
                 const std::string& hint = std::string());
// What makes Install refuse, although setup.exe starts; or what it would install that no mod
// means (a configuration cut short).
void ReportInstallError(Findings& findings, const std::string& file, const std::string& text);
// True when nothing found stops setup.exe from starting.
bool Starts(const Findings& findings);
void ReportWarning(Findings& findings, const std::string& file, const std::string& text);

// A failure that ends the command: the same line, then kFailed.
int Fail(const std::string& file, const std::string& text);

// A command line that the command cannot take: the reason and where help is, then
// kUsageError.
int UsageError(const std::string& command, const std::string& reason);
