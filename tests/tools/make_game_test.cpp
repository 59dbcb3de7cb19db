// make-game: a test game that setup.exe's Install takes for every car, the same for a seed.
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "catalogue/car_catalogue.h"

namespace {

using FolderFiles = std::map<std::string, Bytes>;

// The tool gets the folder without a closing separator; the returned path has one, so that a
// caller can append names to it. The expectations here don't stop the test, so a failed run also
// shows in whatever the caller looks at next.
std::string MadeGame(const std::string& folder, const std::string& seed)
{
    const ToolRun run = RunTool({"make-game", folder, "--seed", seed});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return folder + kSep;
}

// The offset of the first marker at a multiple of 4, or -1.
long long FirstMarker(const Bytes& file)
{
    // The bound is a sum because sizes are unsigned: with file.size() - 4, a file of 3 bytes would
    // wrap to a huge limit and be read past its end.
    for (std::size_t at = 0; at + 4 <= file.size(); at += 4)
        if (LittleEndianAt(file, at) == 0x44A58000u)
            return static_cast<long long>(at);
    return -1;
}

TEST(MakeGame, HoldsTheRecordAndTheFilesOfEveryCar)
{
    const std::string game = MadeGame(ToolScratch("make-game") + "game", "5");
    const FolderFiles files = FilesBelow(game);
    const Bytes& global = files.at("GLOBAL/GLOBALMEMORYFILE.BIN");
    // A marker of -1 has to end the test here, since the sum below would turn it into a size that
    // looks plausible.
    const long long marker = FirstMarker(global);
    ASSERT_GE(marker, 0);
    // A set keeps equal contents once, so its size falls short as soon as two files match, be they
    // of two cars or the geometry and textures of one.
    std::set<Bytes> assets;
    const CarEntry* last = &CarCatalogueRows()[0];
    for (const CarEntry& car : CarCatalogueRows()) {
        SCOPED_TRACE(car.identifier);
        // The record starts behind the 4 bytes of the marker, at the car's offset, and takes 316
        // bytes. With the marker at 64 and an offset of 0, the file needs at least 64 + 4 + 0 +
        // 316 = 384 bytes.
        EXPECT_GE(global.size(), static_cast<std::size_t>(marker + 4 + car.recordOffset + 316));
        for (const char* name : {"GEOMETRY.BIN", "TEXTURES.BIN"}) {
            const auto file = files.find("CARS/" + std::string(car.identifier) + "/" + name);
            ASSERT_NE(file, files.end());
            EXPECT_FALSE(file->second.empty());
            assets.insert(file->second);
        }
        if (car.recordOffset > last->recordOffset)
            last = &car;
    }
    EXPECT_EQ(assets.size(), 2 * CarCatalogueRows().size()) << "each car's files differ";
    // The one file more is GLOBALMEMORYFILE.BIN: for 10 cars there would be 20 car files and 21 in
    // all.
    EXPECT_EQ(files.size(), assets.size() + 1) << "nothing else";

    // Install takes the game for the car whose record lies farthest in.
    const std::string mod =
            MakePackage(ToolScratch("make-game-mod"), ModIni(last->identifier), ModRecord());
    const ToolRun check = RunTool({"check", mod, game});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.err, "");
    EXPECT_NE(check.out.find("Install would, changing nothing now:"), std::string::npos)
            << check.out;
}

TEST(MakeGame, GivesTheSameBytesForTheSameSeedAndOthersForAnother)
{
    const std::string folder = ToolScratch("make-game-seeds");
    // The seeds are the largest and the smallest value of an unsigned 32-bit number.
    const FolderFiles first = FilesBelow(MadeGame(folder + "first", "4294967295"));
    const FolderFiles again = FilesBelow(MadeGame(folder + "again", "4294967295"));
    const FolderFiles other = FilesBelow(MadeGame(folder + "other", "0"));
    EXPECT_TRUE(first == again);
    // Equal counts, with each name of the first game found in the other, mean that both hold the
    // same names. The count check also keeps at() from throwing.
    ASSERT_EQ(other.size(), first.size());
    for (const auto& file : first) {
        SCOPED_TRACE(file.first);
        ASSERT_EQ(other.count(file.first), 1u);
        EXPECT_NE(other.at(file.first), file.second);
    }
}

TEST(MakeGame, OverwritesNothing)
{
    const std::string folder = ToolScratch("make-game-refusals");
    MakeFolders(folder + "full" + kSep + "CARS");
    // GLOBAL is a plain file here, where a game has a folder of that name, and CARS is an empty
    // folder.
    PutText(folder + "full" + kSep + "GLOBAL", "the user's own");
    PutText(folder + "file", "the user's own");
    struct Case {
        const char* what;
        std::string path;
        const char* message;
    };
    const Case cases[] = {
            {"a folder that holds files", folder + "full",
             "it already holds files; make-game lays out a game only in a new or empty folder, "
             "and overwrites nothing"},
            {"a file", folder + "file",
             "it is a file; make-game lays out a game in a new or empty folder"},
            {"a folder whose parent is missing", folder + "none" + kSep + "game",
             "cannot make the folder"},
    };
    const FolderFiles before = FilesBelow(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = RunTool({"make-game", c.path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.path + ": error: " + c.message + "\n");
        // FilesBelow lists files and no folders, so a car folder made and left empty would pass
        // this comparison; the next line looks for one.
        EXPECT_TRUE(FilesBelow(folder) == before);
        EXPECT_FALSE(Exists(folder + "full" + kSep + "CARS" + kSep + "CAMARON"));
    }
    // An empty folder is taken.
    MakeFolders(folder + "empty");
    MadeGame(folder + "empty", "1");
    EXPECT_TRUE(
            Exists(folder + "empty" + kSep + "CARS" + kSep + "CAMARON" + kSep + "TEXTURES.BIN"));
}

} // namespace
