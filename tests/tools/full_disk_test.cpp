// The tool's outputs on a full disk, the small file system that tools/wine-env.sh mounts:
// each write fails naming the file, an earlier file of the output's name keeps its bytes and
// nothing is left beside it.
#include "tests/tools/tool_runner.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "tests/support/scratch.h"

namespace {

// The names of the entries without their folder. A set, because the order in which a directory is
// listed is not specified and the comparisons must not depend on it.
std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(ToolOutputOnAFullDisk, KeepsTheEarlierFileAndLeavesNothing)
{
    // Without the variable disk is empty and the check below fails: the test reports that it
    // cannot run and does not pass unnoticed.
    const char* state = std::getenv("SETUP_SMALL_DISK");
    const std::string disk = state == nullptr ? "" : std::string(state) + "\\";
    ASSERT_EQ(disk.compare(0, 3, "C:\\"), 0)
            << "No small file system for the full-disk case: "
            << (state == nullptr ? "SETUP_SMALL_DISK is not set" : state)
            << ". Run the Windows tests through tools/wine-env.sh as root.";
    // The inputs lie on the ordinary disk and are finished before the small one is filled, so the
    // output is the one write that can fail.
    const std::string inputs = ToolScratch("full-disk-inputs");
    const GameFixture game = MakeGame(inputs + "Game" + kSep, "MURCIELAGO");
    PutFile(inputs + "car.record", ModRecord());
    ASSERT_EQ(RunTool({"pack", inputs + "car.record", inputs + "car.drovan"}).status, 0);

    const std::string folder = disk + "tool\\";
    // A run that was stopped halfway leaves its filler, which has to go before anything fits
    // again.
    RemoveTree(folder);
    MakeFolders(folder);
    const Bytes earlier = BytesOf("the earlier file\n");
    PutFile(folder + "out.record", earlier);
    PutFile(folder + "out.drovan", earlier);
    // The rest of the disk taken.
    ULARGE_INTEGER free;
    ASSERT_TRUE(GetDiskFreeSpaceExA(disk.c_str(), &free, nullptr, nullptr));
    // Comes after the earlier files, which need space themselves. The second measurement confirms
    // that no byte is left.
    PutFile(folder + "filler", Bytes(static_cast<std::size_t>(free.QuadPart), 0));
    ASSERT_TRUE(GetDiskFreeSpaceExA(disk.c_str(), &free, nullptr, nullptr));
    ASSERT_EQ(free.QuadPart, 0u);

    // The output is the last word of each command; the expected message is built from it.
    const std::vector<std::vector<std::string>> commands = {
            {"pack", inputs + "car.record", folder + "out.drovan"},
            {"unpack", inputs + "car.drovan", folder + "out.record"},
            {"extract", game.folder, "MURCIELAGO", folder + "out.record"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        const ToolRun run = RunTool(command);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, command.back() + ": error: cannot write the file\n");
        EXPECT_EQ(FileBytes(folder + "out.record"), earlier);
        EXPECT_EQ(FileBytes(folder + "out.drovan"), earlier);
        // A partly written or temporary file beside the output would show as a further name.
        EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"filler", "out.drovan", "out.record"}));
    }
    // Makes a folder, not one file, so the message is searched in part; the folder itself must be
    // gone as well.
    const ToolRun made = RunTool({"make-game", folder + "Game"});
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.err.find(": error: cannot "), std::string::npos) << made.err;
    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"filler", "out.drovan", "out.record"}));
    // Frees the small disk for whatever uses it next.
    RemoveTree(folder);
}

} // namespace
