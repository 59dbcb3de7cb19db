/*
 * Puts the install rules through tables of cases on a car folder that exists only as maps in
 * memory, so that a case can spoil the folder freely without a disk. Most tests start from the
 * same small folder, add or drop entries, and hand the rules a query whose callbacks look in those
 * maps. The answer, a path, a state or a step to take, is compared with the one written in the
 * case; an empty path means that nothing was found. The query points back at its folder, which
 * must outlive it.
 */
#include "rules/install_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/file_access.h"

namespace {

// A car folder held in memory, answering the rules' questions as a file system would.
struct MemoryFolder {
    std::map<std::string, std::string> files; // path: bytes
    // Kept apart from `files`: a path can be a link here without having any bytes, which is how
    // the link cases mark a backup that the folder does not hold.
    std::set<std::string> links;

    // The callbacks capture `this`, so they see changes made to the folder after the call, and a
    // query taken from one folder keeps asking that one even if the folder is copied.
    GameFolderQuery Query() const
    {
        GameFolderQuery query;
        // A file with no bytes still counts as a file, since only the key is looked up; a name
        // that is absent from the map is the one way to be missing.
        query.isFile = [this](const std::string& path) { return files.count(path) != 0; };
        query.isLink = [this](const std::string& path) { return links.count(path) != 0; };
        // -1 tells a missing file from an empty one, whose length is 0.
        query.fileLength = [this](const std::string& path) {
            const auto file = files.find(path);
            return file == files.end() ? std::int64_t{-1}
                                       : static_cast<std::int64_t>(file->second.size());
        };
        // Succeeds for a file shorter than `capacity` and gives what there is; only a missing file
        // makes it fail, and then `bytes` is left as it was.
        query.readStart = [this](const std::string& path, std::size_t capacity,
                                 std::string& bytes) {
            const auto file = files.find(path);
            if (file == files.end())
                return false;
            bytes = file->second.substr(0, capacity);
            return true;
        };
        return query;
    }
};

// The constants below are built from this one, and initialisation runs from top to bottom, so it
// has to stay first. The separator is "/" here, where the installer's own tests pass a backslash.
const GamePaths kPaths = GamePathsFor("G/", "CAR", '/');
const std::string kGeometry = kPaths.carFolder + "GEOMETRY.BIN";
const std::string kTextures = kPaths.carFolder + "TEXTURES.BIN";
const std::string kWorkRecord = WorkRecordPathOf(kPaths.carFolder);
const std::string kInstallRecord = InstallRecordPathOf(kPaths.carFolder);

// A car as the game has it: the three files the rules ask for, with no backup, leftover or record
// beside them. Each file has different bytes, so one cannot pass for another.
MemoryFolder CarFolder()
{
    MemoryFolder folder;
    folder.files[kPaths.globalMemoryFile] = "game";
    folder.files[kGeometry] = "geometry";
    folder.files[kTextures] = "textures";
    return folder;
}

// The table comes in near pairs that differ in one thing, such as a backup of 84 or 83 bytes, or a
// staged copy with and without the work record. Each pair marks the line between the program's own
// file and the player's.
TEST(InstallRules, ThePlayersFilesUnderTheProgramsNamesAreFoundUnlessTheWorkRecordOwnsThem)
{
    const std::string record = WorkRecordText();
    const std::string installed = InstallRecordText(true);
    std::string zeroed = record;
    // Overwrites 20 bytes from offset 10 with 20 zeros. The length does not change as long as the
    // record has at least 30 bytes, so the case differs from the whole record only in its content.
    zeroed.replace(10, 20, 20, '\0');
    struct PlayersCase {
        const char* name;
        std::map<std::string, std::string> added;
        // Decides whether the uninstall backup matters: 83 bytes under its name are the player's
        // file for a mod with configuration and are ignored for one without.
        bool hasConfig;
        // The one path reported, or "" when no file is in the way. Where both backups stand
        // unrecorded, the geometry's is the one named.
        std::string expected;
    };
    // A work record that is cut short or partly zeroed still owns the staged copy, because a power
    // cut can leave it so. Other text, or the whole record with one byte more, does not, and then
    // the record's own name is reported instead of the staged copy.
    const PlayersCase cases[] = {
            {"the car's own files alone", {}, true, ""},
            {"a whole uninstall backup",
             {{kPaths.uninstallBackup, std::string(84, 'u')}},
             true,
             ""},
            {"an uninstall backup one byte short",
             {{kPaths.uninstallBackup, std::string(83, 'u')}},
             true,
             kPaths.uninstallBackup},
            {"a short uninstall backup, for a mod without configuration",
             {{kPaths.uninstallBackup, std::string(83, 'u')}},
             false,
             ""},
            {"a staged copy without the work record",
             {{kTextures + ".NEW", "x"}},
             true,
             kTextures + ".NEW"},
            {"a file set aside without the work record",
             {{kGeometry + ".OLD", "x"}},
             true,
             kGeometry + ".OLD"},
            {"a staged copy beside the whole work record",
             {{kTextures + ".NEW", "x"}, {kWorkRecord, record}},
             true,
             ""},
            {"a staged copy beside a work record cut short",
             {{kTextures + ".NEW", "x"}, {kWorkRecord, record.substr(0, 7)}},
             true,
             ""},
            {"a staged copy beside a work record with zeros where bytes did not reach the disk",
             {{kTextures + ".NEW", "x"}, {kWorkRecord, zeroed}},
             true,
             ""},
            {"a file of the player's under the work record's name",
             {{kTextures + ".NEW", "x"}, {kWorkRecord, "my notes"}},
             true,
             kWorkRecord},
            {"the work record with a byte more", {{kWorkRecord, record + "!"}}, true, kWorkRecord},
            {"an uninstall backup one byte short beside the work record",
             {{kPaths.uninstallBackup, std::string(83, 'u')}, {kWorkRecord, record}},
             true,
             kPaths.uninstallBackup},
            {"a backup that no install recorded",
             {{kTextures + ".BAK", "x"}},
             false,
             kTextures + ".BAK"},
            {"both backups that no install recorded, beside the work record",
             {{kGeometry + ".BAK", "x"}, {kTextures + ".BAK", "x"}, {kWorkRecord, record}},
             true,
             kGeometry + ".BAK"},
            {"both backups beside the install record",
             {{kGeometry + ".BAK", "x"}, {kTextures + ".BAK", "x"}, {kInstallRecord, installed}},
             false,
             ""},
            {"a file of the player's under the install record's name",
             {{kInstallRecord, installed + "!"}},
             true,
             kInstallRecord},
    };
    for (const PlayersCase& players : cases) {
        SCOPED_TRACE(players.name);
        MemoryFolder folder = CarFolder();
        // insert() leaves a key that is already there alone, so a case can only add names that
        // CarFolder() does not hold; one of the car's own files listed here would keep its old
        // bytes without notice.
        folder.files.insert(players.added.begin(), players.added.end());
        EXPECT_EQ(FindPlayersFile(kPaths, players.hasConfig, folder.Query()), players.expected);
    }
}

TEST(InstallRules, APathIsTooLongOnlyPastWhatTheLongFormTakes)
{
    // Counted in UTF-16 characters, as the file calls take them: a Cyrillic letter is two bytes
    // of UTF-8 but one character.
    const std::string cyrillicLetter = "\xD0\x98";
    // Holds kLongestPath characters but twice as many bytes, so a check that counted bytes would
    // refuse it.
    std::string cyrillic;
    for (std::size_t i = 0; i < kLongestPath; ++i)
        cyrillic += cyrillicLetter;
    const std::string longest(kLongestPath, 'g');
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        // The first path over the limit in the order given, or "" when each one fits.
        std::string tooLong;
    };
    // In the fourth case the 300 characters pass, `longest` + "x" is one over and is named, and
    // `longest` + "y", also one over, is not reported.
    const Case cases[] = {
            {"paths beyond MAX_PATH", {std::string(300, 'g'), std::string(1000, 'h')}, ""},
            {"the longest path", {longest}, ""},
            {"the longest path in Cyrillic letters", {cyrillic}, ""},
            {"one character more, the first such path named",
             {std::string(300, 'g'), longest + "x", longest + "y"},
             longest + "x"},
            {"one Cyrillic letter more", {cyrillic + cyrillicLetter}, cyrillic + cyrillicLetter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindPathTooLong(c.paths), c.tooLong);
    }
}

