/*
 * Checks, against real files on Windows, that a car's record is found, read and written in place,
 * and that each refusal is told in the right message box. A test writes its file first, then
 * creates a DialogDriver to collect the boxes, and only then a HeldGlobalMemoryFile for the path.
 * CheckCarRecord opens the file, searches it and fills a RecordPlace, which the later read and
 * write calls rely on. The fixture resets the global modState around each test, and tests that
 * loop over cases call SetUp again to start each from the same state.
 */
#include "readers/global_memory_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "tests/support/dialog_driver.h"
#include "tests/support/game_fixture.h"
#include "win32/mod_state.h"

namespace {

// Compared as a whole with the text of the box, line break included.
const char kUnsupported[] = "Unsupported GlobalMemoryFile.bin file!\r\nReport this to author.";

// A record of one repeated value shows which bytes a read has left untouched.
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
        // Boxes shown with the main window as owner carry this handle, which tells them from boxes
        // shown with none.
        modState.ownerWindow = owner.window;
        car = "CAMARON";
        filePath = MakeScratchFolder("records") + "GLOBALMEMORYFILE.BIN";
    }
    // Runs before the fixture's members are destroyed, so modState drops the window handle while
    // the window still exists.
    void TearDown() override { modState = ModState{}; }

    const std::string& path() const { return filePath; }
    SeenDialog Box(const std::string& text, const char* caption = "") const
    {
        return InformationBox(text, caption, owner.window);
    }
    // Unlike Box(), this expects no owner: a file that cannot be loaded is reported without the
    // main window.
    SeenDialog LoadFailureBox() const
    {
        return InformationBox("Failed to load data from: " + path(), "", nullptr);
    }

    OwnerWindow owner;
    std::string car; // the mod's car_folder
    std::string filePath;
};

// With the marker at 0 the record starts at 0 + 4 + 3148 = 3152, and its blocks lie at +16, +296
// and +310.
TEST_F(RecordAccessTest, CamaronBlocksFollowAMarkerAtTheStart)
{
    const Bytes file = GlobalMemoryBytes(4000, 0);
    WriteFileBytes(path(), file);
    DialogDriver driver;

    HeldGlobalMemoryFile gameFile(path());
    RecordPlace place;
    ASSERT_TRUE(CheckCarRecord(gameFile, car, place));
    EXPECT_EQ(place.position, 3152);
    EXPECT_EQ(place.fileLength, 4000);

    CarConfigRecord read = FilledRecord(0xEE);
    ASSERT_TRUE(ReadCarRecord(gameFile, place, read, kAllRecordBlocks));
    // The three blocks fill 64 + 6 + 6 = 76 bytes of the record. The last eight are not kept in
    // the file, so they still hold the filler.
    EXPECT_EQ(BytesOf(read), Join({Slice(file, 3168, 64), Slice(file, 3448, 6),
                                   Slice(file, 3462, 6), Bytes(8, 0xEE)}));

    const CarConfigRecord written = PatternRecord(50, 0);
    ASSERT_TRUE(WriteCarRecord(gameFile, place, written, kAllRecordBlocks));
    Bytes expectedFile = file;
    std::memcpy(&expectedFile[3168], written.baseBlock, 64);
    std::memcpy(&expectedFile[3448], written.extraBlockA, 6);
    std::memcpy(&expectedFile[3462], written.extraBlockB, 6);
    // The file is read back while gameFile still holds it, so the write must have reached the file
    // by the time WriteCarRecord returns, not only at the close.
    EXPECT_EQ(ReadFileBytes(path()), expectedFile);
    EXPECT_TRUE(driver.Seen().empty());
}

