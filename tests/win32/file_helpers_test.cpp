/*
 * Runs the program's file, copy, flush, listing and folder-dialog helpers against real files in a
 * scratch folder, and checks both what they return and what they leave on disk. The fixture resets
 * the program's global state and makes a folder named after the running test, and the tests build
 * their paths by appending names to it. Where a box or folder dialog comes up, a DialogDriver gets
 * its answers before the call and is asked afterwards what it saw. The copy hook is global as
 * well, so the test that sets it also has to clear it.
 */
#include "win32/file_helpers.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "tests/support/dialog_driver.h"
#include "tests/support/scratch.h"
#include "win32/file_copy.h"
#include "win32/folder_dialog.h"
#include "win32/mod_state.h"

namespace {

class FileHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // modState outlives a test. Without the reset, an owner window stored by one test would
        // still be set in the next.
        modState = ModState{};
        folder = MakeScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Ends in a backslash: the tests append file names directly, without a separator of their own.
    std::string folder;
};

TEST_F(FileHelpers, RequireFileNamesTheMissingFileInFull)
{
    const OwnerWindow owner;
    // RequireFile takes only a path, so the owner expected for its box has to reach it through
    // modState.
    modState.ownerWindow = owner.window;
    DialogDriver dialogs;
    // The folder MOD does not exist either, which is why the expected reason is
    // ERROR_PATH_NOT_FOUND and not ERROR_FILE_NOT_FOUND.
    const std::string missing = folder + "MOD\\README.TXT";
    EXPECT_FALSE(RequireFile(missing));
    ASSERT_EQ(dialogs.Seen().size(), 1u);
    EXPECT_EQ(dialogs.Seen()[0], InformationBox(WithSystemReason("Failed to open file: " + missing,
                                                                 ERROR_PATH_NOT_FOUND),
                                                "", owner.window));

    // Forgets the first box, so that the empty list below speaks for the second call alone. A file
    // of no bytes is enough for RequireFile: it has to open, not to hold anything.
    dialogs.Clear();
    WriteFileBytes(folder + "empty", {});
    EXPECT_TRUE(RequireFile(folder + "empty"));
    EXPECT_TRUE(dialogs.Seen().empty());
}

