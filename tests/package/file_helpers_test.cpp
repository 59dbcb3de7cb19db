/*
 * Checks the file helpers on real files in a scratch folder, and the two helpers that show dialogs
 * through a DialogDriver, which answers and records them. Failures are expected as return values:
 * false, a length of 0, an empty FileBuffer or an empty path. Many tests also check what a failed
 * call leaves behind, in the caller's buffer or on the disk. LoadWholeFile fills a buffer that
 * ReleaseFileBuffer later empties.
 */
#include "package/file_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "package/mod_state.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/scratch.h"

namespace {

class FileHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // modState is global: without the reset, a window handle set by one test would reach the
        // next one after the window was destroyed.
        modState = ModState{};
        folder = MakeScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Ends in a backslash, since the tests append file names to it directly.
    std::string folder;
};

TEST_F(FileHelpers, RequireFileNamesTheMissingFileInFull)
{
    // A real window, never made visible, so that the test can tell whether the box belongs to
    // modState.ownerWindow.
    modState.ownerWindow = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr,
                                           nullptr, nullptr, nullptr);
    DialogDriver dialogs;
    const std::string missing = folder + "MOD\\README.TXT";
    EXPECT_FALSE(RequireFile(missing));
    ASSERT_EQ(dialogs.Seen().size(), 1u);
    EXPECT_EQ(dialogs.Seen()[0],
              InformationBox("Failed to open file: " + missing, "", modState.ownerWindow));

    dialogs.Clear();
    // An empty file still counts as present: only opening it matters, not its length.
    WriteFileBytes(folder + "empty", {});
    EXPECT_TRUE(RequireFile(folder + "empty"));
    EXPECT_TRUE(dialogs.Seen().empty());
    DestroyWindow(modState.ownerWindow);
}

TEST_F(FileHelpers, CanOpenFileIsFalseForMissingFilesAndFolders)
{
    WriteFileBytes(folder + "one", {1});
    EXPECT_TRUE(CanOpenFile(folder + "one"));
    EXPECT_FALSE(CanOpenFile(folder + "none"));
    // The folder exists, so a mere check for existence would wrongly pass here.
    MakeFolder(folder + "sub");
    EXPECT_FALSE(CanOpenFile(folder + "sub"));
}

TEST_F(FileHelpers, GetFileLengthIsZeroForMissingAndEmptyFiles)
{
    WriteFileBytes(folder + "empty", {});
    WriteFileBytes(folder + "record", Bytes(84, 7));
    // A result of 0 therefore does not tell a missing file from an empty one.
    EXPECT_EQ(GetFileLength(folder + "none"), 0);
    EXPECT_EQ(GetFileLength(folder + "empty"), 0);
    EXPECT_EQ(GetFileLength(folder + "record"), 84);
}

TEST_F(FileHelpers, ReadFileRangeReadsAllOrReportsFalse)
{
    const Bytes content = PatternBytes(50, 9);
    const std::string path = folder + "fifty";
    WriteFileBytes(path, content);

    struct Case {
        const char* what;
        std::uint32_t count;
        std::int32_t offset;
        bool result;
        std::size_t bytesFromFile; // how many leading buffer bytes receive file bytes
    };
    // A false result does not mean an untouched buffer: 20 bytes from offset 40 of the 50-byte
    // file deliver the last 10 and then report false. Offsets outside the file deliver nothing.
    const Case cases[] = {
        {"the whole file", 50, 0, true, 50},
        {"a middle range", 10, 20, true, 10},
        {"nothing", 0, 0, true, 0},
        {"more than the file holds", 84, 0, false, 50},
        {"a range that runs past the end", 20, 40, false, 10},
        {"at the end", 1, 50, false, 0},
        {"beyond the end", 4, 80, false, 0},
        {"before the start", 4, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As long as the largest count in the table, 84, and filled with a marker so that bytes
        // the call did not write can be recognized.
        Bytes buffer(84, 0xEE);
        EXPECT_EQ(ReadFileRange(buffer.data(), path, c.count, c.offset), c.result);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            // For the middle range, buffer byte 0 is content[20] and byte 10 is still 0xEE. The
            // content is indexed only below bytesFromFile, so the offsets -1 and 80 never reach
            // it.
            const std::uint8_t expected =
                i < c.bytesFromFile ? content[static_cast<std::size_t>(c.offset) + i] : 0xEE;
            ASSERT_EQ(buffer[i], expected) << "buffer byte " << i;
        }
    }
    // The range itself is readable, so the null buffer alone causes the refusal.
    EXPECT_FALSE(ReadFileRange(nullptr, path, 10, 0));
    std::uint8_t one = 0;
    EXPECT_FALSE(ReadFileRange(&one, folder + "none", 1, 0));
}

TEST_F(FileHelpers, LoadWholeFileRefusesMissingAndEmptyFiles)
{
    WriteFileBytes(folder + "empty", {});
    for (const char* name : {"empty", "none"}) {
        SCOPED_TRACE(name);
        FileBuffer buffer;
        // An empty file is refused like a missing one, so a successful load has at least one byte.
        EXPECT_FALSE(LoadWholeFile(buffer, folder + name));
        EXPECT_EQ(buffer.data, nullptr);
        EXPECT_EQ(buffer.size, 0u);
        EXPECT_EQ(buffer.position, 0u);
    }
}

