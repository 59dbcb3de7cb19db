// check: setup.exe's start-up checks of a mod package, every fault instead of the first, with
// warnings for what only shows later; with a game folder, a dry run of Install.
#include "tools/author/check_command.h"

#include <iterator>
#include <vector>

#include "catalogue/car_catalogue.h"
#include "common/file_access.h"
#include "config/config_reader.h"
#include "gamedata/car_record_file.h"
#include "package/profile_reader.h"
#include "rules/install_rules.h"
#include "tools/author/commands.h"
#include "tools/author/console.h"
#include "tools/author/record_view.h"
#include "tools/author/tool_files.h"
#include "tools/author/window_facts.h"

namespace {

// The largest MOD.INI that the tool reads; the four values of the section info take about a
// kilobyte at most.
constexpr std::uint64_t kLargestModIni = 1 << 20;

// The values as the terminal shows them. The rules of FindModInfoFaults look at ASCII
// characters only, which the conversion keeps.
ModInfo Shown(const ModInfo& info)
{
    // The values are given by position and must keep the order of ModInfo's fields. SameInfo has
    // to cover the same four.
    return {FromSystemCodePage(info.car_folder), FromSystemCodePage(info.target_car_name),
            FromSystemCodePage(info.author), FromSystemCodePage(info.settings)};
}

std::string Quoted(const std::string& value) { return "\"" + FromSystemCodePage(value) + "\""; }

// A folder that holds none of the package's files but a package in its folder MOD: the
// author named the folder above the package.
std::string PackageBelowHint(const PackageReading& package, std::size_t missing)
{
    const std::string below = ModFilePath(package, kModFolderName);
    // The hint is for a folder in which every package file is missing. If even one is there, this
    // is the package itself with gaps, and pointing to another folder would mislead.
    if (missing < std::size(kPackageFiles) ||
        !CanRead(FindAsWindows(package.folder, AsFolder(below) + kPackageFiles[0])))
        return std::string();
    return "the package is the folder " + below + ": check takes the folder " + kModFolderName +
           " itself";
}

// Collects the missing files before reporting any, because the hint depends on how many there are.
// The reports keep the order of kPackageFiles, and the hint goes with the first one only.
void CheckPackageFiles(PackageReading& package, Findings& findings)
{
    std::vector<std::string> missing;
    for (const char* name : kPackageFiles)
        if (!CanRead(ModFilePath(package, name)))
            missing.push_back(ModFilePath(package, name));
    const std::string hint = PackageBelowHint(package, missing.size());
    for (std::size_t i = 0; i < missing.size(); ++i)
        ReportError(findings, missing[i], CannotOpenText(missing[i]), i == 0 ? hint : "");
    package.modIniPath = ModFilePath(package, kPackageFiles[0]);
}

// The values as setup.exe on Windows reads them, which is what check judges: Windows honours
// fewer byte order marks than Wine.
constexpr ProfileMarks kMarksRead = ProfileMarks::AsWindows;

// Reads the four values through the profile reader, with the same limit on their size as
// setup.exe. The marks choose whose treatment of byte order marks is followed: ReadModIni judges
// by that of Windows, and CheckEncoding reads again as Wine to see whether the two differ.
ModInfo ReadInfo(const std::string& text, ProfileMarks marks)
{
    return ReadModInfo([&](const std::string& key, const std::string& defaultValue) {
        return GetProfileValue(text, kInfoSection, key, defaultValue, kModInfoValueSize, marks);
    });
}

// Fills in the text, the values and hasConfig. Only a complete read sets modIniRead, and without
// it RunCheck leaves out everything that works on the values, as they would be blank rather than
// the author's.
void ReadModIni(PackageReading& package, Findings& findings)
{
    Bytes bytes;
    // CheckPackageFiles has already reported a settings file that cannot be read, so a second
    // error here would count the same fault twice.
    if (!CanRead(package.modIniPath))
        return;
    const Reading reading = ReadWholeFile(package.modIniPath, kLargestModIni, bytes);
    if (reading == Reading::TooLarge)
        ReportError(findings, package.modIniPath,
                    "it has " + std::to_string(FactsOf(package.modIniPath).size) +
                            " bytes, and the tool reads settings files of up to " +
                            std::to_string(kLargestModIni) +
                            " bytes (the section info takes about one)");
    if (reading != Reading::Read)
        return;
    package.modIniRead = true;
    package.modIniText.assign(bytes.begin(), bytes.end());
    package.info = ReadInfo(package.modIniText, kMarksRead);
    package.hasConfig = !package.info.settings.empty();
}

// What the profile reader makes of each key's line that the author may not expect.
void WarnAboutKey(const PackageReading& package, const char* key, Findings& findings)
{
    std::string entry;
    // A key without an entry has no line to warn about; what its default leads to is judged
    // elsewhere.
    if (!FindProfileEntry(package.modIniText, kInfoSection, key, entry, kMarksRead))
        return;
    const std::string value = GetProfileValue(package.modIniText, kInfoSection, key, "",
                                              kModInfoValueSize, kMarksRead);
    if (value.find(';') != std::string::npos)
        ReportWarning(
                findings, package.modIniPath,
                std::string(key) + " is " + Quoted(value) +
                        ": Windows keeps everything after \"=\", an inline comment "
                        "included; put a comment on a line of its own that begins with \";\"");
    // Reads the value again with room for the whole entry and its terminator. Both readings go
    // through the same function, so they differ only when the smaller size cut the value short.
    const std::string whole = GetProfileValue(package.modIniText, kInfoSection, key, "",
                                              entry.size() + 1, kMarksRead);
    if (whole != value)
        ReportWarning(findings, package.modIniPath,
                      std::string(key) + " has " + std::to_string(whole.size()) +
                              " characters; setup.exe reads only its first " +
                              std::to_string(kModInfoValueSize - 1));
}

// True for text that is UTF-8 and holds a character beyond ASCII: each lead byte followed by
// as many continuation bytes as it announces. Text of a single-byte code page almost never is.
bool IsUtf8BeyondAscii(const std::string& text)
{
    // Walks the text one character at a time. In "Caf" followed by the single byte E9, the lead at
    // index 3 announces 3 bytes, but 3 + 3 is more than the 4 there are, so the text is not UTF-8.
    // With C3 A9 instead, the lead announces 2, the next byte is a continuation, and the answer is
    // true.
    bool beyondAscii = false;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // The gaps in the ranges are deliberate: 80 to BF are continuation bytes, C0 and C1 could
        // only begin overlong forms, and from F5 on the characters would lie beyond Unicode. They
        // get length 0, which the next check refuses; a length of 0 let through would also keep
        // the loop from advancing.
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        if (length == 0 || at + length > text.size())
            return false;
        // Continuation bytes have the top bits 10, so masking with C0 must leave 80.
        for (std::size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
                return false;
        beyondAscii = beyondAscii || length > 1;
        at += length;
    }
    // Plain ASCII gives false, since it reads the same in the code page and needs no warning.
    return beyondAscii;
}

bool HasLetterBeyondAscii(const std::string& value)
{
    // The cast matters where char is signed: there a byte such as E9 is negative and would never
    // reach 0x80.
    for (const char c : value)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

bool SameInfo(const ModInfo& a, const ModInfo& b)
{
    return a.car_folder == b.car_folder && a.target_car_name == b.target_car_name &&
           a.author == b.author && a.settings == b.settings;
}

// What Windows reads of a file saved in a form that Wine, or the author's editor, reads more
// kindly.
void CheckEncoding(const PackageReading& package, Findings& findings)
{
    // The branches exclude each other, and the tests for marks come first because a UTF-8 mark
    // also passes for UTF-8 text beyond ASCII. A file with the little-endian UTF-16 mark FF FE
    // matches none of them and is left without a finding: its second byte is not zero, and FF
    // cannot begin a UTF-8 character.
    const std::string& text = package.modIniText;
    const std::string& path = package.modIniPath;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        // The mark is an error only if it costs the author something. When both readings give the
        // same values, for instance because [info] does not stand on the first line, a warning is
        // enough.
        if (!SameInfo(ReadInfo(text, ProfileMarks::AsWine), package.info))
            ReportError(findings, path,
                        "it begins with a UTF-8 byte order mark: setup.exe on Windows reads no "
                        "[info] on its first line, since Windows' GetPrivateProfileStringA takes "
                        "the mark for part of that line (Wine does not); save it without the "
                        "mark");
        else
            ReportWarning(findings, path,
                          "it begins with a UTF-8 byte order mark, which Windows may read as part "
                          "of its first line, and then finds no [info]: save it without one");
    } else if (text.compare(0, 2, "\xFE\xFF") == 0) {
        ReportError(findings, path,
                    "it is saved as UTF-16 big-endian: setup.exe on Windows reads no [info], "
                    "since Windows' GetPrivateProfileStringA does not read UTF-16 big-endian "
                    "(Wine does); save it as UTF-16 little-endian (Notepad's \"Unicode\") or in "
                    "the Windows code page");
    } else if (text.size() >= 2 && text[0] != '\0' && text[1] == '\0') {
        // This branch recognises an ASCII character, such as the opening bracket, stored as two
        // bytes with the low one first.
        ReportError(findings, path,
                    "it is saved as UTF-16 without a byte order mark: setup.exe reads no [info] "
                    "from it; save it with the mark (Notepad's \"Unicode\") or in the Windows "
                    "code page");
    } else if (IsUtf8BeyondAscii(text)) {
        // Only these two values are shown to the user as text; car_folder is looked up among the
        // game's cars instead. The indexes rely on the order of kModInfoKeys.
        const std::pair<const char*, const std::string*> shown[] = {
                {kModInfoKeys[1], &package.info.target_car_name},
                {kModInfoKeys[2], &package.info.author}};
        for (const auto& value : shown)
            if (HasLetterBeyondAscii(*value.second))
                ReportWarning(findings, path,
                              std::string(value.first) + " \"" + *value.second + "\" shows as \"" +
                                      FromCodePage1252(*value.second) +
                                      "\": the file is saved as UTF-8, and setup.exe reads it in "
                                      "the Windows code page (here 1252); save it in the Windows "
                                      "code page (Notepad's \"ANSI\") or as UTF-16 with its mark "
                                      "(\"Unicode\")");
    }
}

// An unknown or empty car shows in the summary; with a configuration Install refuses it, which
// the dry run reports itself when it has a game folder.
void CheckCar(const PackageReading& package, bool dryRun, Findings& findings)
{
    const std::string& car = package.info.car_folder;
    // FindCarOffset gives a negative number for a name that it does not know. An empty name is
    // kept away from that lookup and goes on to its own wording below.
    if (car == kMissingKeyValue || (!car.empty() && FindCarOffset(car) >= 0))
        return;
    const std::string summary =
            car.empty()
                    ? std::string("car_folder is empty: the summary ends \"Replace car: Unknown\"")
                    : "car_folder " + Quoted(car) +
                              " is none of the game's cars: the summary ends \"Replace car: "
                              "Unknown\"";
    const std::string hint = car.empty() ? std::string() : "\r\n" + UnknownCarHint(car);
    // Decides between warning and error. A dry run reports the refusal itself, so an error here
    // would count it twice. An unknown car without a configuration only spoils the summary. An
    // empty car_folder is an error even without a configuration, because the second condition asks
    // for a name.
    if (dryRun || (!car.empty() && !package.hasConfig)) {
        ReportWarning(findings, package.modIniPath, summary + hint);
        return;
    }
    const std::string refusal =
            car.empty() ? CarFolderEmptyText()
                        : RecordSearchText(RecordSearch::UnknownCar, FromSystemCodePage(car), "");
    // Reported as an error of Install and not of start-up: setup.exe still starts with such a car
    // and shows the summary.
    ReportInstallError(findings, package.modIniPath,
                       summary + " and Install refuses with: " + refusal + hint);
}

void CheckModIni(const PackageReading& package, bool dryRun, Findings& findings)
{
    // The rules get the converted values, so that the texts of their faults can be printed as they
    // are.
    for (const ModInfoFault& fault : FindModInfoFaults(Shown(package.info)))
        ReportError(findings, package.modIniPath, fault.text);
    CheckEncoding(package, findings);
    for (const char* key : kModInfoKeys)
        WarnAboutKey(package, key, findings);
    std::string entry;
    // Asks for the entry and not for the value, because a missing key and an empty "settings="
    // mean different things: the first falls back to the default file name, the second says that
    // the mod has no configuration.
    if (!FindProfileEntry(package.modIniText, kInfoSection, kModInfoKeys[3], entry, kMarksRead))
        ReportWarning(
                findings, package.modIniPath,
                "it has no value for settings, so setup.exe requires the configuration file " +
                        std::string(kDefaultSettings) + kConfigFileExtension +
                        "; write \"settings=\" for a mod without one");
    CheckCar(package, dryRun, findings);
}

// setup.exe adds ".drovan" to the settings value itself.
std::string ExtensionHint(const std::string& settings)
{
    const std::string extension = kConfigFileExtension;
    // A name no longer than the extension would leave nothing to suggest once the extension is
    // taken off. With ".drovan", "mycar.drovan" has 12 characters, the last 7 match, and the hint
    // suggests "mycar". The comparison follows Windows' rule for names, as the file system would.
    if (settings.size() <= extension.size() ||
        !SameNameAsWindows(settings.substr(settings.size() - extension.size()), extension))
        return std::string();
    return "settings names the file without its extension: write settings=" +
           FromSystemCodePage(settings.substr(0, settings.size() - extension.size()));
}

void CheckConfig(PackageReading& package, Findings& findings)
{
    const std::string& settings = package.info.settings;
    // A name that start-up refuses is not opened: it could lead out of the package.
    if (!package.hasConfig || NameFault(settings) != nullptr)
        return;
    // The extension is added without a look at the name. For a setting that already has one, this
    // asks for a file with the extension twice, which is the case that ExtensionHint explains.
    const std::string fileName = PathNameOf(settings) + kConfigFileExtension;
    const std::string path = ModFilePath(package, fileName.c_str());
    const BoundedConfigReading read = ReadConfigBounded(path, package.carConfig);
    // There are two ways to fail: the bounded reader may refuse the file, or the decoding may
    // report a fault. The hint is passed only when the file could not be opened, since a doubled
    // extension shows up as a missing file.
    if (!read.refusal.empty() || read.reading.fault != ConfigFault::None) {
        ReportError(
                findings, path,
                BoundedConfigText(read, FromSystemCodePage(settings) + kConfigFileExtension, path),
                read.reading.fault == ConfigFault::CannotOpen ? ExtensionHint(settings) : "");
        // Leaves configDecoded unset, so that later steps can tell that carConfig holds no usable
        // record.
        return;
    }
    package.configDecoded = true;
    // setup.exe starts and installs such a file, zeros where the stream stopped: the file holds
    // no length that would tell it a cut one, but a configuration the author means fills the
    // whole record.
    const std::string shortStream = ShortStreamText(CountProducedBytes(path));
    // The text is empty when the stream filled the record. Otherwise this is an error of Install,
    // and configDecoded stays set because setup.exe would use the record all the same.
    if (!shortStream.empty())
        ReportInstallError(findings, path, shortStream);
}

std::string Size(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Reports warnings only, so a bad picture does not change whether setup.exe starts or what check
// returns.
void CheckPreview(const PackageReading& package, Findings& findings)
{
    const std::string path = ModFilePath(package, "VIEW.BMP");
    Bytes head;
    if (!CanRead(path) || ReadFileHead(path, kBitmapHeadRead, head) != Reading::Read)
        return;
    // The head of the file and its full size are enough: the headers say how many bytes the rows
    // need, so a file cut short is recognised without reading its pixels.
    const BitmapFacts bitmap = InspectBitmap(head, FactsOf(path).size);
    // The first three cases report and return. Only a bitmap that shows as a picture goes on to
    // the comparison with the window's size.
    switch (bitmap.shows) {
    case PreviewShows::Plain:
        ReportWarning(findings, path,
                      (bitmap.cut ? "a picture cut short, which setup.exe does not load, as "
                                    "Windows may fail inside LoadImageA on it: "
                                  : "no bitmap that Windows loads: ") +
                              bitmap.fault + "; setup.exe then paints a plain dark grey window");
        return;
    case PreviewShows::Varies:
        ReportWarning(findings, path,
                      "no bitmap that every Windows loads: " + bitmap.fault +
                              "; setup.exe may paint a plain dark grey window, and Wine shows "
                              "such a file in part or black");
        return;
    case PreviewShows::Black:
        // A black window can come without a fault: a bitmap with rows from the top is well formed,
        // so its reason has to be supplied here.
        ReportWarning(findings, path,
                      "setup.exe shows the window black under Wine: " +
                              (bitmap.fault.empty()
                                       ? std::string("its rows run from the top (its height is "
                                                     "negative)")
                                       : bitmap.fault) +
                              "; save it as an uncompressed bitmap whose rows run from the "
                              "bottom, as most programs do");
        return;
    case PreviewShows::Picture:
        break;
    }
    if (bitmap.width != kClientWidth || bitmap.height != kClientHeight) {
        std::string text = "the picture is " + Size(bitmap.width, bitmap.height) +
                           " and the window shows " + Size(kClientWidth, kClientHeight) +
                           " from its top-left corner";
        // Both additions can apply to one picture: if it is wider than the window but not as high,
        // it is cut off at the right and leaves the lower part unpainted.
        if (bitmap.width > kClientWidth || bitmap.height > kClientHeight)
            text += "; the rest of the picture is cut off";
        if (bitmap.width < kClientWidth || bitmap.height < kClientHeight)
            text += "; the part of the window that it does not cover is never painted";
        ReportWarning(findings, path, text);
    }
    std::string covered;
    for (const WindowArea& area : kCoveredAreas)
        covered += "\n    " + std::string(area.what) + " over x " + std::to_string(area.left) +
                   ".." + std::to_string(area.right) + ", y " + std::to_string(area.top) + ".." +
                   std::to_string(area.bottom);
    // Printed as information and not as a finding, also for a picture whose size was just warned
    // about, so that the author can place the artwork around the controls.
    PrintOut(path + ": a picture of " + Size(bitmap.width, bitmap.height) + " in the window's " +
             Size(kClientWidth, kClientHeight) + ", with the controls on top of it:" + covered +
             "\n");
}

// The summary as the box would wrap it; shown only when setup.exe would start.
void CheckSummary(const PackageReading& package, bool starts, Findings& findings)
{
    // The lines are broken in the code page's text and converted one by one for printing.
    // Converting first could change the number of bytes and move the breaks.
    const std::vector<std::string> lines = SummaryBoxLines(SummaryText(package.info));
    if (lines.size() > kSummaryLinesShown)
        ReportWarning(findings, package.modIniPath,
                      "the summary takes " + std::to_string(lines.size()) +
                              " lines of the summary box, which shows " +
                              std::to_string(kSummaryLinesShown) + " of " +
                              std::to_string(kSummaryCharsPerLine) +
                              " characters: what follows the second line is out of view; shorten "
                              "target_car_name or author");
    // The warning above is given in either case, since it concerns the file; the summary itself
    // would never appear if setup.exe refused to start.
    if (!starts)
        return;
    std::string shown;
    for (std::size_t i = 0; i < lines.size(); ++i)
        shown += (i < kSummaryLinesShown ? "    " : "  ( ") + FromSystemCodePage(lines[i]) +
                 (i < kSummaryLinesShown ? "" : " )  out of view") + "\n";
    PrintOut(package.folder + ": setup.exe would show the summary:\n" + shown);
}

std::string Counted(int count, const char* what)
{
    // Gives "0 errors", "1 error" and "2 errors".
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

} // namespace

std::string ModFilePath(const PackageReading& package, const char* name)
{
    // The name is appended directly, so package.folder must already end in a separator. RunCheck
    // sees to that with AsFolder before any check runs.
    return FindAsWindows(package.folder, package.folder + name);
}

int RunCheck(const Arguments& arguments)
{
    // Options are refused before the operands are counted, so a mistyped option is named instead
    // of being taken for a folder. A single "-" passes as an operand.
    for (const std::string& argument : arguments)
        if (argument.size() > 1 && argument[0] == '-')
            return UsageError("check", "unknown option " + argument);
    if (arguments.empty() || arguments.size() > 2)
        return UsageError("check",
                          "takes a mod folder and, for a dry run of Install, a game folder");

    // Shared by all the steps below and filled as they go: CheckPackageFiles sets the path that
    // ReadModIni reads, ReadModIni the values that CheckModIni and CheckConfig judge, and
    // CheckConfig the record for the dry run.
    PackageReading package;
    package.folder = AsFolder(arguments[0]);
    Findings findings;
    // The order of these calls is visible to the user: the first error found is printed below as
    // what setup.exe would show first.
    CheckPackageFiles(package, findings);
    ReadModIni(package, findings);
    if (package.modIniRead) {
        CheckModIni(package, arguments.size() == 2, findings);
        CheckConfig(package, findings);
    }
    CheckPreview(package, findings);
    // Taken before the dry run, so that the answer rests on the package alone and not on the state
    // of the game folder.
    const bool starts = Starts(findings);
    if (package.modIniRead)
        CheckSummary(package, starts, findings);
    if (!starts)
        PrintOut(package.folder + ": setup.exe would refuse to start, showing first:\n    " +
                 AsLines(findings.firstError) + "\n");
    // Runs even when setup.exe would not start, so that the author sees the faults of both in one
    // go. It needs the values of the settings file and is left out without them.
    if (arguments.size() == 2 && package.modIniRead)
        DryRunInstall(package, AsFolder(arguments[1]), findings);
    PrintOut(Counted(findings.errors, "error") + ", " + Counted(findings.warnings, "warning") +
             "\n");
    // Warnings alone still count as success.
    return findings.errors == 0 ? kSucceeded : kFailed;
}
