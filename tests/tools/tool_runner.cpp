#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "catalogue/car_catalogue.h"
#include "tools/drovan_writer.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/support/scratch.h"
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

void PutLe32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

#ifdef _WIN32

std::string WithoutCarriageReturns(const std::string& text)
{
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    return lines;
}

// The build gives the tool's path as the build machine wrote it; under Wine /x/y is Z:\x\y.
std::string ToolPath()
{
    std::string path = CARSETUP_TOOL;
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string Quoted(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

HANDLE OutputFile(const std::string& path)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

#else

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

ToolRun RunTool(const std::vector<std::string>& arguments)
{
    static int runs = 0;
    const std::string folder = MakeScratchFolder("tool-output-" + std::to_string(++runs));
    std::string command = Quoted(ToolPath());
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    HANDLE out = OutputFile(folder + "out.txt");
    HANDLE err = OutputFile(folder + "err.txt");
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    ToolRun run;
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &process)) {
        DWORD exitCode = 0;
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
    CloseHandle(out);
    CloseHandle(err);
    run.out = WithoutCarriageReturns(Text(FileBytes(folder + "out.txt")));
    run.err = WithoutCarriageReturns(Text(FileBytes(folder + "err.txt")));
    return run;
}

std::string ToolScratch(const std::string& name) { return MakeScratchFolder(name); }

#else

ToolRun RunTool(const std::vector<std::string>& arguments)
{
    // Tests run side by side, each in a process of its own.
    const std::string folder = ToolScratch("tool-output-" + std::to_string(getpid()));
    std::string command = "timeout 30 " + Quoted(CARSETUP_TOOL);
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    command += " >" + Quoted(folder + "out.txt") + " 2>" + Quoted(folder + "err.txt");
    const int result = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(result) && WEXITSTATUS(result) != 124 ? WEXITSTATUS(result) : -1;
    run.out = Text(FileBytes(folder + "out.txt"));
    run.err = Text(FileBytes(folder + "err.txt"));
    return run;
}

std::string ToolScratch(const std::string& name)
{
    const std::string folder = ::testing::TempDir() + "carsetup-tool-tests/" + name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

#endif

void MakeFolders(const std::string& path) { std::filesystem::create_directories(path); }

void PutFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << "cannot create " << path;
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
}

void PutText(const std::string& path, const std::string& text)
{
    PutFile(path, Bytes(text.begin(), text.end()));
}

Bytes FileBytes(const std::string& path)
{
    Bytes bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    std::uint8_t chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

Bytes Pattern(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + seed * 13 + 1) % 251);
    return bytes;
}

Bytes Random(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    for (std::uint8_t& value : bytes) {
        seed = seed * 1664525u + 1013904223u;
        value = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

Bytes BitmapFile(int width, int height)
{
    const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    const std::size_t pixelBytes = rowSize * static_cast<std::size_t>(height);
    Bytes file(54 + pixelBytes, 0x60);
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file, 2, static_cast<std::uint32_t>(file.size()));
    PutLe32(file, 6, 0);
    PutLe32(file, 10, 54);
    PutLe32(file, 14, 40);
    PutLe32(file, 18, static_cast<std::uint32_t>(width));
    PutLe32(file, 22, static_cast<std::uint32_t>(height));
    file[26] = 1; // planes
    file[27] = 0;
    file[28] = 24; // bits per pixel
    file[29] = 0;
    PutLe32(file, 30, 0);
    PutLe32(file, 34, static_cast<std::uint32_t>(pixelBytes));
    for (std::size_t at = 38; at < 54; ++at)
        file[at] = 0;
    return file;
}

Bytes WithSwitch(Bytes record, std::int32_t extraSwitch)
{
    PutLe32(record, 76, static_cast<std::uint32_t>(extraSwitch));
    return record;
}

GameFixture MakeGame(const std::string& folder, const std::string& car)
{
    GameFixture game;
    game.folder = folder;
    game.globalMemoryFile = folder + "GLOBAL" + kSep + "GLOBALMEMORYFILE.BIN";
    game.carFolder = folder + "CARS" + kSep + car + kSep;
    const std::int32_t offset = FindCarOffset(car);
    game.recordPosition = 64 + 4 + static_cast<std::size_t>(offset < 0 ? 0 : offset);
    game.global = Pattern(game.recordPosition + 316 + 100, 9);
    PutLe32(game.global, 64, 0x44A58000u);
    MakeFolders(folder + "GLOBAL");
    MakeFolders(game.carFolder);
    PutFile(game.globalMemoryFile, game.global);
    PutFile(game.carFolder + "GEOMETRY.BIN", Pattern(1500, 21));
    PutFile(game.carFolder + "TEXTURES.BIN", Pattern(2500, 22));
    return game;
}

std::string MakePackage(const std::string& folder, const std::string& modIni, const Bytes& record)
{
    MakeFolders(folder);
    PutText(folder + "MOD.INI", modIni);
    PutText(folder + "README.TXT", "Shadow GT\r\n");
    PutFile(folder + "VIEW.BMP", BitmapFile(514, 285));
    PutFile(folder + "GEOMETRY.BIN", Pattern(1000, 1));
    PutFile(folder + "TEXTURES.BIN", Pattern(2000, 2));
    PutFile(folder + "shadow.drovan", MakeDrovanFile(record));
    return folder;
}

std::string ModIni(const std::string& car, const std::string& settings)
{
    return "[info]\r\ncar_folder=" + car + "\r\ntarget_car_name=Shadow GT\r\nauthor=Jo\r\nsettings=" +
           settings + "\r\n";
}