TEST_F(FileHelpers, AFolderListingFindsEachNameCaseAsideAndLeavesAnyNameOpenWithoutOne)
{
    WriteFileBytes(folder + "GEOMETRY.BIN", Bytes(300, 1));
    MakeFolder(folder + "sub");
    const FolderListing listing = ListFolder(folder);
    ASSERT_TRUE(listing.listed);
    struct Case {
        const char* name;
        bool listed;
    };
    // Besides exact and differently cased names, the table holds one that is longer than a listed
    // name and one that is its beginning. Both must fail, so a match has to cover the whole name.
    const Case cases[] = {{"GEOMETRY.BIN", true},      {"geometry.bin", true}, {"sub", true},
                          {"GEOMETRY.BIN.NEW", false}, {"GEOMETRY", false},    {"none", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MayHold(listing, c.name), c.listed);
        EXPECT_EQ(FindListed(listing, c.name) != nullptr, c.listed);
    }
    const ListedEntry* geometry = FindListed(listing, "geometry.bin");
    // Stops the test here, since the next lines read through the pointer.
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->length, 300u);
    EXPECT_EQ(geometry->attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(FindListed(listing, "sub")->attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // A folder that cannot be listed rules no name out.
    const FolderListing none = ListFolder(folder + "none\\");
    EXPECT_FALSE(none.listed);
    EXPECT_TRUE(MayHold(none, "GEOMETRY.BIN"));
    // A null entry alone does not prove that a name is absent: for a folder that was not listed,
    // FindListed gives null while MayHold still answers true. Code that wants to skip work for an
    // absent name has to ask MayHold.
    EXPECT_EQ(FindListed(none, "GEOMETRY.BIN"), nullptr);
}

TEST_F(FileHelpers, CanOpenFileIsFalseForMissingFilesAndFolders)
{
    WriteFileBytes(folder + "one", {1});
    EXPECT_TRUE(CanOpenFile(folder + "one"));
    EXPECT_FALSE(CanOpenFile(folder + "none"));
    MakeFolder(folder + "sub");
    // The folder exists under that name, yet counts as a file that cannot be opened.
    EXPECT_FALSE(CanOpenFile(folder + "sub"));
}

TEST_F(FileHelpers, GetFileLengthIsZeroForMissingAndEmptyFilesAndWholeBeyond4GiB)
{
    WriteFileBytes(folder + "empty", {});
    WriteFileBytes(folder + "record", Bytes(84, 7));
    // Zero stands for a missing file as well as for an empty one. A caller that must tell them
    // apart needs RecordedFileLength, which gives -1 for the missing one.
    EXPECT_EQ(GetFileLength(folder + "none"), 0);
    EXPECT_EQ(GetFileLength(folder + "empty"), 0);
    EXPECT_EQ(GetFileLength(folder + "record"), 84);
    // Sparse on the host's disk; a 32-bit length would make it a 100-byte file.
    SetFileLength(folder + "huge", (1LL << 32) + 100);
    EXPECT_EQ(GetFileLength(folder + "huge"), (1LL << 32) + 100);
    DeleteFileA((folder + "huge").c_str());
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
    // The result is true only when all the bytes asked for arrive, but a short read still leaves
    // its bytes in the buffer: 20 bytes from offset 40 of a 50-byte file give false with 10 bytes
    // written. A count of zero succeeds.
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
        // 84 bytes hold the largest count in the table, and the filler 0xEE shows up writes beyond
        // the bytes that the file supplied.
        Bytes buffer(84, 0xEE);
        EXPECT_EQ(ReadFileRange(buffer.data(), path, c.count, c.offset), c.result);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            // The offset is turned into an index only for bytes that come from the file. The case
            // with offset -1 expects none, so it never indexes the content.
            const std::uint8_t expected =
                    i < c.bytesFromFile ? content[static_cast<std::size_t>(c.offset) + i] : 0xEE;
            ASSERT_EQ(buffer[i], expected) << "buffer byte " << i;
        }
    }
    // A null buffer gives false even though the range itself lies within the file.
    EXPECT_FALSE(ReadFileRange(nullptr, path, 10, 0));
    std::uint8_t one = 0;
    EXPECT_FALSE(ReadFileRange(&one, folder + "none", 1, 0));
}

TEST_F(FileHelpers, SaveRecordFileReplacesAReadOnlyFileWithExactly84Bytes)
{
    const std::string path = folder + "CARSETUP_UNINSTALL";
    // Longer than a record on purpose: writing 84 bytes over the old file without shortening it
    // would leave 116 old bytes behind, and the comparison below would fail.
    WriteFileBytes(path, Bytes(200, 0x11));
    SetReadOnly(path, true);
    const Bytes record = PatternBytes(84, 5);
    EXPECT_TRUE(SaveRecordFile(path, record.data()));
    EXPECT_EQ(ReadFileBytes(path), record);
    EXPECT_FALSE(IsReadOnly(path));

    // The same call also has to work where there is no file to replace.
    EXPECT_TRUE(SaveRecordFile(folder + "new", record.data()));
    EXPECT_EQ(ReadFileBytes(folder + "new"), record);
    // The file was written under another name first; nothing of that is left.
    EXPECT_FALSE(FileExists(StagingPathOf(path)));
    EXPECT_FALSE(FileExists(StagingPathOf(folder + "new")));
}

TEST_F(FileHelpers, SaveRecordFileLeavesNothingWhereItCannotSave)
{
    // A folder of the file's name cannot be replaced: nothing of the attempt stays behind.
    const std::string path = folder + "CARSETUP_UNINSTALL";
    MakeFolder(path);
    const Bytes record(84, 1);
    EXPECT_FALSE(SaveRecordFile(path, record.data()));
    // FileExists counts files only, so the folder that still stands at this path does not make it
    // true.
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(StagingPathOf(path)));
}

