// The tool's outputs never harm what it reads: an output that is one of its inputs, under any
// name, or a file of the game folder it was given, by any path, is refused before anything is
// written; and so is a read-only output.
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "config/drovan_writer.h"

#ifdef _WIN32
#include "tests/support/scratch.h"
#endif

namespace {

using FolderFiles = std::map<std::string, Bytes>;

// Each case runs the tool once and expects exit status 1, an empty standard output, one exact
// error line and an unchanged scratch folder. The cases can share that folder because a refused
// command leaves nothing behind for the next one.
TEST(ToolOutput, AnOutputThatIsAnInputOrAGameFileIsRefusedBeforeAnythingIsWritten)
{
    const std::string folder = ToolScratch("outputs");
    const GameFixture game = MakeGame(folder + "Game" + kSep, "MURCIELAGO");
    const std::string record = folder + "car.record";
    const std::string drovan = folder + "car.drovan";
    PutFile(record, ModRecord());
    PutFile(drovan, MakeDrovanFile(ModRecord()));
    // The files are put in place first because a hard link needs an existing target. Such a link
    // is a second name for the same data, so its path gives no hint of that, yet a write through
    // it would change the record itself.
    std::filesystem::create_hard_link(record, folder + "record-link");
    std::filesystem::create_hard_link(drovan, folder + "drovan-link");
    std::filesystem::create_hard_link(game.carFolder + "TEXTURES.BIN", folder + "game-link");
    // The folder has to exist: POSIX systems look up "sub" before they follow "..", so the other
    // spelling would otherwise lead nowhere.
    MakeFolders(folder + "sub");
    // The same file under another spelling of its path.
    const std::string around = folder + "sub" + kSep + ".." + kSep;

    // {input} here and {file} below are filled in for each case inside the loop, just before the
    // comparison.
    const std::string input = "it is the same file as the input {input}; the tool never writes "
                              "over a file that it reads";
    const std::string gameFile = "it is the same file as {file} of the game folder; the tool "
                                 "changes nothing in a game folder";
    const std::string inGame = "it lies in the game folder " + game.folder +
                               "; the tool changes nothing in a game folder";
    // The output repeats the last argument exactly as spelt there, since the error line must begin
    // with the path as the caller gave it, for example with "sub" and ".." still in it.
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
    // Windows ignores case in file names by default, so this names the record itself. Where case
    // counts, it would be a new file and no reason to refuse.
    cases.push_back({"pack onto its record in capitals",
                     {"pack", record, folder + "CAR.RECORD"},
                     folder + "CAR.RECORD",
                     input});
#endif
    // Taken after the files and links are made and before the first run. It maps names to bytes,
    // so an added, removed or altered file makes the comparison fail.
    const FolderFiles before = FilesBelow(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // For pack and unpack the input is the argument after the command. For extract that
        // argument is the game folder, while the file named as input is the global memory file in
        // it.
        const std::string inputPath =
                c.arguments[0] == "extract" ? game.globalMemoryFile : c.arguments[1];
        // The whole error output is compared, so a second message would fail too. {file} can be
        // fixed to TEXTURES.BIN because "game-link" is a link to that file.
        EXPECT_EQ(run.err,
                  c.output + ": error: " +
                          Filled(c.message, {{"{input}", inputPath},
                                             {"{file}", game.carFolder + "TEXTURES.BIN"}}) +
                          "\n");
        EXPECT_TRUE(FilesBelow(folder) == before) << "a file changed or was added";
    }
}

// A link to a folder, as a player makes one to keep the game's big folders on another disk.
void LinkFolder(const std::string& target, const std::string& link)
{
#ifdef _WIN32
    // A fatal assertion returns from the function that holds it, so this helper must return void.
    ASSERT_TRUE(MakeSymbolicLink(target, link)) << link;
#else
    std::filesystem::create_directory_symlink(target, link);
#endif
}

// The files lie in "store", and "Game" holds just two links to its folders. Each game file thus
// has two paths, and the real one does not begin with the folder given to the tool, so comparing
// the paths as text would miss it.
TEST(ToolOutput, AGameFolderReachedThroughItsLinksOrTheirTargetsIsRefused)
{
    const std::string folder = ToolScratch("linked-game");
    const std::string stored = folder + "store" + kSep;
    const GameFixture game = MakeGame(stored, "MURCIELAGO");
    const std::string linked = folder + "Game" + kSep;
    MakeFolders(linked);
    LinkFolder(stored + "CARS", linked + "CARS");
    LinkFolder(stored + "GLOBAL", linked + "GLOBAL");
    const std::string car = std::string("CARS") + kSep + "MURCIELAGO" + kSep;
    // The message names the file by way of the folder given to the tool, even when the output was
    // its real path: an output under "store" is reported as the same file as the one under "Game".
    const std::string gameFile = "it is the same file as " + linked + car +
                                 "GEOMETRY.BIN of the game folder; the tool changes nothing in a "
                                 "game folder";
    const std::string inGame =
            "it lies in the game folder " + linked + "; the tool changes nothing in a game folder";
    struct Case {
        const char* what;
        std::string output;
        std::string message;
    };
    const Case cases[] = {
            {"a car's file through the link", linked + car + "GEOMETRY.BIN", gameFile},
            {"a car's file by its real path", stored + car + "GEOMETRY.BIN", gameFile},
            {"a new file in the car's folder through the link", linked + car + "car.record",
             inGame},
            {"a new file in the car's folder by its real path", stored + car + "car.record",
             inGame},
            {"a new file beside the global memory file through the link",
             linked + "GLOBAL" + kSep + "car.record", inGame},
            {"a new file beside the global memory file by its real path",
             stored + "GLOBAL" + kSep + "car.record", inGame},
    };
    // Watching "store" is enough: the outputs below all go through CARS or GLOBAL, so a file
    // written by either path would land there.
    const FolderFiles before = FilesBelow(stored);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = RunTool({"extract", linked, "MURCIELAGO", c.output});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.output + ": error: " + c.message + "\n");
        EXPECT_TRUE(FilesBelow(stored) == before) << "a file of the game changed or was added";
    }
    // Beside the game, the same command writes its record.
    EXPECT_EQ(RunTool({"extract", linked, "MURCIELAGO", folder + "car.record"}).status, 0);
    // The expected record comes from the fixture made in "store", while the tool read through the
    // links. The refusals above are therefore due to the output and not to the links.
    EXPECT_EQ(FileBytes(folder + "car.record"), GameRecord(game));
}

