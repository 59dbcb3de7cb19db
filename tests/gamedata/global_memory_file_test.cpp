#include "gamedata/global_memory_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "package/mod_state.h"
#include "tests/gamedata/game_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/scratch.h"

namespace {

const char kUnsupported[] = "Unsupported GlobalMemoryFile.bin file!\r\nReport this to author.";

Bytes BytesOf(const CarConfigRecord& record)
{
    return Bytes(RecordBytes(record), RecordBytes(record) + kCarConfigRecordSize);
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

CarConfigRecord FilledRecord(std::uint8_t value)
{
    CarConfigRecord record;
    std::memset(RecordBytes(record), value, kCarConfigRecordSize);
    return record;
}

class RecordAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modState = ModState{};
        modState.ownerWindow = owner.window;
        modState.info.car_folder = "CAMARON";
        modState.carConfig = PatternRecord(70, 0);
        modState.globalMemoryFilePath = MakeScratchFolder("records") + "GLOBALMEMORYFILE.BIN";
    }
    void TearDown() override { modState = ModState{}; }

    const std::string& path() const { return modState.globalMemoryFilePath; }
    SeenDialog UnsupportedBox() const { return InformationBox(kUnsupported, "Error", owner.window); }
    SeenDialog LoadFailureBox() const
    {
        return InformationBox("Failed to load data from: " + path(), "", nullptr);
    }

    OwnerWindow owner;
};

TEST_F(RecordAccessTest, CamaronBlocksFollowAMarkerAtTheStart)
{
    const Bytes file = GlobalMemoryBytes(4000, 0);
    WriteFileBytes(path(), file);
    DialogDriver driver;

    EXPECT_EQ(LocateCarRecord(), 3152);

    CarConfigRecord read = FilledRecord(0xEE);
    ASSERT_TRUE(ReadCarRecord(read));
    Bytes expectedRead = Slice(file, 3168, 3232);
    for (const Bytes& part : {Slice(file, 3448, 3454), Slice(file, 3462, 3468), Bytes(8, 0xEE)})
        expectedRead.insert(expectedRead.end(), part.begin(), part.end());
    EXPECT_EQ(BytesOf(read), expectedRead);

    const CarConfigRecord written = PatternRecord(50, 0);
    ASSERT_TRUE(WriteCarRecord(written));
    Bytes expectedFile = file;
    std::memcpy(&expectedFile[3168], written.baseBlock, 64);
    std::memcpy(&expectedFile[3448], written.extraBlockA, 6);
    std::memcpy(&expectedFile[3462], written.extraBlockB, 6);
    EXPECT_EQ(ReadFileBytes(path()), expectedFile);
    EXPECT_TRUE(driver.Seen().empty());
}

TEST_F(RecordAccessTest, MarkerScanTakesTheFirstAlignedMarkerOnly)
{
    enum class Box { None, Unsupported, LoadFailure };
    struct ScanCase {
        const char* name;
        bool fileExists;
        Bytes file;
        std::int32_t position;
        Box box;
    };
    const auto withMarkers = [](std::size_t size, std::vector<std::size_t> offsets) {
        Bytes file = PatternBytes(size, 9);
        for (std::size_t offset : offsets)
            PutMarker(file, offset);
        return file;
    };
    const std::int32_t camaron = 3148;
    const ScanCase cases[] = {
            {"marker only at offset 2", true, withMarkers(4000, {2}), -1, Box::Unsupported},
            {"unaligned marker before an aligned one", true, withMarkers(4000, {2, 12}),
             16 + camaron, Box::None},
            {"two aligned markers", true, withMarkers(4000, {8, 40}), 12 + camaron, Box::None},
            {"marker in the last four bytes", true, withMarkers(4000, {3996}), 4000 + camaron,
             Box::None},
            {"length 4k+1", true, withMarkers(4001, {3996}), 4000 + camaron, Box::None},
            {"length 4k+2", true, withMarkers(4002, {3996}), 4000 + camaron, Box::None},
            {"length 4k+3", true, withMarkers(4003, {3996}), 4000 + camaron, Box::None},
            {"one byte", true, Bytes{0x00}, -1, Box::Unsupported},
            {"two bytes", true, Bytes{0x00, 0x80}, -1, Box::Unsupported},
            {"three bytes", true, Bytes{0x00, 0x80, 0xA5}, -1, Box::Unsupported},
            {"empty file", true, Bytes{}, -1, Box::LoadFailure},
            {"no file", false, Bytes{}, -1, Box::LoadFailure},
    };
    for (const ScanCase& scan : cases) {
        SCOPED_TRACE(scan.name);
        SetUp();
        if (scan.fileExists)
            WriteFileBytes(path(), scan.file);
        DialogDriver driver;

        EXPECT_EQ(LocateCarRecord(), scan.position);

        std::vector<SeenDialog> boxes;
        if (scan.box == Box::Unsupported)
            boxes.push_back(UnsupportedBox());
        if (scan.box == Box::LoadFailure)
            boxes.push_back(LoadFailureBox());
        EXPECT_EQ(driver.Seen(), boxes);

        if (scan.position < 0) {
            // The copies locate for themselves and give up the same way, touching nothing.
            driver.Clear();
            CarConfigRecord read = FilledRecord(0xEE);
            EXPECT_FALSE(ReadCarRecord(read));
            EXPECT_EQ(BytesOf(read), BytesOf(FilledRecord(0xEE)));
            EXPECT_FALSE(WriteCarRecord(PatternRecord(50, 0)));
            EXPECT_EQ(FileExists(path()), scan.fileExists);
            EXPECT_EQ(ReadFileBytes(path()), scan.file);
            EXPECT_EQ(driver.Seen(), std::vector<SeenDialog>(2, boxes.at(0)));
        }
    }
}