TEST_F(FileHelpers, MoveAndRemoveWorkOnFilesOnly)
{
    WriteFileBytes(folder + "a", {1});
    WriteFileBytes(folder + "b", {2});
    // The last argument allows replacing. The refused move must leave its source in place, or the
    // next move would have nothing to move.
    EXPECT_FALSE(MoveFileTo(folder + "a", folder + "b", false));
    EXPECT_TRUE(MoveFileTo(folder + "a", folder + "b", true));
    EXPECT_EQ(ReadFileBytes(folder + "b"), Bytes{1});
    EXPECT_FALSE(FileExists(folder + "a"));

    SetReadOnly(folder + "b", true);
    EXPECT_TRUE(RemoveFile(folder + "b"));
    EXPECT_FALSE(PathExists(folder + "b"));
    // True means that no file is there afterwards, not that one was deleted, so a missing file
    // counts as success.
    EXPECT_TRUE(RemoveFile(folder + "never there"));
    MakeFolder(folder + "sub");
    EXPECT_TRUE(RemoveFile(folder + "sub")); // no file there; the folder is not the program's
    EXPECT_TRUE(PathExists(folder + "sub"));
    EXPECT_FALSE(IsFile(folder + "sub"));
}

TEST_F(FileHelpers, WhileFolderPathsAreHeldAFolderSwappedForALinkIsRefused)
{
    // The game's folder "car" is a link to "a"; midway it comes to point to "b", which holds a
    // file of the same name. Held, the checks stand against "a" and refuse the file in "b";
    // after, the link is a folder as any other.
    MakeFolder(folder + "a");
    MakeFolder(folder + "b");
    WriteFileBytes(folder + "a\\GEOMETRY.BIN", {1});
    WriteFileBytes(folder + "b\\GEOMETRY.BIN", {2});
    const std::string car = folder + "car";
    const std::string file = car + "\\GEOMETRY.BIN";
    ASSERT_TRUE(MakeSymbolicLink(folder + "a", car));
    {
        // The hold lasts to the end of this block. The same checks after the block show that its
        // end lifts the refusal.
        const FolderPathsHeld held;
        // This check is made while the link still leads to "a", before the swap that the hold has
        // to notice.
        EXPECT_FALSE(IsLink(file));
        ASSERT_TRUE(RemoveSymbolicLink(car));
        ASSERT_TRUE(MakeSymbolicLink(folder + "b", car));
        // The file in "b" is an ordinary one. IsLink answers true because the path to it now leads
        // elsewhere than when the hold began.
        EXPECT_TRUE(IsLink(file));
        EXPECT_FALSE(MoveFileTo(file, car + "\\GEOMETRY.BIN.BAK", false));
        EXPECT_FALSE(RemoveFile(file));
        // The byte 2 still in place shows that the refused move and the refused removal did not
        // touch the file behind the new link.
        EXPECT_EQ(ReadFileBytes(folder + "b\\GEOMETRY.BIN"), Bytes{2});
    }
    EXPECT_FALSE(IsLink(file));
    EXPECT_TRUE(MoveFileTo(file, car + "\\GEOMETRY.BIN.BAK", false));
    EXPECT_EQ(ReadFileBytes(folder + "b\\GEOMETRY.BIN.BAK"), Bytes{2});
    EXPECT_TRUE(RemoveSymbolicLink(car));
}

TEST_F(FileHelpers, ReadFileStartReadsUpToItsCapacityThroughOneOpen)
{
    const Bytes content = PatternBytes(50, 3);
    WriteFileBytes(folder + "fifty", content);
    WriteFileBytes(folder + "empty", {});
    MakeFolder(folder + "sub");
    struct Case {
        const char* what;
        std::string path;
        std::size_t capacity;
        StartRead result;
        std::size_t got;
    };
    // Unlike ReadFileRange, a read that ends early is a success here: 85 bytes asked of a 50-byte
    // file give Read with a count of 50. An empty file gives Read with 0, and only the result
    // tells it from a file that did not open.
    const Case cases[] = {
            {"less than the file", folder + "fifty", 20, StartRead::Read, 20},
            {"more than the file", folder + "fifty", 85, StartRead::Read, 50},
            {"an empty file", folder + "empty", 85, StartRead::Read, 0},
            {"no file", folder + "none", 85, StartRead::NotOpened, 0},
            {"a folder", folder + "sub", 85, StartRead::NotOpened, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes buffer(85, 0xEE);
        // No case expects 99, so the check below also proves that the count is set to 0 when the
        // file does not open.
        std::size_t got = 99;
        EXPECT_EQ(ReadFileStart(buffer.data(), c.path, c.capacity, got), c.result);
        EXPECT_EQ(got, c.got);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], i < c.got ? content[i] : 0xEE) << "buffer byte " << i;
    }

    // A file held by another program without read sharing does not open.
    HANDLE held = CreateFileA((folder + "fifty").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::uint8_t one = 0;
    std::size_t got = 99;
    EXPECT_EQ(ReadFileStart(&one, folder + "fifty", 1, got), StartRead::NotOpened);
    CloseHandle(held);
}

