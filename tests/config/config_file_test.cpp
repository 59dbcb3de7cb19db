#include "readers/config_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "config/drovan_writer.h"
#include "config/payload_shift.h"
#include "tests/startup/start_up.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/records.h"
#include "tests/support/scratch.h"
#include "win32/mod_state.h"

namespace {

// A JDLZ stream from its first flag byte on, stored as the file keeps it.
Bytes Lowered(const Bytes& stream)
{
    Bytes payload;
    for (std::uint8_t byte : stream)
        payload.push_back(static_cast<std::uint8_t>(byte - payloadShift));
    return payload;
}

// A configuration file of version 1 with zeros in bytes 8 to 23 and this stream.
Bytes FileWithStream(const Bytes& stream)
{
    Bytes file = {0x43, 0x43, 0x46, 0x47, 1, 0, 0, 0};
    file.resize(24, 0);
    const Bytes payload = Lowered(stream);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// A record with literal stretches, a run (a near match) and a repeat from 64 bytes back (a
// far match).
Bytes RecordLikeData()
{
    const Bytes head = PatternBytes(40, 9);
    return Join({head, Bytes(24, 0), Slice(head, 0, 20)});
}

const char* const kCorrupted =
        "Failed to process configuration data. Configuration file corrupted.";
const char* const kLoadFailure = "Failed to load data from file: {path}";

struct ReadCase {
    const char* what;
    bool exists; // blue.drovan is there
    Bytes file;
    std::vector<const char*> boxes; // "{path}" stands for modFolder + "blue.drovan"
    bool read;
    Bytes produced; // the record's first bytes; the rest keeps what it held
};

std::vector<ReadCase> ReadCases()
{
    const Bytes valid = MakeDrovanFile(RecordLikeData());
    const Bytes worked = {0x08, 0x01, 'A', 'B', 'C', 0x02, 0x03, 'X'}; // ABCABCABCX
    const Bytes longRun = {0x02, 0x01, 'Q', 0xF0, 0xFF};               // Q, then 4098 more
    const Bytes fakeJdlzHeader = {'J', 'D', 'L', 'Z', 2, 0, 0, 0, 10, 0, 0, 0, 18, 0, 0, 0};
    // One case a line or two, as laid out by hand.
    // clang-format off
    return {
        {"no file", false, {}, {"Failed to open file: {path}\r\n{not found}"}, false, {}},
        {"10 bytes", true, Slice(valid, 0, 10), {kLoadFailure}, false, {}},
        {"23 bytes", true, Slice(valid, 0, 23), {kLoadFailure}, false, {}},
        {"wrong magic", true, Overwritten(valid, 3, {0x58}),
         {"blue.drovan:\r\nInvalid file type."}, false, {}},
        {"magic in the wrong byte order", true, Overwritten(valid, 0, {0x47, 0x46, 0x43, 0x43}),
         {"blue.drovan:\r\nInvalid file type."}, false, {}},
        {"version 2", true, Overwritten(valid, 4, {2, 0, 0, 0}),
         {"blue.drovan:\r\nUnsupported version: 2"}, false, {}},
        {"version 0", true, Overwritten(valid, 4, {0, 0, 0, 0}),
         {"blue.drovan:\r\nUnsupported version: 0"}, false, {}},
        {"version FF FF FF FF", true, Overwritten(valid, 4, {0xFF, 0xFF, 0xFF, 0xFF}),
         {"blue.drovan:\r\nUnsupported version: 4294967295"}, false, {}},
        {"version 256, little-endian", true, Overwritten(valid, 4, {0, 1, 0, 0}),
         {"blue.drovan:\r\nUnsupported version: 256"}, false, {}},
        {"version whose low byte is 1", true, Overwritten(valid, 4, {1, 0, 0, 1}),
         {"blue.drovan:\r\nUnsupported version: 16777217"}, false, {}},
        {"bad magic and bad version: the magic is reported", true,
         Overwritten(valid, 3, {0x58, 2}), {"blue.drovan:\r\nInvalid file type."}, false, {}},

        {"header bytes 8 to 23 all FF", true, Overwritten(valid, 8, Bytes(16, 0xFF)), {}, true,
         RecordLikeData()},
        {"header bytes 8 to 23 like a JDLZ header", true, Overwritten(valid, 8, fakeJdlzHeader),
         {}, true, RecordLikeData()},

        {"24 bytes: no payload", true, Slice(valid, 0, 24), {kCorrupted}, false, {}},
        {"25 bytes: one byte of payload", true, Slice(FileWithStream({0x00, 0x00}), 0, 25),
         {kCorrupted}, false, {}},
        {"a far match at the start", true, FileWithStream({0x01, 0x00, 0x00, 0x00}),
         {kCorrupted}, false, {}},
        {"a stream ending inside a match", true, FileWithStream({0x08, 0x01, 'A', 'B', 'C', 0x02}),
         {kCorrupted}, false, BytesOf("ABC")},

        {"26 bytes: two flag bytes", true, FileWithStream({0x00, 0x00}), {}, true, {}},
        {"exactly 84 bytes", true, valid, {}, true, RecordLikeData()},
        {"fewer than 84 bytes", true, FileWithStream(worked), {}, true, BytesOf("ABCABCABCX")},
        {"more than 84 bytes: a run cut at the end", true, FileWithStream(longRun), {}, true,
         Bytes(84, 'Q')},
        {"more than 84 bytes: literals dropped", true, MakeDrovanFile(PatternBytes(200, 5)), {},
         true, PatternBytes(84, 5)},
    };
    // clang-format on
}

// Each case starts from a zero record, as at start-up, and from one that holds other
// bytes, to tell bytes the read left alone from bytes it wrote.
TEST(ConfigFile, ReadsOrRefusesAsTheFileSays)
{
    const std::string folder = MakeScratchFolder("mod");
    const std::string path = folder + "blue.drovan";
    const OwnerWindow owner;
    for (const ReadCase& c : ReadCases()) {
        for (const std::uint8_t earlier : {std::uint8_t(0x00), std::uint8_t(0xC3)}) {
            SCOPED_TRACE(std::string(c.what) +
                         (earlier == 0 ? ", zero record" : ", filled record"));
            modState = ModState{};
            modState.ownerWindow = owner.window;
            Bytes expected = c.produced;
            expected.resize(kCarConfigRecordSize, earlier);
            CarConfigRecord record;
            std::fill(RecordBytes(record), RecordBytes(record) + kCarConfigRecordSize, earlier);
            DeleteFileA(path.c_str());
            if (c.exists)
                WriteFileBytes(path, c.file);
            DialogDriver dialogs;

            EXPECT_EQ(ReadCarConfigFile(folder, "blue", record), c.read);

            std::vector<SeenDialog> boxes;
            for (const char* text : c.boxes)
                boxes.push_back(InformationBox(
                        Filled(text, {{"{path}", path},
                                      {"{not found}", SystemWords(ERROR_FILE_NOT_FOUND)}}),
                        "", owner.window));
            EXPECT_EQ(dialogs.Seen(), boxes);
            EXPECT_EQ(BytesOf(record), expected);
        }
    }
    RemoveTree(folder);
}

struct StartCase {
    const char* what;
    const char* settings; // null: MOD.INI has no settings key
    const char* fileName; // the configuration file put in the mod folder
    Bytes file;
    std::vector<const char*> boxes; // "{path}" stands for the mod folder + fileName
    bool started;
    Bytes record; // carConfig afterwards (all 84 bytes)
};

std::vector<StartCase> StartCases()
{
    const Bytes valid = MakeDrovanFile(RecordLikeData());
    const Bytes zero(kCarConfigRecordSize, 0);
    // One case a line or two, as laid out by hand.
    // clang-format off
    return {
        {"a configuration decoded", "blue", "blue.drovan", valid, {}, true, RecordLikeData()},
        {"no settings key: settings.drovan decoded", nullptr, "settings.drovan", valid, {}, true,
         RecordLikeData()},
        {"an empty settings value: not even .drovan is read", "", ".drovan", valid, {}, true,
         zero},
        {"another version", "blue", "blue.drovan", Overwritten(valid, 4, {2}),
         {"blue.drovan:\r\nUnsupported version: 2"}, false, zero},
        {"a corrupted stream", "blue", "blue.drovan", Slice(valid, 0, 25), {kCorrupted}, false,
         zero},
        {"a file too short for its header", "blue", "blue.drovan", Slice(valid, 0, 10),
         {kLoadFailure}, false, zero},
    };
    // clang-format on
}

TEST(ConfigFile, RefusesAFileTooLargeForMemoryOrForItsLengths)
{
    // A valid header and stream, then sparse bytes on the host's disk. Nearly 2 GB is more
    // than a 32-bit process can allocate for the payload; 4 GiB + 100 bytes would read as a
    // 100-byte file through a 32-bit length, and its stream would decode.
    struct HugeCase {
        long long length;
        const char* message;
    };
    const HugeCase cases[] = {{2000000000LL, "Failed to load data from file: "},
                              {(1LL << 32) + 100, "File is too large: "}};
    for (const HugeCase& huge : cases) {
        SCOPED_TRACE(huge.length);
        const std::string folder = MakeScratchFolder("huge");
        const std::string path = folder + "blue.drovan";
        WriteFileBytes(path, FileWithStream({0x00, 0x00, 'A', 'B'}));
        SetFileLength(path, huge.length);

        modState = ModState{};
        const OwnerWindow owner;
        modState.ownerWindow = owner.window;
        DialogDriver dialogs;
        CarConfigRecord record = {};
        EXPECT_FALSE(ReadCarConfigFile(folder, "blue", record));
        EXPECT_EQ(dialogs.Seen(),
                  std::vector<SeenDialog>{InformationBox(huge.message + path, "", owner.window)});
        EXPECT_EQ(record.baseBlock[0], 0);
        DeleteFileA(path.c_str());
    }
}

TEST(ConfigFileAtStartUp, FillsTheRecordOrRefusesToStart)
{
    const std::string summaryText =
            "Mod: Shadow GT by: Jo\r\nReplace car: 2006 Chevrolet Camaro Concept";
    for (const StartCase& c : StartCases()) {
        SCOPED_TRACE(c.what);
        modState = ModState{};
        ModPackageFixture package(ModIniText("CAMARON", "Shadow GT", "Jo", c.settings));
        const std::string path = package.folder + c.fileName;
        WriteFileBytes(path, c.file);
        const StartUpSeen startUp = RunStartUp();

        EXPECT_EQ(startUp.started, c.started);
        std::vector<SeenDialog> boxes;
        for (const char* text : c.boxes)
            boxes.push_back(InformationBox(Filled(text, {{"{path}", path}}), "", startUp.window));
        EXPECT_EQ(startUp.dialogs, boxes);
        EXPECT_EQ(BytesOf(modState.carConfig), c.record);
        EXPECT_EQ(startUp.summary, c.started ? summaryText : "");
    }
}

} // namespace