TEST_F(RecordAccessTest, TheModsSwitchDecidesWhichBlocksAreCopied)
{
    struct SwitchCase {
        std::int32_t modSwitch;    // in carConfig
        std::int32_t recordSwitch; // in the record handed over, never consulted
        bool extraBlocks;
    };
    const SwitchCase cases[] = {
            {-1, 0, false}, {0, -1, true}, {1, 1, true}, {INT_MIN, -1, true}};
    for (const SwitchCase& blocks : cases) {
        SCOPED_TRACE(blocks.modSwitch);
        SetUp();
        modState.carConfig = PatternRecord(70, blocks.modSwitch);
        const Bytes file = GameGlobalMemory();
        WriteFileBytes(path(), file);
        const std::size_t position = RecordPosition(kGameMarkerOffset, "CAMARON");
        const CarConfigRecord record = PatternRecord(80, blocks.recordSwitch);
        DialogDriver driver;

        // 64 or 76 bytes change, nothing else: not the switch, not the last four bytes.
        ASSERT_TRUE(WriteCarRecord(record));
        EXPECT_EQ(ReadFileBytes(path()), WithRecord(file, position, record, blocks.extraBlocks));

        CarConfigRecord read = FilledRecord(0xEE);
        ASSERT_TRUE(ReadCarRecord(read));
        Bytes expected = BytesOf(FilledRecord(0xEE));
        std::memcpy(expected.data(), RecordBytes(record), blocks.extraBlocks ? 76 : 64);
        EXPECT_EQ(BytesOf(read), expected);
        EXPECT_TRUE(driver.Seen().empty());
    }
}

TEST_F(RecordAccessTest, AnUnknownCarIsNeitherReadNorWritten)
{
    modState.info.car_folder = "camaron"; // identifiers are case-sensitive
    const Bytes file = GameGlobalMemory();
    WriteFileBytes(path(), file);
    DialogDriver driver;

    EXPECT_EQ(LocateCarRecord(), -1);
    CarConfigRecord read = FilledRecord(0xEE);
    EXPECT_FALSE(ReadCarRecord(read));
    EXPECT_EQ(BytesOf(read), BytesOf(FilledRecord(0xEE)));
    EXPECT_FALSE(WriteCarRecord(PatternRecord(50, 0)));
    EXPECT_EQ(ReadFileBytes(path()), file);
    EXPECT_TRUE(driver.Seen().empty());
}

TEST_F(RecordAccessTest, AReadOnlyGameFileIsLocatedButNotCopied)
{
    const Bytes file = GameGlobalMemory();
    WriteFileBytes(path(), file);
    SetReadOnly(path(), true);
    DialogDriver driver;

    EXPECT_EQ(LocateCarRecord(),
              static_cast<std::int32_t>(RecordPosition(kGameMarkerOffset, "CAMARON")));
    CarConfigRecord read = FilledRecord(0xEE);
    EXPECT_FALSE(ReadCarRecord(read));
    EXPECT_EQ(BytesOf(read), BytesOf(FilledRecord(0xEE)));
    EXPECT_FALSE(WriteCarRecord(PatternRecord(50, 0)));
    EXPECT_EQ(ReadFileBytes(path()), file);
    EXPECT_TRUE(IsReadOnly(path()));
    EXPECT_TRUE(driver.Seen().empty());
}

TEST_F(RecordAccessTest, ARecordCutOffByTheFilesEndIsRefusedWhole)
{
    struct LengthCase {
        std::size_t extent; // file length past the record position
        std::int32_t modSwitch;
        bool accepted;
    };
    // The base block alone would fit the short files; the record is still refused, so a
    // write never extends the game's file.
    const LengthCase cases[] = {{316, 0, true}, {315, 0, false}, {315, -1, false},
                                {80, -1, false}};
    const std::size_t position = 3152; // CAMARON behind a marker at 0
    for (const LengthCase& length : cases) {
        SCOPED_TRACE(length.extent);
        SetUp();
        modState.carConfig = PatternRecord(70, length.modSwitch);
        const Bytes file = GlobalMemoryBytes(position + length.extent, 0);
        WriteFileBytes(path(), file);
        const CarConfigRecord record = PatternRecord(80, 0);
        DialogDriver driver;

        EXPECT_EQ(WriteCarRecord(record), length.accepted);
        EXPECT_EQ(ReadFileBytes(path()),
                  length.accepted ? WithRecord(file, position, record, true) : file);
        CarConfigRecord read = FilledRecord(0xEE);
        EXPECT_EQ(ReadCarRecord(read), length.accepted);
        EXPECT_TRUE(driver.Seen().empty());
    }
}

} // namespace