TEST_F(FileHelpers, LengthsComeFromTheFileSystemAndFromTheFlush)
{
    WriteFileBytes(folder + "record", Bytes(84, 7));
    WriteFileBytes(folder + "empty", {});
    MakeFolder(folder + "sub");
    EXPECT_EQ(RecordedFileLength(folder + "record"), 84);
    EXPECT_EQ(RecordedFileLength(folder + "empty"), 0);
    // Here -1 means that there is no file, and a folder counts as none. Zero is left for a file
    // that is really empty.
    EXPECT_EQ(RecordedFileLength(folder + "none"), -1);
    EXPECT_EQ(RecordedFileLength(folder + "sub"), -1);
    // Sparse on the host's disk; a 32-bit length would make it a 100-byte file.
    SetFileLength(folder + "huge", (1LL << 32) + 100);
    EXPECT_EQ(RecordedFileLength(folder + "huge"), (1LL << 32) + 100);
    // Starts from a value that is no length, so that a FlushFile which forgot to report one would
    // be noticed.
    std::int64_t length = -1;
    EXPECT_TRUE(FlushFile(folder + "huge", &length));
    EXPECT_EQ(length, (1LL << 32) + 100);
    DeleteFileA((folder + "huge").c_str());

    SetReadOnly(folder + "record", true);
    length = -1;
    EXPECT_TRUE(FlushFile(folder + "record", &length));
    EXPECT_EQ(length, 84);
    // Set back to -1 because the call above stored 84. The check after the failed flush then shows
    // that a failure leaves the caller's variable alone.
    length = -1;
    EXPECT_FALSE(FlushFile(folder + "none", &length));
    EXPECT_EQ(length, -1);
}

TEST_F(FileHelpers, FlushFileKeepsTheBytesAndFailsWhereItCannotWrite)
{
    // A file marked read-only is flushed and loses its mark, which no file that the commands
    // placed may keep; one held by another program without write sharing (for longer than a
    // brief lock), a folder or no file at all cannot be flushed.
    const Bytes bytes = PatternBytes(300, 7);
    WriteFileBytes(folder + "plain", bytes);
    EXPECT_TRUE(FlushFile(folder + "plain"));
    WriteFileBytes(folder + "read-only", bytes);
    SetReadOnly(folder + "read-only", true);
    EXPECT_TRUE(FlushFile(folder + "read-only"));
    EXPECT_FALSE(IsReadOnly(folder + "read-only"));
    EXPECT_EQ(ReadFileBytes(folder + "read-only"), bytes);

    // This handle lets others read but not write. FlushFile needs write access to flush, so its
    // open must fail for as long as the handle is held.
    HANDLE held = CreateFileA((folder + "plain").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FlushFile(folder + "plain"));
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(folder + "plain"), bytes);
    MakeFolder(folder + "sub");
    EXPECT_FALSE(FlushFile(folder + "sub"));
    EXPECT_FALSE(FlushFile(folder + "none"));
    // A flush of a missing file must not create it.
    EXPECT_FALSE(FileExists(folder + "none"));
}

TEST_F(FileHelpers, FlushFolderTakesAFolderWithOrWithoutItsBackslash)
{
    // A folder opens only with backup semantics, and takes a flush only through an open that
    // may write to it.
    MakeFolder(folder + "sub");
    WriteFileBytes(folder + "sub\\file", Bytes(3, 1));
    EXPECT_TRUE(FlushFolder(folder + "sub"));
    EXPECT_TRUE(FlushFolder(folder + "sub\\"));
    EXPECT_EQ(ReadFileBytes(folder + "sub\\file"), Bytes(3, 1));
    // A missing folder is a failure, even when written with its backslash.
    EXPECT_FALSE(FlushFolder(folder + "none\\"));
}

