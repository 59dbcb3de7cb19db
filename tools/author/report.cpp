/*
 * Prints each finding with its file and kind, and counts it in the Findings that the caller passes
 * along. Install errors raise two counters and start-up errors one, so Starts can tell from their
 * equality that no start-up error has come up.
 */
#include "tools/author/report.h"

#include "tools/author/console.h"

namespace {

void PrintFinding(const std::string& file, const char* kind, const std::string& text)
{
    PrintError(file + ": " + kind + ": " + AsLines(text) + "\n");
}

} // namespace

std::string AsLines(const std::string& text)
{
    std::string lines;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Only the pair is replaced; a lone carriage return or line feed is copied as it is. The
        // extra step skips the second character of the pair.
        if (text.compare(at, 2, "\r\n") == 0) {
            lines += "\n    ";
            ++at;
        } else {
            lines += text[at];
        }
    }
    return lines;
}

void ReportError(Findings& findings, const std::string& file, const std::string& text,
                 const std::string& hint)
{
    // This must come before the count is raised, or Starts would already be false and firstError
    // would stay empty. Earlier install errors do not prevent it.
    if (Starts(findings))
        findings.firstError = text;
    ++findings.errors;
    PrintFinding(file, "error", hint.empty() ? text : text + "\r\n" + hint);
}

void ReportInstallError(Findings& findings, const std::string& file, const std::string& text)
{
    ++findings.errors;
    ++findings.installErrors;
    PrintFinding(file, "error", text);
}

bool Starts(const Findings& findings) { return findings.errors == findings.installErrors; }

void ReportWarning(Findings& findings, const std::string& file, const std::string& text)
{
    ++findings.warnings;
    PrintFinding(file, "warning", text);
}

int Fail(const std::string& file, const std::string& text)
{
    PrintFinding(file, "error", text);
    return kFailed;
}

int UsageError(const std::string& command, const std::string& reason)
{
    const std::string help = command.empty() ? "--help" : command + " --help";
    PrintError(std::string(kProgram) + ": " + reason + "\nTry '" + kProgram + " " + help + "'.\n");
    return kUsageError;
}
