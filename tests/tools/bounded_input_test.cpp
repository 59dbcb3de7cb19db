// Inputs that are huge or no regular file: every command answers from the file's size or
// kind, before reading it, and returns (RunTool ends a run that takes longer than 30 s).
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/drovan_writer.h"

#ifdef _WIN32
#include "tests/support/scratch.h"
#else
#include <sys/stat.h>
#endif

namespace {

// The LL suffix matters: 5 << 30 does not fit a 32-bit int. The value is 5368709120.
constexpr long long kHuge = 5LL << 30; // 5 GiB, sparse: nothing of it is on the disk

// The file cut or extended to `length` bytes, sparse where extended.
void Resize(const std::string& path, long long length)
{
#ifdef _WIN32
    SetFileLength(path, length);
#else
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length));
#endif
}

// A file of `length` bytes that begins with `head`.
std::string HugeFile(const std::string& path, const Bytes& head, long long length)
{
    // The head goes in first and the growth keeps it; a length below the head's size would cut it.
    PutFile(path, head);
    Resize(path, length);
    return path;
}

const std::string kNotRegular =
        "it is no regular file (a FIFO or a device, say); the tool reads only regular files";

// A device of endless zeros. Wine gives it no attributes, as it gives a FIFO none ("invalid
// parameter"), and the tool takes it for a name taken by what is no regular file.
#ifdef _WIN32
const std::string kZeros = "Z:\\dev\\zero";
#else
const std::string kZeros = "/dev/zero";
#endif

TEST(BoundedInput, HugeAndEndlessInputsAreRefusedFromTheirSizeOrKind)
{
    const std::string folder = ToolScratch("bounded");
    const std::string huge = std::to_string(kHuge);
    const std::string record = HugeFile(folder + "huge.record", Bytes(84, 1), kHuge);
    const Bytes drovan = MakeDrovanFile(ModRecord());
    const std::string config = HugeFile(folder + "huge.drovan", drovan, kHuge);
    const std::string large = HugeFile(folder + "large.drovan", drovan, 5LL << 20);
    const std::string notRecord = "not a record: a record has exactly 84 bytes, this file ";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string file;
        std::string message;
    };
    std::vector<Case> cases = {
            {"show of a huge record",
             {"show", record},
             record,
             notRecord + huge + " (a configuration file's name ends in .drovan)"},
            {"diff of a huge record",
             {"diff", record, record},
             record,
             notRecord + huge + " (a configuration file's name ends in .drovan)"},
            {"pack of a huge record",
             {"pack", record, folder + "out.drovan"},
             record,
             notRecord + huge + " (a configuration file's name ends in .drovan)"},
            {"unpack of a configuration past 2 GiB: setup.exe's words",
             {"unpack", config, folder + "out.record"},
             config,
             "File is too large: " + config},
            {"unpack of a configuration of 5 MiB",
             {"unpack", large, folder + "out.record"},
             large,
             "it has 5242880 bytes, and the tool decodes configuration files of up to 1048576 "
             "bytes (one that holds a record takes a few hundred); setup.exe would hold all of it "
             "in memory to decode it"},
            {"show of endless zeros", {"show", kZeros}, kZeros, kNotRegular},
    };
#ifndef _WIN32
    const std::string fifo = folder + "fifo.drovan";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back(
            {"unpack of a FIFO", {"unpack", fifo, folder + "out.record"}, fifo, kNotRegular});
    cases.push_back({"show of a FIFO", {"show", fifo}, fifo, kNotRegular});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.file + ": error: " + c.message + "\n");
        EXPECT_FALSE(Exists(folder + "out.record") || Exists(folder + "out.drovan"));
    }
}

// A settings file that is too large stops check with status 1, while a picture that is too large
// gives a warning and keeps status 0.
TEST(BoundedInput, CheckAndExtractRefuseHugeAndEndlessFilesOfAPackageOrAGame)
{
    const std::string folder = ToolScratch("bounded-package");
    const std::string mod = MakePackage(folder + "MOD" + kSep, ModIni("MURCIELAGO"), ModRecord());
    // The valid settings text stays at the front, so the refusal must come from the length and not
    // from the contents.
    HugeFile(mod + "MOD.INI", BytesOf(ModIni("MURCIELAGO")), kHuge);
    const ToolRun ini = RunTool({"check", mod});
    EXPECT_EQ(ini.status, 1);
    EXPECT_EQ(ini.err, mod + "MOD.INI: error: it has " + std::to_string(kHuge) +
                               " bytes, and the tool reads settings files of up to 1048576 bytes "
                               "(the section info takes about one)\n");

    // A picture in a file too large to map: the headers are all that is read.
    const std::string view = MakePackage(folder + "VIEW" + kSep, ModIni("MURCIELAGO"), ModRecord());
    // The front of the file is a picture of 514 x 285, so its length is the one thing left to warn
    // about.
    HugeFile(view + "VIEW.BMP", SolidBitmap(514, 285, 1, 2, 3), kHuge);
    const ToolRun picture = RunTool({"check", view});
    EXPECT_EQ(picture.status, 0);
    EXPECT_EQ(picture.err, view + "VIEW.BMP: warning: no bitmap that Windows loads: it has " +
                                   std::to_string(kHuge) +
                                   " bytes, and LoadImageA maps the whole file into the memory "
                                   "of setup.exe, a 32-bit program; setup.exe then paints a plain "
                                   "dark grey window\n");

    const GameFixture game = MakeGame(folder + "Game" + kSep, "MURCIELAGO");
#ifndef _WIN32
    // mkfifo fails on a path that exists, so the regular file goes first.
    std::filesystem::remove(game.globalMemoryFile);
    ASSERT_EQ(mkfifo(game.globalMemoryFile.c_str(), 0600), 0);
    // With no writer on the FIFO, extract would hang if it opened the file to read before checking
    // its kind.
    const ToolRun fifo = RunTool({"extract", game.folder, "MURCIELAGO", folder + "car.record"});
    EXPECT_EQ(fifo.status, 1);
    EXPECT_EQ(fifo.err, game.globalMemoryFile + ": error: " + kNotRegular + "\n");
    EXPECT_FALSE(Exists(folder + "car.record"));
#endif
}

} // namespace