TEST_F(FileHelpers, SaveRecordFileTouchesNothingWithoutData)
{
    const std::string path = folder + "CARSETUP_UNINSTALL";
    WriteFileBytes(path, Bytes(200, 0x11));
    SetReadOnly(path, true);
    // The missing data has to be noticed before the old file is touched. A save that succeeds
    // clears the read-only mark, so a mark that is still set shows that the work never began.
    EXPECT_FALSE(SaveRecordFile(path, nullptr));
    EXPECT_EQ(ReadFileBytes(path), Bytes(200, 0x11));
    EXPECT_TRUE(IsReadOnly(path));
    SetReadOnly(path, false);

    const Bytes record(84, 1);
    // The folder is not created on the way: a path into a missing one simply fails.
    EXPECT_FALSE(SaveRecordFile(folder + "no such folder\\file", record.data()));
}

TEST_F(FileHelpers, CopyFileToReplacesOnlyWhenTold)
{
    const Bytes source = PatternBytes(300, 1), target = PatternBytes(100, 2);
    WriteFileBytes(folder + "source", source);
    WriteFileBytes(folder + "target", target);

    EXPECT_FALSE(CopyFileTo(folder + "source", folder + "target", false));
    EXPECT_EQ(ReadFileBytes(folder + "target"), target);
    EXPECT_TRUE(CopyFileTo(folder + "source", folder + "target", true));
    EXPECT_EQ(ReadFileBytes(folder + "target"), source);
    EXPECT_TRUE(CopyFileTo(folder + "source", folder + "fresh", false));
    EXPECT_EQ(ReadFileBytes(folder + "fresh"), source);
    // Allowed to replace, a copy without a source still fails, and must not leave an empty target
    // behind.
    EXPECT_FALSE(CopyFileTo(folder + "none", folder + "other", true));
    EXPECT_FALSE(FileExists(folder + "other"));
}

struct CopyStep {
    std::string source;
    std::int64_t copied, length;
    // std::vector compares its elements with this, which the check of the recorded steps relies
    // on.
    bool operator==(const CopyStep& other) const
    {
        return source == other.source && copied == other.copied && length == other.length;
    }
};
// Lies outside the test because the hook's lambda captures nothing and can reach only names of
// this kind.
std::vector<CopyStep> copySteps;

TEST_F(FileHelpers, CopyFileToTellsTheHookAfterEachMebibyte)
{
    constexpr std::int64_t kMiB = 1024 * 1024;
    // Two whole mebibytes and 5 bytes, 2097157 in all. The hook is therefore due three times: at
    // 1048576, at 2097152 and at the end.
    const Bytes source = PatternBytes(static_cast<std::size_t>(2 * kMiB + 5), 3);
    WriteFileBytes(folder + "large", source);
    WriteFileBytes(folder + "empty", {});
    copySteps.clear();
    copyProgress = [](const std::string& path, std::int64_t copied, std::int64_t length) {
        copySteps.push_back({path, copied, length});
    };

    EXPECT_TRUE(CopyFileTo(folder + "large", folder + "large copy", false));
    // An empty file has nothing to report. Any call of the hook for it would add a fourth step and
    // fail the comparison below.
    EXPECT_TRUE(CopyFileTo(folder + "empty", folder + "empty copy", false));
    // The hook is global: left set, it would go on recording the copies of later tests.
    copyProgress = nullptr;
    EXPECT_EQ(ReadFileBytes(folder + "large copy"), source);
    EXPECT_TRUE(FileExists(folder + "empty copy"));
    const std::int64_t length = 2 * kMiB + 5;
    const std::vector<CopyStep> expected = {{folder + "large", kMiB, length},
                                            {folder + "large", 2 * kMiB, length},
                                            {folder + "large", length, length}};
    EXPECT_TRUE(copySteps == expected) << copySteps.size() << " steps";
}

