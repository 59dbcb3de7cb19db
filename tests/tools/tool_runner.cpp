/*
 * Runs a command-line tool as a child process for the tests and builds the game and package
 * folders it works on. RunTool passes its arguments to RunToolBuild, which quotes them into one
 * command line, sends both output streams to files in a scratch folder, waits, and reads the files
 * back into a ToolRun. Windows and other hosts have separate versions of the quoting, the process
 * start and the basic file access; the fixture builders below are shared and rest on PutFile and
 * MakeFolders. Folder arguments that get names appended must already end with the separator.
 */
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "catalogue/car_catalogue.h"
#include "config/drovan_writer.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/support/scratch.h"
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

std::string TextOfFile(const std::string& path)
{
    const Bytes bytes = FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

#ifdef _WIN32

// Drops a carriage return only when a line feed follows directly. A lone one stays, so "a\r\r\n"
// becomes "a\r\n".
std::string WithoutCarriageReturns(const std::string& text)
{
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    return lines;
}

std::string Quoted(const std::string& argument)
{
    // An empty argument needs its quotes, or it would vanish from the command line and shift those
    // after it.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    // Backslashes before a quote, the closing one too, are doubled, as the command line's
    // rules take them.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        // The run of backslashes is already copied, so as many again double it and one more
        // escapes the quote: a\"b becomes a\\\"b inside the quotes.
        if (c == '"')
            quoted.append(backslashes + 1, '\\');
        backslashes = c == '\\' ? backslashes + 1 : 0;
        quoted += c;
    }
    // Without the doubling, a folder path ending in a backslash would escape the closing quote and
    // swallow the next argument.
    return quoted + std::string(backslashes, '\\') + "\"";
}

HANDLE OutputFile(const std::string& path)
{
    // TRUE makes the handle inheritable; without it the child could not write to the file.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(Utf16TextOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

#else

// Within single quotes the shell takes every character as it is, except the quote itself. That one
// closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& argument)
{
    std::string quoted = "'";
    for (char c : argument)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

#endif

} // namespace

#ifdef _WIN32

ToolRun RunToolBuild(const std::string& tool, const std::vector<std::string>& arguments)
{
    // The count gives each run in this process a folder name of its own.
    static int runs = 0;
    const std::string folder = MakeScratchFolder("tool-output-" + std::to_string(++runs));
    std::string command = Quoted(WindowsPathOf(tool));
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    HANDLE out = OutputFile(folder + "out.txt");
    HANDLE err = OutputFile(folder + "err.txt");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    ToolRun run;
    // The arguments are UTF-8, handed over as the UTF-16 that the tool takes.
    std::wstring wideCommand = Utf16TextOf(command);
    // CreateProcessW may write into the command line, so it gets a mutable buffer. The TRUE passes
    // on the inheritable output handles.
    if (CreateProcessW(nullptr, &wideCommand[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &process)) {
        DWORD exitCode = 0;
        // When the wait runs out, the process is ended and run.status keeps its initial -1.
        if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(process.hProcess, &exitCode))
            run.status = static_cast<int>(exitCode);
        else
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        ADD_FAILURE() << "cannot start " << command;
    }
    // Closed before the files are read, so that the write access held here cannot clash with the
    // reader's sharing mode.
    CloseHandle(out);
    CloseHandle(err);
    run.out = WithoutCarriageReturns(TextOfFile(folder + "out.txt"));
    run.err = WithoutCarriageReturns(TextOfFile(folder + "err.txt"));
    return run;
}

std::string ToolScratch(const std::string& name) { return MakeScratchFolder(name); }

#else

ToolRun RunToolBuild(const std::string& tool, const std::vector<std::string>& arguments)
{
    // Tests run side by side, each in a process of its own.
    const std::string folder = ToolScratch("tool-output-" + std::to_string(getpid()));
    std::string command = "timeout 30 " + Quoted(tool);
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    command += " >" + Quoted(folder + "out.txt") + " 2>" + Quoted(folder + "err.txt");
    const int result = std::system(command.c_str());
    ToolRun run;
    // timeout exits with 124 when the time is up, which becomes -1, as does a shell that did not
    // exit normally. A tool that itself exits with 124 reads the same.
    run.status = WIFEXITED(result) && WEXITSTATUS(result) != 124 ? WEXITSTATUS(result) : -1;
    run.out = TextOfFile(folder + "out.txt");
    run.err = TextOfFile(folder + "err.txt");
    return run;
}

std::string ToolScratch(const std::string& name)
{
    // The temporary folder is the machine's: another checkout's tests may run the same test
    // at the same moment, so each process has a folder of its own.
    const std::string folder = ::testing::TempDir() + "carsetup-tool-tests/" +
                               std::to_string(getpid()) + "/" + name + "/";
    // A second call with the same name in one process starts empty again, so whatever the first
    // call's folder held is lost.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

#endif

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Several blanks count as one and quotes mean nothing, so an argument containing a blank cannot be
// written this way.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// Paths are UTF-8, as the tool takes them.
void MakeFolders(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::u8path(path));
}

#ifdef _WIN32

void PutFile(const std::string& path, const Bytes& bytes) { WriteFileBytes(path, bytes); }

Bytes FileBytes(const std::string& path) { return ReadFileBytes(path); }

#else

void PutFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this function; the calling test runs on with the failure
    // recorded.
    ASSERT_NE(file, nullptr) << "cannot create " << path;
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
}