void MarkReadOnly(const std::string& path)
{
#ifdef _WIN32
    SetReadOnly(path, true);
#else
    // The remove option takes away this one bit and keeps the others, so mode 644 becomes 444. The
    // default option would replace the whole mode with owner-write alone.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
#endif
}

// The inputs are valid and the output lies outside the game folder, so the read-only mark is the
// one reason left to refuse. On POSIX systems a rename can replace a read-only file in a writable
// folder, so the mark alone need not protect it.
TEST(ToolOutput, AReadOnlyOutputIsRefusedAndKeepsItsBytes)
{
    const std::string folder = ToolScratch("read-only-output");
    const GameFixture game = MakeGame(folder + "Game" + kSep, "MURCIELAGO");
    const std::string record = folder + "car.record";
    const std::string drovan = folder + "car.drovan";
    PutFile(record, ModRecord());
    PutFile(drovan, MakeDrovanFile(ModRecord()));
    const std::string output = folder + "kept";
    // An extracted record is also 84 bytes long, so an overwrite by extract would not show in the
    // size; the bytes have to be compared.
    const Bytes kept = PatternBytes(84, 7);
    PutFile(output, kept);
    // Marked after the bytes are in, because an ordinary write to the file could fail from here
    // on.
    MarkReadOnly(output);
    const std::vector<std::vector<std::string>> commands = {
            {"pack", record, output},
            {"unpack", drovan, output},
            {"extract", game.folder, "MURCIELAGO", output},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        const ToolRun run = RunTool(command);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  output + ": error: it is read-only, and the tool does not replace a read-only "
                           "file\n");
        // Checked after each command, so the trace names the one that changed the file.
        EXPECT_EQ(FileBytes(output), kept);
    }
}

} // namespace
