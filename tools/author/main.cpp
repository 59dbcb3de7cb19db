// carsetup-tool: the mod author's console companion to setup.exe. It shares setup.exe's own
// code for the car table, the configuration file, the record in the game's global memory
// file, the rules of MOD.INI and the rules of Install, and changes nothing in a game folder.
#include <string>
#include <vector>

#include "tools/author/commands.h"
#include "tools/author/console.h"
#include "tools/author/report.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "common/wide_text.h"
#endif

namespace {

// Ties a command's name to its usage text and its function. main looks a row up by name, and the
// help printers read the same row.
struct Command {
    const char* name;
    // Printed right after the program's name, so it repeats the command's own name; a rename has
    // to change both strings.
    const char* synopsis;
    // Whole lines that bring their own line ends, the last one too, since PrintCommandHelp adds
    // nothing after them.
    const char* help;
    // Receives the arguments that follow the command's name; what it returns becomes the program's
    // exit status.
    int (*run)(const Arguments&);
};

// The order of the rows is the order in which the program's help lists them. main runs the first
// row whose name matches, so a second row of the same name would not be reached.
const Command kCommands[] = {
        {"cars", "cars",
         "Lists the game's cars: the identifier that MOD.INI's car_folder names, and the\n"
         "display name that setup.exe's summary shows.\n",
         RunCars},
        {"extract", "extract GAME_FOLDER CAR OUT.record [--switch N] [--original]",
         "Writes the car's current record from GAME_FOLDER/GLOBAL/GLOBALMEMORYFILE.BIN to\n"
         "OUT.record, an 84-byte file: all three blocks as the game holds them, the\n"
         "extraSwitch N in bytes 76..79 (default 0) and zeros in bytes 80..83. The record is\n"
         "found as Install finds it. With N = -1 Install writes the base block only.\n"
         "It prints where each block lies in the game's file, in decimal and in hex.\n"
         "While a mod's install is not yet restored (the car's .BAK files are there) the game\n"
         "holds the mod's record, and extract warns so; with --original it writes instead the\n"
         "car's own record, from the uninstall backup CARS/<car>/CARSETUP_UNINSTALL, as\n"
         "Restore original would put it back. OUT.record may not lie in the game folder.\n",
         RunExtract},
        {"pack", "pack RECORD OUT.drovan [--switch N]",
         "Packs an 84-byte record into the configuration file that a mod package carries, and\n"
         "reads it back as setup.exe does before it is handed out. With --switch N the packed\n"
         "record's extraSwitch (bytes 76..79) is N instead of the record's own; with N = -1\n"
         "Install writes the base block only.\n",
         RunPack},
        {"unpack", "unpack IN.drovan OUT.record",
         "Decodes a configuration file as setup.exe decodes it, with its messages when it\n"
         "cannot, and writes the 84-byte record that Install would use.\n",
         RunUnpack},
        {"show", "show FILE",
         "Shows a record (84 bytes) or a configuration file (a name ending in .drovan, decoded)\n"
         "field by field: baseBlock, extraBlockA, extraBlockB, extraSwitch and the last four\n"
         "bytes.\n",
         RunShow},
        {"diff", "diff A B",
         "Compares two records (or configuration files) field by field and prints the bytes\n"
         "that differ with both values. The exit status is 0 whether or not they differ.\n",
         RunDiff},
        {"check", "check MOD_FOLDER [GAME_FOLDER]",
         "Makes setup.exe's start-up checks of the package in their order and words, and\n"
         "reports every fault instead of the first, and a configuration that yields less than\n"
         "a record, which setup.exe would install with zeros; warns of what shows only later\n"
         "(an unknown car, an inline comment, a missing settings key, a preview picture that\n"
         "does not fit the window, a summary longer than its box), and shows the summary. With "
         "GAME_FOLDER it also makes Install's\n"
         "checks and lists what Install would change there, byte by byte, changing nothing.\n"
         "Exit status: 0 when setup.exe would start and Install would install the package\n"
         "(warnings, which change neither, keep 0); 1 when setup.exe would refuse to start or\n"
         "Install would refuse or install a configuration cut short, or a file could not be\n"
         "read; 2 for a command line that check does not take.\n",
         RunCheck},
        {"make-game", "make-game GAME_FOLDER [--seed N]",
         "Lays out a game folder to try a mod in without the game: GLOBAL/GLOBALMEMORYFILE.BIN\n"
         "with the marker and a record for each of the game's cars, and CARS/<car>/ with\n"
         "placeholder GEOMETRY.BIN and TEXTURES.BIN for each car. Its bytes come from the seed N\n"
         "(0 to 4294967295, default 1): the same seed gives the same game every time.\n"
         "GAME_FOLDER must be new or empty: make-game overwrites nothing.\n",
         RunMakeGame},
};

// Looks at each argument, wherever it stands, so "extract a --help" prints the help although its
// operands are incomplete. The bare word "help" does not count here: "show help" takes it as a
// file name.
bool WantsHelp(const Arguments& arguments)
{
    for (const std::string& argument : arguments)
        if (argument == "--help" || argument == "-h")
            return true;
    return false;
}

void PrintProgramHelp()
{
    std::string text = std::string("usage: ") + kProgram +
                       " COMMAND [ARGUMENTS]\n\n"
                       "The mod author's companion to setup.exe: the game's cars, car records and\n"
                       "configuration files, and a check of a mod package with a dry run of\n"
                       "Install. Messages go to standard error, naming the file.\n\ncommands:\n";
    // The list is built from the table, so a new row shows up here without another change.
    for (const Command& command : kCommands)
        text += "  " + std::string(command.synopsis) + "\n";
    text += std::string("\n'") + kProgram +
            " COMMAND --help' tells more of one command. Exit status: 0 done, 1 failed, 2 a\n"
            "command line that the command does not take.\n";
    PrintOut(text);
}

void PrintCommandHelp(const Command& command)
{
    PrintOut(std::string("usage: ") + kProgram + " " + command.synopsis + "\n\n" + command.help);
}

// The arguments after the program's name, in UTF-8. Windows hands a program its command line
// in UTF-16, and the narrow argv would hold only the code page's likeness of any other letter.
#ifdef _WIN32
Arguments CommandLineArguments(int, char**)
{
    // Stays 0 when the split fails, which the loop below relies on together with its null test.
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    Arguments arguments;
    // Word 0 is the program's name. When the split fails words is null and the list stays empty,
    // which main then reports as a missing command.
    for (int i = 1; words != nullptr && i < count; ++i)
        arguments.push_back(Utf8Of(words[i]));
    // The pointers and the strings they point to lie in one block, so a single call frees them,
    // and it must come after the loop has converted them. LocalFree takes null without harm.
    LocalFree(words);
    return arguments;
}
#else
// Here argv's bytes are taken over unchanged. argc counts the program's name, so an argc of 3
// gives two arguments.
Arguments CommandLineArguments(int argc, char** argv) { return Arguments(argv + 1, argv + argc); }
#endif

} // namespace

// Tries the program's own help first, then the command table, and ends in a usage error when
// neither knows the first word.
int main(int argc, char** argv)
{
    const Arguments all = CommandLineArguments(argc, argv);
    // Has to come before all[0] is read, which an empty list does not have.
    if (all.empty())
        return UsageError("", "no command given");
    const std::string& name = all[0];
    // A copy without the command's name, so that each command finds its first operand at index 0.
    const Arguments arguments(all.begin() + 1, all.end());
    // Tested before the table, so a command called "help" could not be reached. Words after it are
    // ignored.
    if (name == "--help" || name == "-h" || name == "help") {
        PrintProgramHelp();
        return kSucceeded;
    }
    for (const Command& command : kCommands) {
        // The whole name must match, in its case: "Cars" or "car" is an unknown command.
        if (name != command.name)
            continue;
        // Asked before the command runs, so a request for help reads and writes no files, whatever
        // else stands on the line.
        if (WantsHelp(arguments)) {
            PrintCommandHelp(command);
            return kSucceeded;
        }
        return command.run(arguments);
    }
    return UsageError("", "unknown command " + name);
}