TEST_F(FileHelpers, LoadWholeFileHoldsTheFileAndLeavesThePositionAlone)
{
    const Bytes content = PatternBytes(10, 4);
    WriteFileBytes(folder + "ten", content);
    FileBuffer buffer;
    ASSERT_TRUE(LoadWholeFile(buffer, folder + "ten"));
    ASSERT_EQ(buffer.size, 10u);
    EXPECT_EQ(Bytes(buffer.data, buffer.data + buffer.size), content);
    EXPECT_EQ(buffer.position, 0u);
    // The comparison has to come before this call, which sets data back to null and size to 0.
    ReleaseFileBuffer(buffer);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);
}

TEST_F(FileHelpers, LoadWholeFileRefusesAFileTooLargeForMemory)
{
    // Nearly 2 GB, sparse on the host's disk: more than a 32-bit process can allocate.
    const std::string path = folder + "huge";
    SetFileLength(path, 2000000000);

    FileBuffer buffer;
    // Memory that cannot be had must come back as false with an empty buffer, not as an exception.
    EXPECT_FALSE(LoadWholeFile(buffer, path));
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);
    // Removed at once so that a file of this length does not stay in the scratch folder.
    DeleteFileA(path.c_str());
}

TEST_F(FileHelpers, SaveRecordFileReplacesAReadOnlyFileWithExactly84Bytes)
{
    const std::string path = folder + "CARSETUP_UNINSTALL";
    // Longer than a record: writing over it without cutting it would leave 116 old bytes at the
    // end.
    WriteFileBytes(path, Bytes(200, 0x11));
    SetReadOnly(path, true);
    const Bytes record = PatternBytes(84, 5);
    EXPECT_TRUE(SaveRecordFile(path, record.data()));
    EXPECT_EQ(ReadFileBytes(path), record);
    // The mark is not carried over to the new content.
    EXPECT_FALSE(IsReadOnly(path));

    EXPECT_TRUE(SaveRecordFile(folder + "new", record.data()));
    EXPECT_EQ(ReadFileBytes(folder + "new"), record);
}

TEST_F(FileHelpers, SaveRecordFileTouchesNothingWithoutData)
{
    const std::string path = folder + "CARSETUP_UNINSTALL";
    WriteFileBytes(path, Bytes(200, 0x11));
    SetReadOnly(path, true);
    // The missing data has to be noticed before the mark is cleared or the file is opened for
    // writing, either of which would already change the old file.
    EXPECT_FALSE(SaveRecordFile(path, nullptr));
    EXPECT_EQ(ReadFileBytes(path), Bytes(200, 0x11));
    EXPECT_TRUE(IsReadOnly(path));
    // Windows does not delete a read-only file, so the mark is taken off again.
    SetReadOnly(path, false);

    const Bytes record(84, 1);
    // The data is good here; the call fails because it does not create the folder.
    EXPECT_FALSE(SaveRecordFile(folder + "no such folder\\file", record.data()));
}

TEST_F(FileHelpers, CopyFileToReplacesOnlyWhenTold)
{
    // Different lengths, so a copy that left part of the old target would be noticed.
    const Bytes source = PatternBytes(300, 1), target = PatternBytes(100, 2);
    WriteFileBytes(folder + "source", source);
    WriteFileBytes(folder + "target", target);

    EXPECT_FALSE(CopyFileTo(folder + "source", folder + "target", false));
    EXPECT_EQ(ReadFileBytes(folder + "target"), target);
    EXPECT_TRUE(CopyFileTo(folder + "source", folder + "target", true));
    EXPECT_EQ(ReadFileBytes(folder + "target"), source);
    EXPECT_TRUE(CopyFileTo(folder + "source", folder + "fresh", false));
    EXPECT_EQ(ReadFileBytes(folder + "fresh"), source);
    // Permission to replace does not help without a source, and no empty target may be left.
    EXPECT_FALSE(CopyFileTo(folder + "none", folder + "other", true));
    EXPECT_FALSE(FileExists(folder + "other"));
}

TEST_F(FileHelpers, BrowseForGameFolderGivesTheChosenFolderWithABackslash)
{
    // Given without a closing backslash, so the result shows that the call adds it.
    const std::string racing = folder + "Racing";
    MakeFolder(racing);
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    DialogDriver dialogs;
    // Answers are used in the order they are queued, one for each call below; the cancelled dialog
    // comes first and gives the empty path.
    dialogs.CancelFolder();
    dialogs.ChooseFolder(racing);
    dialogs.ChooseFolder("C:\\");

    EXPECT_EQ(BrowseForGameFolder(owner, "Locate Tarvex:Drovan main folder", 0), "");
    EXPECT_EQ(BrowseForGameFolder(owner, "Locate Tarvex:Drovan main folder", 0), racing + "\\");
    EXPECT_EQ(BrowseForGameFolder(owner, "Locate Tarvex:Drovan main folder", 0), "C:\\\\");

    ASSERT_EQ(dialogs.Seen().size(), 3u);
    // The cancelled dialog is among the three, so it too must have had the given owner.
    for (const SeenDialog& dialog : dialogs.Seen()) {
        EXPECT_TRUE(dialog.isFolderDialog);
        EXPECT_EQ(dialog.owner, owner);
    }
    DestroyWindow(owner);
}

} // namespace