TEST_F(RecordAccessTest, EachReasonTheRecordCannotBeUsedIsToldBeforeAnyCopy)
{
    enum class Change { None, Missing, Empty, NoMarker, UnknownCar, PastEnd, ReadOnly };
    struct CheckCase {
        const char* name;
        Change change;
    };
    const CheckCase cases[] = {
            {"no file", Change::Missing},
            {"an empty file", Change::Empty},
            {"a marker only at offset 2", Change::NoMarker},
            {"a car that the catalogue does not know (identifiers are case-sensitive)",
             Change::UnknownCar},
            {"the record one byte past the file's end", Change::PastEnd},
            {"a read-only file", Change::ReadOnly},
    };
    for (const CheckCase& check : cases) {
        SCOPED_TRACE(check.name);
        // Undoes the car name that the unknown-car case changes, so that each case differs from a
        // good one in a single way.
        SetUp();
        // Exactly long enough for the record, 3468 bytes. The PastEnd case drops one byte from it.
        Bytes file = GlobalMemoryBytes(3152 + 316, 0);
        SeenDialog box;
        switch (check.change) {
        case Change::None:
            break;
        case Change::Missing:
            box = LoadFailureBox();
            break;
        case Change::Empty:
            file.clear();
            // An empty file gives the same box as a missing one.
            box = LoadFailureBox();
            break;
        case Change::NoMarker:
            file = PatternBytes(4000, 9);
            PutMarker(file, 2);
            box = Box(kUnsupported, "Error");
            break;
        case Change::UnknownCar:
            car = "camaron";
            box = Box("Car camaron is not supported by this installer.");
            break;
        case Change::PastEnd:
            file.pop_back();
            box = Box("Record of car CAMARON lies beyond the end of file: " + path());
            break;
        case Change::ReadOnly:
            // The file's own mark is the reason: no advice to run as administrator.
            box = Box(WithSystemReason("Failed to open file for writing: " + path(),
                                       ERROR_ACCESS_DENIED));
            break;
        }
        // In the missing case nothing is written, so the path stays without a file.
        if (check.change != Change::Missing)
            WriteFileBytes(path(), file);
        // The mark is set last, because a read-only file would refuse the write above.
        if (check.change == Change::ReadOnly)
            SetReadOnly(path(), true);
        DialogDriver driver;

        HeldGlobalMemoryFile gameFile(path());
        RecordPlace place;
        EXPECT_FALSE(CheckCarRecord(gameFile, car, place));
        // Exactly one box per refusal: a second one, or none, fails as well.
        EXPECT_EQ(driver.Seen(), std::vector<SeenDialog>{box});
        // The check must not create a missing file, nor change one that it refuses; a missing file
        // reads back as no bytes.
        EXPECT_EQ(FileExists(path()), check.change != Change::Missing);
        EXPECT_EQ(ReadFileBytes(path()), check.change == Change::Missing ? Bytes{} : file);
    }
}

TEST_F(RecordAccessTest, TheScanTakesTheFirstAlignedMarker)
{
    struct ScanCase {
        const char* name;
        std::vector<std::size_t> markers;
        std::size_t anchorEnd;
    };
    const ScanCase cases[] = {
            {"an unaligned marker before an aligned one", {2, 12}, 16},
            {"two aligned markers", {8, 40}, 12},
            {"a marker past the first chunk of the scan", {300000}, 300004},
    };
    for (const ScanCase& scan : cases) {
        SCOPED_TRACE(scan.name);
        SetUp();
        car = "TRAFFIRE"; // offset 31468, behind every marker here
        // Just long enough for the record to fit behind the expected marker. With markers at 2 and
        // 12 the anchor ends at 16, the record starts at 31484 and the file has 31800 bytes.
        Bytes file = PatternBytes(scan.anchorEnd + 31468 + 316, 9);
        for (std::size_t offset : scan.markers)
            PutMarker(file, offset);
        WriteFileBytes(path(), file);
        DialogDriver driver;

        HeldGlobalMemoryFile gameFile(path());
        RecordPlace place;
        ASSERT_TRUE(CheckCarRecord(gameFile, car, place));
        EXPECT_EQ(place.position, static_cast<std::int64_t>(scan.anchorEnd + 31468));
        EXPECT_TRUE(driver.Seen().empty());
    }
}