TEST_F(FileHelpers, BrowseForGameFolderGivesTheChosenFolderWithABackslash)
{
    const std::string racing = folder + "Racing";
    MakeFolder(racing);
    const OwnerWindow owner;
    DialogDriver dialogs;
    // The answers are used up in the order given, one for each call below: a cancel, a folder and
    // a drive's root.
    dialogs.CancelFolder();
    dialogs.ChooseFolder(racing);
    dialogs.ChooseFolder("C:\\");

    EXPECT_EQ(BrowseForGameFolder(owner.window, "Locate Tarvex:Drovan main folder", 0), "");
    EXPECT_EQ(BrowseForGameFolder(owner.window, "Locate Tarvex:Drovan main folder", 0),
              racing + "\\");
    // The backslash is added whatever the path ends in, so the root "C:\", which brings its own,
    // comes back with two.
    EXPECT_EQ(BrowseForGameFolder(owner.window, "Locate Tarvex:Drovan main folder", 0), "C:\\\\");

    ASSERT_EQ(dialogs.Seen().size(), 3u);
    for (const SeenDialog& dialog : dialogs.Seen()) {
        EXPECT_TRUE(dialog.isFolderDialog);
        EXPECT_EQ(dialog.owner, owner.window);
    }
}

TEST_F(FileHelpers, BrowseForGameFolderTakesATypedPathAndStartsAtTheLastChoice)
{
    const std::string racing = folder + "Racing";
    const std::string typed = folder + "Typed Game";
    MakeFolder(racing);
    MakeFolder(typed);
    const OwnerWindow owner;
    DialogDriver dialogs;
    const UINT flags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_NONEWFOLDERBUTTON;
    // Six answers for the six calls below. KeepFolder accepts what the dialog has selected when it
    // opens, which shows that it opens at the last choice: "Racing" after the first call, "Typed
    // Game" after the third.
    dialogs.ChooseFolder(racing);
    dialogs.KeepFolder();
    dialogs.TypeFolder(typed);
    dialogs.KeepFolder();
    // Text that names no folder leaves the selection as it stands.
    dialogs.TypeFolder(folder + "none");
    // Written with slashes and a separator at its end, it is the same folder.
    std::string slashed = racing + "/";
    // Turns every separator around. The result must still be the usual path with backslashes and
    // just one at its end.
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    dialogs.TypeFolder(slashed);

    const char title[] = "Locate Tarvex:Drovan main folder";
    EXPECT_EQ(BrowseForGameFolder(owner.window, title, flags), racing + "\\");
    EXPECT_EQ(BrowseForGameFolder(owner.window, title, flags), racing + "\\");
    EXPECT_EQ(BrowseForGameFolder(owner.window, title, flags), typed + "\\");
    EXPECT_EQ(BrowseForGameFolder(owner.window, title, flags), typed + "\\");
    // The typed folder does not exist, so the answer is the selection that the dialog opened with,
    // the one from the call before.
    EXPECT_EQ(BrowseForGameFolder(owner.window, title, flags), typed + "\\");
    EXPECT_EQ(BrowseForGameFolder(owner.window, title, flags), racing + "\\");
    ASSERT_EQ(dialogs.Seen().size(), 6u);
    for (const SeenDialog& dialog : dialogs.Seen())
        EXPECT_TRUE(dialog.isFolderDialog);
}

TEST_F(FileHelpers, BrowseForGameFolderGivesANameOutsideTheCodePageAsItIs)
{
    // The full-width name would come back as "Game" through the narrow call: another folder.
    // The wide call's name comes back whole, in UTF-8.
    MakeFolder(folder + "Game");
    const std::wstring wideFolder = Utf16TextOf(folder);
    const std::wstring names[] = {L"\xFF27\xFF41\xFF4D\xFF45", L"\x0418\x0433\x0440\x0430"};
    // Made through the wide call, since the narrow one could not spell these names in every code
    // page.
    for (const std::wstring& name : names)
        ASSERT_TRUE(CreateDirectoryW((wideFolder + name).c_str(), nullptr)) << GetLastError();
    const OwnerWindow owner;
    for (const std::wstring& name : names) {
        const std::wstring chosen = wideFolder + name;
        SCOPED_TRACE(name.size());
        // A new driver for each name, so that the count of dialogs seen starts again from zero.
        DialogDriver dialogs;
        dialogs.ChooseFolder(chosen);

        EXPECT_EQ(BrowseForGameFolder(owner.window, "Locate Tarvex:Drovan main folder", 0),
                  Utf8TextOf(chosen) + "\\");
        ASSERT_EQ(dialogs.Seen().size(), 1u);
        EXPECT_TRUE(dialogs.Seen()[0].isFolderDialog);
    }
}

} // namespace
