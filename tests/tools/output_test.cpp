// The tool's outputs never harm what it reads: an output that is one of its inputs, under any
// name, or a file of the game folder it was given, is refused before anything is written.
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "config/drovan_writer.h"

namespace {

using FolderFiles = std::map<std::string, Bytes>;

TEST(ToolOutput, AnOutputThatIsAnInputOrAGameFileIsRefusedBeforeAnythingIsWritten)
{
    const std::string folder = ToolScratch("outputs");
    const GameFixture game = MakeGame(folder + "Game" + kSep, "MURCIELAGO");
    const std::string record = folder + "car.record";
    const std::string drovan = folder + "car.drovan";
    PutFile(record, ModRecord());
    PutFile(drovan, MakeDrovanFile(ModRecord()));
    // A hard link is a second name of the same file, and neither path reveals it, so these cases
    // pass only if the tool compares the files themselves. The links need their targets to exist,
    // so they come after the files. The last one lies outside the game folder and still leads to a
    // file in it.
    std::filesystem::create_hard_link(record, folder + "record-link");
    std::filesystem::create_hard_link(drovan, folder + "drovan-link");
    std::filesystem::create_hard_link(game.carFolder + "TEXTURES.BIN", folder + "game-link");
    // The folder has to exist, or a path through "sub" and ".." leads nowhere on systems that look
    // up each part.
    MakeFolders(folder + "sub");
    // The same file under another spelling of its path.
    const std::string around = folder + "sub" + kSep + ".." + kSep;

    // The words in braces are filled in for each case in the loop below, where the paths are
    // known.
    const std::string input = "it is the same file as the input {input}; the tool never writes "
                              "over a file that it reads";
    const std::string gameFile = "it is the same file as {file} of the game folder; the tool "
                                 "changes nothing in a game folder";
    const std::string inGame = "it lies in the game folder " + game.folder +
                               "; the tool changes nothing in a game folder";
    // `output` repeats the output path just as the arguments spell it, because the error message
    // starts with that spelling and not with a resolved path.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string output;
        std::string message;
    };
    std::vector<Case> cases = {
            {"pack onto its record", {"pack", record, record}, record, input},
            {"pack onto its record spelt otherwise",
             {"pack", record, around + "car.record"},
             around + "car.record",
             input},
            {"pack onto a hard link of its record",
             {"pack", record, folder + "record-link"},
             folder + "record-link",
             input},
            {"unpack onto its file", {"unpack", drovan, drovan}, drovan, input},
            {"unpack onto a hard link of its file",
             {"unpack", drovan, folder + "drovan-link"},
             folder + "drovan-link",
             input},
            {"extract onto the global memory file",
             {"extract", game.folder, "MURCIELAGO", game.globalMemoryFile},
             game.globalMemoryFile,
             "it is the same file as the input {input}; the tool never writes over a file that "
             "it reads"},
            {"extract onto a hard link of a car's file",
             {"extract", game.folder, "MURCIELAGO", folder + "game-link"},
             folder + "game-link",
             gameFile},
            {"extract to a new file in the game folder",
             {"extract", game.folder, "MURCIELAGO", game.carFolder + "car.record"},
             game.carFolder + "car.record",
             inGame},
    };
#ifdef _WIN32
    // Windows finds a file whatever the case of its name, so this is the record again. Elsewhere
    // it would name a new file and the run would be no refusal.
    cases.push_back({"pack onto its record in capitals",
                     {"pack", record, folder + "CAR.RECORD"},
                     folder + "CAR.RECORD",
                     input});
#endif
    // Taken once, after all links and folders are made. The cases share the folder, so a write by
    // one of them would also show in those that follow.
    const FolderFiles before = FilesBelow(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // For pack and unpack the input is the first path given. extract is given a folder
        // instead, and the input its message names is the global memory file in it.
        const std::string inputPath =
                c.arguments[0] == "extract" ? game.globalMemoryFile : c.arguments[1];
        // {file} can be the same for all cases, since just the hard link to TEXTURES.BIN uses it.
        EXPECT_EQ(run.err,
                  c.output + ": error: " +
                          Filled(c.message, {{"{input}", inputPath},
                                             {"{file}", game.carFolder + "TEXTURES.BIN"}}) +
                          "\n");
        EXPECT_TRUE(FilesBelow(folder) == before) << "a file changed or was added";
    }
}

} // namespace