TEST_F(RecordAccessTest, TheBlocksAskedForAreCopiedAndNothingElse)
{
    for (const std::size_t blocks : {kBaseBlockOnly, kAllRecordBlocks}) {
        SCOPED_TRACE(blocks);
        SetUp();
        const Bytes file = GameGlobalMemory();
        WriteFileBytes(path(), file);
        // The marker at 64 puts the record at 64 + 4 + 3148 = 3216.
        const std::size_t position = RecordPosition(kGameMarkerOffset, "CAMARON");
        const CarConfigRecord record = PatternRecord(80, 7);
        DialogDriver driver;
        HeldGlobalMemoryFile gameFile(path());
        RecordPlace place;
        ASSERT_TRUE(CheckCarRecord(gameFile, car, place));

        // 64 or 76 bytes change, nothing else: not the switch, not the last four bytes.
        ASSERT_TRUE(WriteCarRecord(gameFile, place, record, blocks));
        EXPECT_EQ(ReadFileBytes(path()),
                  WithRecord(file, position, record, blocks == kAllRecordBlocks));

        CarConfigRecord read = FilledRecord(0xEE);
        ASSERT_TRUE(ReadCarRecord(gameFile, place, read, blocks));
        Bytes expected = BytesOf(FilledRecord(0xEE));
        // The blocks lie back to back at the front of the record, so one copy of 64 or 76 bytes
        // gives the expected result; the rest stays filler.
        std::memcpy(expected.data(), RecordBytes(record), blocks == kAllRecordBlocks ? 76 : 64);
        EXPECT_EQ(BytesOf(read), expected);
        EXPECT_TRUE(driver.Seen().empty());
    }
}

TEST_F(RecordAccessTest, AFileThatNoLongerTakesWritesIsLeftAlone)
{
    const Bytes file = GameGlobalMemory();
    WriteFileBytes(path(), file);
    DialogDriver driver;
    HeldGlobalMemoryFile gameFile(path());
    RecordPlace place;
    ASSERT_TRUE(CheckCarRecord(gameFile, car, place));
    // A command that no longer holds the file opens it again for each copy.
    CloseGlobalMemoryFile(gameFile);
    SetReadOnly(path(), true);

    CarConfigRecord read = FilledRecord(0xEE);
    // Even the read is refused here, although a read-only file can be read, and the record keeps
    // its filler.
    EXPECT_FALSE(ReadCarRecord(gameFile, place, read, kAllRecordBlocks));
    EXPECT_EQ(BytesOf(read), BytesOf(FilledRecord(0xEE)));
    EXPECT_FALSE(WriteCarRecord(gameFile, place, PatternRecord(50, 0), kAllRecordBlocks));
    EXPECT_EQ(ReadFileBytes(path()), file);
    // The copies report failure only through their result; the boxes belong to the check.
    EXPECT_TRUE(driver.Seen().empty());
}

// The marker written into the file at `offset`, the rest of it left as it is.
void PutMarkerAt(const std::string& path, std::int64_t offset)
{
    // Opened without sharing, so this fails while anything else has the file open: call it before
    // the file is held. The file must already exist.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at;
    at.QuadPart = offset;
    const std::uint8_t marker[] = {0x00, 0x80, 0xA5, 0x44};
    DWORD written = 0;
    // The write runs only if the seek worked; otherwise the marker would land at the start of the
    // file.
    EXPECT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                WriteFile(file, marker, sizeof marker, &written, nullptr));
    CloseHandle(file);
}