TEST(InstallRules, TheChecksBeforeAnyChangeStopAtTheFirstFailureInTheCommandsOrder)
{
    // Each case spoils the game folder of the car, whose files are named below its folder, in
    // more than one way: the check that comes first in the commands' order is the one named.
    struct Expected {
        // A case that writes {} expects no failure: the check takes its zero value and the path is
        // empty, so the enumerator for success has to be the one with value 0.
        TargetCheck check;
        std::string path; // below the car's folder, or the global memory file's "GLOBAL"
    };
    struct Case {
        const char* what;
        std::string car;
        std::vector<std::string> removed;
        std::map<std::string, std::string> added;
        std::vector<std::string> links;
        // False stands for a package file that does not open. Its failure carries no path, so the
        // cases expect an empty one.
        bool packageOpens;
        // The two commands are expected apart because Restore original accepts folders that
        // Install refuses, for instance one whose geometry is gone while its recorded backup is
        // there to be put back.
        Expected install;
        Expected restore;
    };
    const std::string workRecord = WorkRecordText();
    // The car's name alone takes up the whole length allowed, so with the folder before it and a
    // file name after it the geometry's path is over the limit.
    const std::string longCar(kLongestPath, 'c');
    // One case a few lines, as laid out by hand.
    // clang-format off
    const Case cases[] = {
        {"nothing spoilt", "CAR", {}, {}, {}, true, {}, {}},
        {"no car named, nor any car file", "", {"GEOMETRY.BIN", "TEXTURES.BIN"}, {}, {}, true,
         {TargetCheck::CarFolderEmpty, ""}, {TargetCheck::CarFolderEmpty, ""}},
        {"a path too long, without a global memory file", longCar, {"GLOBAL"}, {}, {}, true,
         {TargetCheck::PathTooLong, "GEOMETRY.BIN"}, {TargetCheck::PathTooLong, "GEOMETRY.BIN"}},
        {"no global memory file, no geometry, a link", "CAR", {"GLOBAL", "GEOMETRY.BIN"}, {},
         {"TEXTURES.BIN"}, true,
         {TargetCheck::CannotOpen, "GLOBAL"}, {TargetCheck::CannotOpen, "GLOBAL"}},
        {"neither car file", "CAR", {"GEOMETRY.BIN", "TEXTURES.BIN"}, {}, {}, true,
         {TargetCheck::CannotOpen, "GEOMETRY.BIN"}, {TargetCheck::CannotOpen, "GEOMETRY.BIN"}},
        {"no geometry, but its backup", "CAR", {"GEOMETRY.BIN"},
         {{"GEOMETRY.BIN.BAK", "g"}, {"CARSETUP_INSTALLED", InstallRecordText(true)}}, {}, true,
         {TargetCheck::CannotOpen, "GEOMETRY.BIN"}, {}},
        {"no textures, set aside by an interrupted install", "CAR", {"TEXTURES.BIN"},
         {{"TEXTURES.BIN.OLD", "t"}, {"CARSETUP_INSTALLING", workRecord}}, {}, true,
         {TargetCheck::CannotOpen, "TEXTURES.BIN"}, {}},
        {"no textures, and a file of its aside name that no install left", "CAR",
         {"TEXTURES.BIN"}, {{"TEXTURES.BIN.OLD", "t"}}, {}, true,
         {TargetCheck::CannotOpen, "TEXTURES.BIN"}, {TargetCheck::CannotOpen, "TEXTURES.BIN"}},
        {"a package file gone, and a link", "CAR", {}, {}, {"GEOMETRY.BIN"}, false,
         {TargetCheck::ModPackage, ""}, {TargetCheck::ModPackage, ""}},
        {"a link, and a backup of the player's", "CAR", {}, {{"GEOMETRY.BIN.BAK", "g"}},
         {"TEXTURES.BIN"}, true,
         {TargetCheck::Link, "TEXTURES.BIN"}, {TargetCheck::Link, "TEXTURES.BIN"}},
        {"a backup of the player's", "CAR", {}, {{"TEXTURES.BIN.BAK", "t"}}, {}, true,
         {TargetCheck::PlayersFile, "TEXTURES.BIN.BAK"}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because the car's name differs: kPaths would be wrong for the
        // empty and the overlong one.
        const GamePaths paths = GamePathsFor("G/", c.car, '/');
        // "GLOBAL" is a stand-alone key, since that file lies outside the car's folder; other
        // names are simply put behind the folder's path.
        const auto pathOf = [&](const std::string& name) {
            return name == "GLOBAL" ? paths.globalMemoryFile : paths.carFolder + name;
        };
        MemoryFolder folder;
        for (const char* name : {"GLOBAL", "GEOMETRY.BIN", "TEXTURES.BIN"})
            folder.files[pathOf(name)] = name;
        // Removal comes before the additions, so a file that a case lists in both would end up
        // present.
        for (const std::string& name : c.removed)
            folder.files.erase(pathOf(name));
        for (const auto& added : c.added)
            folder.files[pathOf(added.first)] = added.second;
        for (const std::string& name : c.links)
            folder.links.insert(pathOf(name));
        const GameFolderQuery query = folder.Query();
        TargetOpens opens;
        // Opening is modelled as being there: a file removed from the map is one that does not
        // open. The callbacks hold `query` and `paths` by reference, and both live until the end
        // of the case.
        opens.globalMemoryFile = [&] { return query.isFile(paths.globalMemoryFile); };
        opens.carFile = [&](std::size_t asset) {
            return query.isFile(paths.carFolder + kAssetFiles[asset]);
        };
        opens.modPackage = [&] { return c.packageOpens; };
        // One folder serves both commands, as the rules are only given questions to ask and cannot
        // change it between the two runs.
        for (const GameCommand command : {GameCommand::Install, GameCommand::Restore}) {
            SCOPED_TRACE(command == GameCommand::Install ? "Install" : "Restore original");
            const Expected& expected = command == GameCommand::Install ? c.install : c.restore;
            const TargetFailure failure =
                    FirstTargetFailure(command, c.car, true, paths, opens, query);
            EXPECT_EQ(failure.check, expected.check);
            // An empty expectation has to skip pathOf(), which would turn "" into the car folder's
            // path and never match a failure without a path.
            EXPECT_EQ(failure.path, expected.path.empty() ? "" : pathOf(expected.path));
        }
    }
}

TEST(InstallRules, ALinkIsFoundAmongTheFilesThatAreMovedButNotAtTheGlobalMemoryFile)
{
    MemoryFolder folder = CarFolder();
    EXPECT_EQ(FindLink(kPaths, folder.Query()), "");
    // Marked as a link and still not reported: this file is not among those that are moved, so a
    // link there is no obstacle.
    folder.links.insert(kPaths.globalMemoryFile);
    EXPECT_EQ(FindLink(kPaths, folder.Query()), "");
    folder.links.insert(kTextures + ".BAK");
    EXPECT_EQ(FindLink(kPaths, folder.Query()), kTextures + ".BAK");
    // Added last but reported first: the answer follows the rules' own order of files, in which
    // the geometry comes before the textures' backup that is still marked.
    folder.links.insert(kGeometry);
    EXPECT_EQ(FindLink(kPaths, folder.Query()), kGeometry);
}

TEST(InstallRules, TheSavedRecordIsPutBackOnlyForTheInstallThatSavedIt)
{
    struct SavedCase {
        const char* name;
        std::map<std::string, std::string> added;
        // True only when a backup stands in the folder and the install record does not speak
        // against it. A missing install record counts in favour, while one with unknown text
        // counts against.
        bool pending;
    };
    const SavedCase cases[] = {
            {"no backup", {{kInstallRecord, InstallRecordText(true)}}, false},
            {"an install that saved it",
             {{kGeometry + ".BAK", "x"}, {kInstallRecord, InstallRecordText(true)}},
             true},
            {"an install of a mod without configuration after a restore",
             {{kGeometry + ".BAK", "x"}, {kInstallRecord, InstallRecordText(false)}},
             false},
            {"an install by an earlier version, which kept no record",
             {{kTextures + ".BAK", "x"}},
             true},
            {"a file of the player's under the record's name",
             {{kGeometry + ".BAK", "x"}, {kInstallRecord, "notes"}},
             false},
    };
    for (const SavedCase& saved : cases) {
        SCOPED_TRACE(saved.name);
        MemoryFolder folder = CarFolder();
        // A whole saved record, 84 bytes, is there in each case, so the outcome depends only on
        // the backups and the install record that the case adds.
        folder.files[kPaths.uninstallBackup] = std::string(84, 'u');
        folder.files.insert(saved.added.begin(), saved.added.end());
        EXPECT_EQ(SavedRecordPending(kPaths, folder.Query()), saved.pending);
    }
}

TEST(InstallRules, AnInstallIsPendingWhileEitherBackupIsThere)
{
    MemoryFolder folder = CarFolder();
    EXPECT_FALSE(InstallPending(kPaths, folder.Query()));
    // The saved record alone does not make an install pending, because it may remain after a
    // restore; only an asset's backup does.
    folder.files[kPaths.uninstallBackup] = std::string(84, 'u');
    EXPECT_FALSE(InstallPending(kPaths, folder.Query()));
    folder.files[kTextures + ".BAK"] = "textures";
    EXPECT_TRUE(InstallPending(kPaths, folder.Query()));
    // Swaps one backup for the other, so that the last check rests on the geometry's alone.
    folder.files.erase(kTextures + ".BAK");
    folder.files[kGeometry + ".BAK"] = "geometry";
    EXPECT_TRUE(InstallPending(kPaths, folder.Query()));
}

// The installed files are compared with the mod's by their length and their first 64 KiB. One
// backup is enough for the car to count as modded, and without any backup the car's own files
// count as original without a comparison.
TEST(InstallRules, TheCarsStateIsTheOriginalThisModAnotherOrMissing)
{
    const std::string mod = "M/";
    // Fills exactly the 65536 bytes that are compared, so the 12 that follow lie outside. "mod
    // texturez" there goes unnoticed, while "mod textures!" is caught by its length, 65549 against
    // 65548.
    const std::string start(64 * 1024, 's');
    struct StateCase {
        const char* name;
        std::map<std::string, std::string> changed; // an empty text removes the file
        CarState expected;
    };
    const StateCase cases[] = {
            {"the car's own files", {}, CarState::Original},
            {"this mod over the car",
             {{kGeometry + ".BAK", "geometry"},
              {kTextures + ".BAK", "textures"},
              {kGeometry, "mod geometry"},
              {kTextures, start + "mod textures"}},
             CarState::ThisMod},
            {"one backup left by a cut restore",
             {{kTextures + ".BAK", "textures"},
              {kGeometry, "mod geometry"},
              {kTextures, start + "mod textures"}},
             CarState::ThisMod},
            {"a difference past the first 64 KiB, which is not read",
             {{kGeometry + ".BAK", "geometry"},
              {kTextures + ".BAK", "textures"},
              {kGeometry, "mod geometry"},
              {kTextures, start + "mod texturez"}},
             CarState::ThisMod},
            {"another mod, one file of other bytes first",
             {{kGeometry + ".BAK", "geometry"},
              {kTextures + ".BAK", "textures"},
              {kGeometry, "mod geometrz"},
              {kTextures, start + "mod textures"}},
             CarState::AnotherMod},
            {"another mod, one file longer",
             {{kGeometry + ".BAK", "geometry"},
              {kTextures + ".BAK", "textures"},
              {kGeometry, "mod geometry"},
              {kTextures, start + "mod textures!"}},
             CarState::AnotherMod},
            {"a car file missing, its backup there",
             {{kGeometry + ".BAK", "geometry"}, {kGeometry, ""}},
             CarState::AnotherMod},
            {"a car file and its backup missing", {{kTextures, ""}}, CarState::Missing},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFolder folder = CarFolder();
        // The mod's own files sit in the same map under "M/", so that one query can read both
        // sides of the comparison.
        folder.files[mod + "GEOMETRY.BIN"] = "mod geometry";
        folder.files[mod + "TEXTURES.BIN"] = start + "mod textures";
        for (const auto& change : c.changed)
            if (change.second.empty())
                folder.files.erase(change.first);
            else
                folder.files[change.first] = change.second;
        // A missing car file gives AnotherMod while its backup is there, since a restore can still
        // bring it back, and Missing when the backup is gone too.
        EXPECT_EQ(CarStateOf(kPaths, mod, folder.Query()), c.expected);
    }
}

TEST(InstallRules, TheWorkRecordCountsOnlyWhenItCanBeRead)
{
    MemoryFolder folder = CarFolder();
    EXPECT_FALSE(WorkRecordThere(kPaths, folder.Query()));
    // An empty record still counts: the file may have been created before any of its text reached
    // the disk.
    folder.files[kWorkRecord] = "";
    EXPECT_TRUE(WorkRecordThere(kPaths, folder.Query()));
    folder.files[kWorkRecord] = WorkRecordText();
    EXPECT_TRUE(WorkRecordThere(kPaths, folder.Query()));
    // Only the read fails in this copy; isFile still finds the whole record. Being there is not
    // enough, so a record that cannot be read is not taken as a sign of the program's own work.
    GameFolderQuery unreadable = folder.Query();
    unreadable.readStart = [](const std::string&, std::size_t, std::string&) { return false; };
    EXPECT_FALSE(WorkRecordThere(kPaths, unreadable));
}

TEST(InstallRules, LeftoversAreRemovedOrPutBackAsTheFilesBesideThemSay)
{
    // A staged copy is always to be removed. A file set aside is removed when its original name is
    // taken and put back when that name is free, because it is then the only copy.
    struct LeftoverCase {
        const char* name;
        std::vector<std::string> there; // beside the car folder's own files
        std::string path;
        bool removeStaged;
        AsideStep aside;
    };
    // CarFolder() holds no uninstall backup, which makes this the path whose name is free; the
    // geometry and textures are there and stand for the taken names.
    const std::string saved = kPaths.uninstallBackup;
    const LeftoverCase cases[] = {
            {"nothing left", {}, kGeometry, false, AsideStep::None},
            {"a staged copy", {kGeometry + ".NEW"}, kGeometry, true, AsideStep::None},
            {"a file set aside beside the file that took its place",
             {kTextures + ".OLD"},
             kTextures,
             false,
             AsideStep::Remove},
            {"a file set aside whose name is free",
             {saved + ".OLD"},
             saved,
             false,
             AsideStep::PutBack},
            {"both beside a free name",
             {saved + ".NEW", saved + ".OLD"},
             saved,
             true,
             AsideStep::PutBack},
            {"another file's leftovers",
             {kTextures + ".NEW", kTextures + ".OLD"},
             kGeometry,
             false,
             AsideStep::None},
    };
    for (const LeftoverCase& leftover : cases) {
        SCOPED_TRACE(leftover.name);
        MemoryFolder folder = CarFolder();
        for (const std::string& path : leftover.there)
            folder.files[path] = "left";
        const LeftoverSteps steps = LeftoverStepsOf(leftover.path, folder.Query());
        EXPECT_EQ(steps.removeStaged, leftover.removeStaged);
        EXPECT_EQ(steps.aside, leftover.aside);
    }
    // The order is checked as well as the content. Neither the global memory file nor the work
    // record is in the list.
    EXPECT_EQ(PathsWithLeftovers(kPaths),
              (std::vector<std::string>{kGeometry, kTextures, saved, kInstallRecord}));
}

} // namespace
