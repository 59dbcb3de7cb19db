/*
 * Checks start-up from a mod package on disk: which message boxes appear, what the summary box
 * shows and what modState holds afterwards. A table of cases goes through one loop, which writes
 * the package, deletes the files a case names, runs start-up and compares the outcome. Further
 * tests read one package directly, repeat CheckModPackage after a file was changed, and look at
 * the program's own folder. The tests share the global modState, so it is reset before each
 * package is written, and the package has to be there before the code under test runs.
 */
#include "startup/mod_package.h"

#include "win32/executable_folder.h"
#include "win32/file_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/startup/start_up.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/scratch.h"
#include "win32/mod_state.h"
#include "win32/profile_file.h"

namespace {

// A message box that a case expects. Text and caption are both compared, so a wrong caption fails
// the case even when the words match.
struct Box {
    // {not found} is filled in as well, with the system's own words for ERROR_FILE_NOT_FOUND, so
    // the cases need not spell out that message.
    std::string text; // after "{mod}" is replaced by the mod folder
    std::string caption;
};

// One package and what start-up should make of it. The boxes are listed in the order they appear,
// and an empty list means that none may appear. A refused case leaves the summary out, because the
// loop then expects an empty summary box.
struct StartCase {
    const char* what;
    std::string modIni;
    // Deleted after the fixture has written the package, so an empty list leaves the package as
    // the fixture made it.
    std::vector<const char*> missingFiles;
    std::vector<Box> boxes;
    bool started;
    std::string summary = ""; // when started
    bool hasConfig = false;   // when started
};

// Ends just where the car's display name follows, so a case adds only that name, or Unknown.
const std::string kShadow = "Mod: Shadow GT by: Jo\r\nReplace car: ";

// Why a value of MOD.INI cannot be part of a path, as the refusal gives it.
const char kSeparators[] = "It must not hold \\, / or :.";
// Expected for a value that is nothing but dots, such as "..". A longer climb such as
// "..\..\WINDOWS" gets the separator reason instead.
const char kDots[] = "It must name a folder or file, not . or ...";
// The blank can only be tested with a quoted value: reading a profile strips blanks around a bare
// value, but keeps those inside quotes.
const char kTrailing[] = "Windows drops a dot or blank at the end of a name.";
// Letter case and an extension make no difference: aux.txt is refused just as COM1 is.
const char kDevice[] = "Windows keeps this name for a device.";

// The refusal of a car folder, with the value quoted as it was read, so that a trailing blank can
// be seen.
std::string FolderFault(const std::string& value, const char* reason)
{
    return "Car folder in mod.ini is not a valid folder name: \"" + value + "\"\r\n" + reason;
}

std::string SettingsFault(const std::string& value, const char* reason)
{
    return "Settings in mod.ini is not a valid file name: \"" + value + "\"\r\n" + reason;
}

// The cases also fix the order of the checks. Files come before values: with TEXTURES.BIN gone and
// MOD.INI empty, only the missing file is told. The car folder comes before the settings: CON
// together with NUL names CON alone. A refusal shows one box, so with README.TXT and VIEW.BMP both
// gone only README.TXT is named. The car table and the word ERROR are matched by exact letter
// case, so camaron is Unknown and a mod may be called error. A name of 300 characters is cut to
// 255.
std::vector<StartCase> StartCases()
{
    // The last argument is the settings value. Empty text means no configuration, a name such as
    // blue requires blue.drovan, and nullptr leaves the key out, which requires settings.drovan.
    const std::string fine = ModIniText("CAMARON", "Shadow GT", "Jo", "");
    // One case a line or two, as laid out by hand.
    // clang-format off
    return {
        {"a mod without configuration", fine, {}, {}, true,
         kShadow + "2006 Chevrolet Camaro Concept", false},
        {"a car whose name has a code page 1252 letter",
         ModIniText("MURCIELAGO", "Shadow GT", "Jo", ""), {}, {}, true,
         kShadow + "2004 Lamborghini Murci\xE9lago", false},
        {"a car the table does not know", ModIniText("camaron", "Shadow GT", "Jo", ""), {}, {},
         true, kShadow + "Unknown", false},
        {"an empty car folder", ModIniText("", "Shadow GT", "Jo", ""), {}, {}, true,
         kShadow + "Unknown", false},
        {"values that only look like ERROR", ModIniText("CAMARON", "error", "Error", ""), {}, {},
         true, "Mod: error by: Error\r\nReplace car: 2006 Chevrolet Camaro Concept", false},
        {"a 300-character value", ModIniText("CAMARO", std::string(300, 'n').c_str(), "Jo", ""),
         {}, {}, true,
         "Mod: " + std::string(255, 'n') + " by: Jo\r\nReplace car: 1967 Chevrolet Camaro SS",
         false},

        {"no MOD.INI", fine, {"MOD.INI"}, {{"Failed to open file: {mod}MOD.INI\r\n{not found}", ""}}, false},
        {"no readme and no picture", fine, {"README.TXT", "VIEW.BMP"},
         {{"Failed to open file: {mod}README.TXT\r\n{not found}", ""}}, false},
        {"no picture", fine, {"VIEW.BMP"}, {{"Failed to open file: {mod}VIEW.BMP\r\n{not found}", ""}}, false},
        {"no geometry", fine, {"GEOMETRY.BIN"}, {{"Failed to open file: {mod}GEOMETRY.BIN\r\n{not found}", ""}},
         false},
        {"no textures, and MOD.INI invalid too", "", {"TEXTURES.BIN"},
         {{"Failed to open file: {mod}TEXTURES.BIN\r\n{not found}", ""}}, false},

        {"an empty MOD.INI", "", {}, {{"Car folder in mod.ini is not set.", "ERROR"}}, false},
        {"no section info", "[other]\r\ncar_folder=CAMARON\r\n", {},
         {{"Car folder in mod.ini is not set.", "ERROR"}}, false},
        {"car folder literally ERROR", ModIniText("ERROR", "Shadow GT", "Jo", ""), {},
         {{"Car folder in mod.ini is not set.", "ERROR"}}, false},
        {"only the car folder", ModIniText("CAMARON", nullptr, nullptr, nullptr), {},
         {{"Car target name in mod.ini is not set.", "ERROR"}}, false},
        {"no author", ModIniText("CAMARON", "Shadow GT", nullptr, ""), {},
         {{"Car author in mod.ini is not set.", ""}}, false},
        {"author literally ERROR", ModIniText("CAMARON", "Shadow GT", "ERROR", ""), {},
         {{"Car author in mod.ini is not set.", ""}}, false},

        {"no settings key: the configuration settings.drovan is required",
         ModIniText("CAMARON", "Shadow GT", "Jo", nullptr), {},
         {{"Failed to open file: {mod}settings.drovan\r\n{not found}", ""}}, false},
        {"a named configuration that is not there", ModIniText("CAMARON", "Shadow GT", "Jo", "blue"),
         {}, {{"Failed to open file: {mod}blue.drovan\r\n{not found}", ""}}, false},

        {"a car folder that climbs out", ModIniText("..\\..\\WINDOWS", "Shadow GT", "Jo", ""), {},
         {{FolderFault("..\\..\\WINDOWS", kSeparators), "ERROR"}}, false},
        {"a car folder with a slash", ModIniText("CARS/CAMARON", "Shadow GT", "Jo", ""), {},
         {{FolderFault("CARS/CAMARON", kSeparators), "ERROR"}}, false},
        {"a car folder with a drive", ModIniText("C:CAMARON", "Shadow GT", "Jo", ""), {},
         {{FolderFault("C:CAMARON", kSeparators), "ERROR"}}, false},
        {"a car folder that is the parent", ModIniText("..", "Shadow GT", "Jo", ""), {},
         {{FolderFault("..", kDots), "ERROR"}}, false},
        {"a car folder with a trailing dot", ModIniText("MURCIELAGO.", "Shadow GT", "Jo", ""), {},
         {{FolderFault("MURCIELAGO.", kTrailing), "ERROR"}}, false},
        {"a car folder with a trailing blank (quoted)",
         ModIniText("\"MURCIELAGO \"", "Shadow GT", "Jo", ""), {},
         {{FolderFault("MURCIELAGO ", kTrailing), "ERROR"}}, false},
        {"a car folder that names a device", ModIniText("COM1", "Shadow GT", "Jo", ""), {},
         {{FolderFault("COM1", kDevice), "ERROR"}}, false},
        {"a car folder that names a device with an extension",
         ModIniText("aux.txt", "Shadow GT", "Jo", ""), {},
         {{FolderFault("aux.txt", kDevice), "ERROR"}}, false},
        {"settings that climb out", ModIniText("CAMARON", "Shadow GT", "Jo", "..\\..\\blue"), {},
         {{SettingsFault("..\\..\\blue", kSeparators), "ERROR"}}, false},
        {"settings that are the current folder", ModIniText("CAMARON", "Shadow GT", "Jo", "."), {},
         {{SettingsFault(".", kDots), "ERROR"}}, false},
        {"settings with a drive", ModIniText("CAMARON", "Shadow GT", "Jo", "D:blue"), {},
         {{SettingsFault("D:blue", kSeparators), "ERROR"}}, false},
        {"settings that name a device", ModIniText("CAMARON", "Shadow GT", "Jo", "NUL"), {},
         {{SettingsFault("NUL", kDevice), "ERROR"}}, false},
        {"a rewritten car folder with a configuration named: refused before it is read",
         ModIniText("MURCIELAGO.", "Shadow GT", "Jo", "blue"), {},
         {{FolderFault("MURCIELAGO.", kTrailing), "ERROR"}}, false},
        {"a device for a car folder with a configuration named",
         ModIniText("NUL", "Shadow GT", "Jo", "blue"), {}, {{FolderFault("NUL", kDevice), "ERROR"}},
         false},
        {"an invalid car folder is told before invalid settings",
         ModIniText("CON", "Shadow GT", "Jo", "NUL"), {}, {{FolderFault("CON", kDevice), "ERROR"}},
         false},
    };
    // clang-format on
}

TEST(LoadModPackage, RefusesOrStartsAsTheModPackageSays)
{
    for (const StartCase& c : StartCases()) {
        SCOPED_TRACE(c.what);
        // Values left by the case before would otherwise let a start-up pass that set nothing
        // itself.
        modState = ModState{};
        ModPackageFixture package(c.modIni);
        for (const char* name : c.missingFiles)
            ASSERT_TRUE(DeleteFileA((package.folder + name).c_str()));
        // RunStartUp answers the boxes with OK and records them, so an unexpected box fails the
        // comparison below and does not stop the run.
        const StartUpSeen startUp = RunStartUp();

        EXPECT_EQ(startUp.started, c.started);
        // Built only after the run, because the owner that each box must have is the window
        // RunStartUp created. That window is destroyed by now and its handle serves only for
        // comparing.
        std::vector<SeenDialog> expected;
        for (const Box& box : c.boxes)
            expected.push_back(InformationBox(
                    Filled(box.text, {{"{mod}", package.folder},
                                      {"{not found}", SystemWords(ERROR_FILE_NOT_FOUND)}}),
                    box.caption, startUp.window));
        EXPECT_EQ(startUp.dialogs, expected);
        // Owner and folder are expected after a refusal too, so both must be set before the first
        // check that can fail.
        EXPECT_EQ(modState.ownerWindow, startUp.window);
        EXPECT_EQ(modState.modFolder, TestProgramFolder() + "MOD\\");
        EXPECT_EQ(startUp.summary, c.started ? c.summary : "");
        if (c.started) {
            EXPECT_EQ(modState.hasConfig, c.hasConfig);
        }
    }
}

// A second section repeats the author key with another value, so a reader that ignored sections
// would give Nobody here.
TEST(LoadModPackage, ReadsTheFourValuesOfSectionInfo)
{
    modState = ModState{};
    ModPackageFixture package("[info]\r\ncar_folder=SUPRA\r\ntarget_car_name=Blue Arrow\r\n"
                              "author=Kim Lee\r\nsettings=\r\n[other]\r\nauthor=Nobody\r\n");
    // Records boxes for the last expectation, and answers any that appear, since the load runs
    // here without a window.
    DialogDriver dialogs;
    ASSERT_TRUE(LoadModPackage(nullptr, nullptr));
    EXPECT_EQ(modState.info.car_folder, "SUPRA");
    EXPECT_EQ(modState.info.target_car_name, "Blue Arrow");
    EXPECT_EQ(modState.info.author, "Kim Lee");
    EXPECT_EQ(modState.info.settings, "");
    EXPECT_FALSE(modState.hasConfig);
    // The name is in small letters although the package holds MOD.INI; Windows finds the file
    // either way.
    EXPECT_EQ(ProfilePath, TestProgramFolder() + "MOD\\mod.ini");
    EXPECT_EQ(ProfileSection, "info");
    EXPECT_TRUE(dialogs.Seen().empty());
}

// Each case runs the check twice with one change in between, and takes the expected box from
// RequireFile instead of writing it out.
TEST(CheckModPackage, OpensThePackageAgainOnlyWhereAFileIsListedOtherwise)
{
    // After a check that passed, a file that is gone or has changed is told as the first check
    // tells it; files listed as they were are not opened again, so one held by another program
    // meanwhile is left to the step that reads it.
    struct Case {
        const char* what;
        const char* file;
        // Gets the full path of the file. An ASSERT that fails inside it leaves only this
        // function, not the test.
        std::function<void(const std::string& path)> change;
        bool passes;
    };
    const Case cases[] = {
            {"nothing changed", "README.TXT", [](const std::string&) {}, true},
            {"a file rewritten", "README.TXT",
             [](const std::string& path) { WriteFileText(path, "a longer text than before"); },
             true},
            {"a file removed", "README.TXT",
             [](const std::string& path) { ASSERT_TRUE(DeleteFileA(path.c_str())); }, false},
            {"a folder in a file's place", "VIEW.BMP",
             [](const std::string& path) {
                 // The file has to go first, since a folder cannot be made under a name that a
                 // file still has.
                 ASSERT_TRUE(DeleteFileA(path.c_str()));
                 MakeFolder(path);
             },
             false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        modState = ModState{};
        const OwnerWindow owner;
        // Set after the reset, which would clear it, and by hand, because this test calls
        // CheckModPackage without LoadModPackage.
        modState.ownerWindow = owner.window;
        ModPackageFixture package(ModIniText("CAMARON", "Shadow GT", "Jo", ""));
        modState.modFolder = package.folder;
        DialogDriver dialogs;
        // The second check can only skip files after one that passed, so the case is pointless
        // without this.
        ASSERT_TRUE(CheckModPackage(package.folder));
        const std::string path = package.folder + c.file;
        c.change(path);
        std::vector<SeenDialog> told;
        if (!c.passes) {
            // Asks for the changed file alone, to obtain the very box that the second check must
            // show.
            EXPECT_FALSE(RequireFile(path));
            told = dialogs.Seen();
            ASSERT_EQ(told.size(), 1u);
            // Drops the box from RequireFile, so that only those of the second check are compared
            // below.
            dialogs.Clear();
        }
        EXPECT_EQ(CheckModPackage(package.folder), c.passes);
        // For a case that passes, told is still empty, so no box may appear.
        EXPECT_EQ(dialogs.Seen(), told);
    }
    // Held without sharing: the first check would name it.
    modState = ModState{};
    ModPackageFixture package(ModIniText("CAMARON", "Shadow GT", "Jo", ""));
    modState.modFolder = package.folder;
    ASSERT_TRUE(CheckModPackage(package.folder));
    // Share mode 0 makes any other attempt to open MOD.INI fail until the handle is closed. The
    // check below can therefore pass only if it leaves the file unopened.
    const HANDLE held = CreateFileA((package.folder + "MOD.INI").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CheckModPackage(package.folder));
    // Closed before the package goes out of scope, as a file held like this cannot be deleted or
    // rewritten.
    CloseHandle(held);
}

TEST(ExecutableFolder, IsTheProgramsFolderWithABackslash)
{
    const std::string folder = GetExecutableFolder();
    // Stops here on an empty result, because back() must not be called on an empty string.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program = path;
    EXPECT_EQ(program.substr(0, folder.size()), folder);
    EXPECT_EQ(program.find('\\', folder.size()), std::string::npos);
}

} // namespace