TEST_F(RecordAccessTest, ALargeFileReadByTwoReadersGivesTheFirstMarker)
{
    // A file this large is read in two halves at once, the second through an open of its own;
    // the held stream goes on to the copies. The search may begin at the file's open, to run
    // while a command's other checks do, and a close gives it up. Sparse on the host's disk.
    const std::int64_t length = kTwoReadersFrom;
    const std::int64_t half = length / 2;
    struct HalvesCase {
        const char* name;
        std::vector<std::int64_t> markers;
        std::int64_t anchorEnd;
    };
    // A marker at half - 4 fills the last word of the first half, so its end is the split itself.
    // It must win over the later one, whichever reader finishes first.
    const HalvesCase cases[] = {
            {"in the second half", {half + 4096}, half + 4100},
            {"in both halves", {half - 4, half + 4096}, half},
    };
    struct Begun {
        const char* name;
        bool atTheOpen;
        bool givenUp;
    };
    // In the last row the close comes before the check, which then has to open and search the file
    // afresh and still reach the same place.
    const Begun begins[] = {{"searched in the check", false, false},
                            {"search begun at the open", true, false},
                            {"search begun at the open and given up", true, true}};
    for (const Begun& begun : begins)
        for (const HalvesCase& halves : cases) {
            SCOPED_TRACE(std::string(halves.name) + ", " + begun.name);
            SetUp();
            SetFileLength(path(), length);
            for (const std::int64_t offset : halves.markers)
                PutMarkerAt(path(), offset);
            DialogDriver driver;

            HeldGlobalMemoryFile gameFile(path());
            if (begun.atTheOpen) {
                ASSERT_TRUE(OpenGlobalMemoryFile(gameFile, true));
                StartRecordSearch(gameFile);
            }
            if (begun.givenUp)
                CloseGlobalMemoryFile(gameFile);
            RecordPlace place;
            ASSERT_TRUE(CheckCarRecord(gameFile, car, place));
            EXPECT_EQ(place.position, halves.anchorEnd + 3148);
            const CarConfigRecord record = PatternRecord(60, 0);
            ASSERT_TRUE(WriteCarRecord(gameFile, place, record, kAllRecordBlocks));
            CarConfigRecord read = {};
            ASSERT_TRUE(ReadCarRecord(gameFile, place, read, kAllRecordBlocks));
            // Only the first 76 bytes pass through the file, so the rest of the two records may
            // differ.
            EXPECT_EQ(Slice(BytesOf(read), 0, 76), Slice(BytesOf(record), 0, 76));
            EXPECT_TRUE(driver.Seen().empty());
            // The file is closed before the delete, and the next case needs it free for
            // PutMarkerAt.
            CloseGlobalMemoryFile(gameFile);
            DeleteFileA(path().c_str());
        }
}

TEST_F(RecordAccessTest, ARecordBeyondFourGibibytesIsFoundAndWrittenInItsPlace)
{
    // Sparse on the host's disk. Through 32-bit positions the marker would seem to lie at 64
    // and the record would be written 4 GiB too early.
    const std::int64_t markerOffset = (std::int64_t(1) << 32) + 64;
    // Ends exactly with the record: the marker, the 3148 bytes up to the record and its 316 bytes.
    const std::int64_t length = markerOffset + 4 + 3148 + 316;
    SetFileLength(path(), length);
    PutMarkerAt(path(), markerOffset);
    DialogDriver driver;

    HeldGlobalMemoryFile gameFile(path());
    RecordPlace place;
    ASSERT_TRUE(CheckCarRecord(gameFile, car, place));
    EXPECT_EQ(place.position, markerOffset + 4 + 3148);
    EXPECT_EQ(place.fileLength, length);
    const CarConfigRecord record = PatternRecord(90, 0);
    ASSERT_TRUE(WriteCarRecord(gameFile, place, record, kAllRecordBlocks));
    CarConfigRecord read = {};
    ASSERT_TRUE(ReadCarRecord(gameFile, place, read, kAllRecordBlocks));
    EXPECT_EQ(Slice(BytesOf(read), 0, 76), Slice(BytesOf(record), 0, 76));
    // The record is overwritten in place, so the file must not grow.
    EXPECT_EQ(FileSizeOf(path()), length);
    EXPECT_TRUE(driver.Seen().empty());
    DeleteFileA(path().c_str());
}

} // namespace