Bytes FileBytes(const std::string& path)
{
    Bytes bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    std::uint8_t chunk[4096];
    std::size_t got;
    // Only the bytes got are appended: a file of 5000 bytes comes as 4096, then 904, then 0, which
    // ends the loop.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

#endif

void PutText(const std::string& path, const std::string& text) { PutFile(path, BytesOf(text)); }

bool Exists(const std::string& path)
{
    return std::filesystem::exists(std::filesystem::u8path(path));
}

// Folders themselves are not listed, so an empty one leaves no trace. The iterator throws if the
// top folder does not exist.
std::map<std::string, Bytes> FilesBelow(const std::string& folder)
{
    std::map<std::string, Bytes> files;
    const std::filesystem::path top = std::filesystem::u8path(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), top).generic_u8string()] =
                    FileBytes(entry.path().u8string());
    return files;
}

GameFixture MakeGame(const std::string& folder, const std::string& car)
{
    GameFixture game;
    game.folder = folder;
    game.globalMemoryFile = folder + "GLOBAL" + kSep + "GLOBALMEMORYFILE.BIN";
    game.carFolder = folder + "CARS" + kSep + car + kSep;
    // A car the catalogue does not know gets room for a record all the same.
    const std::int32_t offset = FindCarOffset(car);
    // An unknown car's negative offset counts as 0, which puts its record at 68.
    game.recordPosition = 64 + 4 + static_cast<std::size_t>(offset < 0 ? 0 : offset);
    // The size follows the record's position: at 68 the file gets 68 + 316 + 100 = 484 bytes.
    game.global = GlobalMemoryBytes(game.recordPosition + 316 + 100, 64);
    MakeFolders(folder + "GLOBAL");
    MakeFolders(game.carFolder);
    PutFile(game.globalMemoryFile, game.global);
    PutFile(game.carFolder + "GEOMETRY.BIN", OriginalGeometry());
    PutFile(game.carFolder + "TEXTURES.BIN", OriginalTextures());
    return game;
}

// Taken from the bytes kept in the fixture, not from the disk, so it still gives the starting
// record after a tool run has changed the file.
Bytes GameRecord(const GameFixture& game)
{
    return UninstallBackupBytes(game.global, game.recordPosition, true, 0);
}

// Returns the folder it was given, so a call can stand directly as an argument of the tool.
std::string MakePackage(const std::string& folder, const std::string& modIni, const Bytes& record)
{
    MakeFolders(folder);
    PutText(folder + "MOD.INI", modIni);
    PutText(folder + "README.TXT", "Shadow GT\r\n");
    PutFile(folder + "VIEW.BMP", SolidBitmap(514, 285, 0x60, 0x60, 0x60));
    PutFile(folder + "GEOMETRY.BIN", PatternBytes(1000, 1));
    PutFile(folder + "TEXTURES.BIN", PatternBytes(2000, 2));
    PutFile(folder + "shadow.drovan", MakeDrovanFile(record));
    return folder;
}

// MakePackage writes shadow.drovan whatever settings names here, so another value points to a file
// that the package does not hold.
std::string ModIni(const std::string& car, const std::string& settings)
{
    return "[info]\r\ncar_folder=" + car +
           "\r\ntarget_car_name=Shadow GT\r\nauthor=Jo\r\nsettings=" + settings + "\r\n";
}

// 76 + 8 = 84 bytes in all.
Bytes ModRecord() { return Join({RandomBytes(76, 5), Bytes(8, 0)}); }

// A run out of time shows only in the status -1, beside whatever output was written until then, so
// check the status before the texts.
ToolRun RunTool(const std::vector<std::string>& arguments)
{
    return RunToolBuild(CARSETUP_TOOL, arguments);
}
