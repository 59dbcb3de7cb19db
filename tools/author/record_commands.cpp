// cars, extract, pack, unpack, show and diff: the car table and a car's record.
#include "tools/author/commands.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <sstream>

#include "catalogue/car_catalogue.h"
#include "common/file_access.h"
#include "common/little_endian.h"
#include "config/config_reader.h"
#include "config/drovan_writer.h"
#include "gamedata/car_record_file.h"
#include "rules/install_rules.h"
#include "tools/author/arguments.h"
#include "tools/author/check_command.h"
#include "tools/author/console.h"
#include "tools/author/record_view.h"
#include "tools/author/report.h"
#include "tools/author/tool_files.h"

namespace {

// Fills a column with blanks on the right. Text that already has the width or more comes back
// whole, with no blank after it, so a width must exceed the longest text expected: "bytes 76..79"
// has 12 letters and gets two blanks at width 14.
std::string Padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// Takes "--switch N" out of the arguments: a signed 32-bit number, as the record holds it.
bool TakeSwitch(Arguments& arguments, std::int32_t& value, std::string& problem)
{
    // Starts from the caller's value, so that a line without the option keeps the caller's
    // default.
    long long number = value;
    if (!TakeNumber(arguments, "--switch", INT32_MIN, INT32_MAX, number, problem))
        return false;
    // Loses nothing, because TakeNumber was given the bounds of a 32-bit number.
    value = static_cast<std::int32_t>(number);
    return true;
}

// A copy of the record's 84 bytes, the last four included, in the form that the file writers take
// and that == compares byte by byte.
Bytes BytesOf(const CarConfigRecord& record)
{
    return Bytes(RecordBytes(record), RecordBytes(record) + kCarConfigRecordSize);
}

// Does not ask whether the path may be overwritten; RunExtract and RunUnpack call
// OutputHarmsNothing before they come here.
int WriteRecord(const std::string& path, const CarConfigRecord& record)
{
    if (!WriteWholeFile(path, BytesOf(record)))
        return Fail(path, "cannot write the file");
    return kSucceeded;
}

// Asks BlocksForSwitch, the rule Install goes by, instead of testing for -1 itself, so the wording
// follows that rule if it changes.
std::string SwitchMeaning(std::int32_t extraSwitch)
{
    return BlocksForSwitch(extraSwitch) == kAllRecordBlocks
                   ? "Install writes all three blocks"
                   : "Install writes baseBlock only; the extra blocks stay as the game has them";
}

// Chooses among three layouts: extraSwitch as a number with its bytes, a field of more than 16
// bytes as hex rows under a heading, and a shorter field on one line.
void PrintField(const CarConfigRecord& record, const RecordField& field)
{
    const std::uint8_t* bytes = RecordBytes(record) + field.offset;
    const std::string name = Padded(field.name, 13);
    const std::string head = name + Padded(ByteRange(field.offset, field.length), 14);
    // The field is known by its offset, not by its printed name, so the name can change freely.
    // The record holds the number in little-endian order: 1 is shown as "1 (01 00 00 00)".
    if (field.offset == offsetof(CarConfigRecord, extraSwitch)) {
        const std::int32_t value = GetExtraSwitch(record);
        PrintOut(head + std::to_string(value) + " (" + HexBytes(bytes, field.length) +
                 "): " + SwitchMeaning(value) + "\n");
    } else if (field.length > 16) {
        PrintOut(name + ByteRange(field.offset, field.length) + "\n");
        // The rows count from the start of the field, not of the record: a field's second row is
        // labelled 16 wherever the field lies.
        for (const std::string& row : HexRows(bytes, field.length, 0))
            PrintOut("    " + row + "\n");
    } else {
        PrintOut(head + HexBytes(bytes, field.length) + "\n");
    }
}

// Gives lower-case digits without leading zeros: 1008 becomes "0x3f0".
std::string HexOffset(std::int64_t offset)
{
    std::ostringstream hex;
    hex << "0x" << std::hex << offset;
    return hex.str();
}

// Where each block of the record lies in the global memory file, in decimal and as a hex editor
// shows it: the record's position in the file is not where its first block starts.
void PrintBlockPlaces(const RecordPlace& place, const std::string& fileName)
{
    // Fields and blocks are paired by their offset in the record. extraSwitch and the last four
    // bytes belong to no block and so print no line; they have no place in the game's file.
    for (const RecordField& field : RecordFields()) {
        for (const RecordBlock& block : kRecordBlocks) {
            if (block.recordOffset != field.offset)
                continue;
            // With a position of 1000, a gameOffset of 8 and a length of 16, the block runs from
            // 1008 to 1023, printed also as 0x3f0..0x3ff. The last offset is inclusive, hence the
            // - 1.
            const std::int64_t first = place.position + block.gameOffset;
            const std::int64_t last = first + static_cast<std::int64_t>(block.length) - 1;
            PrintOut("    " + Padded(field.name, 13) +
                     Padded(ByteRange(field.offset, field.length), 14) + "at " +
                     std::to_string(first) + ".." + std::to_string(last) + " (" + HexOffset(first) +
                     ".." + HexOffset(last) + ") in " + fileName + "\n");
        }
    }
}

// For a configuration file the count matters: below 84 it tells that the end of the record did not
// come from the file, and show gives no other sign of it.
std::string Described(const std::string& path, const LoadedRecord& loaded)
{
    if (!loaded.fromConfig)
        return path + ": a record of " + std::to_string(kCarConfigRecordSize) + " bytes";
    return path + ": a configuration file whose stream yields " + std::to_string(loaded.produced) +
           " bytes";
}

void PrintFieldDifference(const CarConfigRecord& a, const CarConfigRecord& b,
                          const RecordField& field)
{
    const std::uint8_t* left = RecordBytes(a) + field.offset;
    const std::uint8_t* right = RecordBytes(b) + field.offset;
    // The switch is compared and printed as one number, not as bytes, and the return keeps it from
    // being listed a second time as byte runs.
    if (field.offset == offsetof(CarConfigRecord, extraSwitch)) {
        if (GetExtraSwitch(a) != GetExtraSwitch(b))
            PrintOut(Padded(field.name, 13) + Padded(ByteRange(field.offset, field.length), 14) +
                     std::to_string(GetExtraSwitch(a)) + " | " + std::to_string(GetExtraSwitch(b)) +
                     "\n");
        return;
    }
    // A run counts from the start of the field, so the field's offset is added for the label: a
    // run of 2 at 1 in the field at 80 reads "bytes 81..82". An equal field has no runs and prints
    // nothing.
    for (const ByteRun& run : DifferingRuns(left, right, field.length))
        PrintOut(Padded(field.name, 13) +
                 Padded(ByteRange(field.offset + run.start, run.length), 14) +
                 HexBytes(left + run.start, run.length) + " | " +
                 HexBytes(right + run.start, run.length) + "\n");
}

// The command's operands, one record file each, loaded in their order; false with `status`
// set when their number is off or one does not load.
template <std::size_t N>
bool LoadRecordOperands(const Arguments& arguments, const char* command, LoadedRecord (&loaded)[N],
                        int& status)
{
    // N comes from the size of the caller's array, so the number of operands asked for and the
    // number of records loaded cannot drift apart.
    if (!HasOperands(arguments, N, command, status))
        return false;
    // Stops at the first file that does not load, whose message LoadRecordFile has already given;
    // later operands are then not read.
    for (std::size_t i = 0; i < N; ++i)
        if (!LoadRecordFile(arguments[i], loaded[i])) {
            status = kFailed;
            return false;
        }
    return true;
}

} // namespace

int RunCars(const Arguments& arguments)
{
    int status = kSucceeded;
    if (!HasOperands(arguments, 0, "cars", status))
        return status;
    // The catalogue keeps display names in code page 1252, so they are converted on the way out.
    // Identifiers are printed as they stand, because they are matched in their exact case.
    for (const CarEntry& car : CarCatalogueRows())
        PrintOut(Padded(car.identifier, 15) + FromCodePage1252(car.displayName) + "\n");
    return kSucceeded;
}

// Takes the option out of the arguments; true when it was there.
bool TakeFlag(Arguments& arguments, const std::string& flag)
{
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        // Takes out the first occurrence only; a repeated flag stays behind and counts as an
        // operand. Returning at once also avoids the iterator that erase has made invalid.
        if (*argument == flag) {
            arguments.erase(argument);
            return true;
        }
    }
    return false;
}

// The record that Restore original would put back: the blocks that the uninstall backup holds,
// over the game's record.
bool ReadOriginalRecord(const std::string& uninstall, CarConfigRecord& record)
{
    // Read into a record of its own, so that a failed read leaves the caller's record as it was.
    CarConfigRecord original = {};
    if (!ReadSavedRecord(uninstall, original))
        return false;
    // A backup may hold fewer than the three blocks. Those it lacks keep the bytes already in the
    // record, which is why the caller must have read the game's record first. The extraSwitch is
    // not carried over.
    for (std::size_t i = 0; i < BlocksHeldBy(original); ++i)
        std::copy(RecordBytes(original) + kRecordBlocks[i].recordOffset,
                  RecordBytes(original) + kRecordBlocks[i].recordOffset + kRecordBlocks[i].length,
                  RecordBytes(record) + kRecordBlocks[i].recordOffset);
    return true;
}

// Finds and reads the game's record, lays the backup's blocks over it for --original, sets the
// switch and writes the file. Each check that can refuse comes before the write, so a refusal
// leaves no output behind.
int RunExtract(const Arguments& given)
{
    Arguments arguments = given;
    std::int32_t extraSwitch = 0;
    std::string problem;
    // Options are taken out first, so that exactly the three operands are left for HasOperands to
    // count.
    const bool original = TakeFlag(arguments, "--original");
    if (!TakeSwitch(arguments, extraSwitch, problem))
        return UsageError("extract", problem);
    int status = kSucceeded;
    if (!HasOperands(arguments, 3, "extract", status))
        return status;
    const std::string gameFolder = AsFolder(arguments[0]);
    const std::string& car = arguments[1];
    const std::string& output = arguments[2];

    const GamePaths game = GamePathsFor(gameFolder, car, kSeparator);
    const std::string path = FindAsWindows(gameFolder, game.globalMemoryFile);
    const std::string carFolder = FindAsWindows(gameFolder, game.carFolder);
    const std::string uninstall = FindAsWindows(gameFolder, game.uninstallBackup);
    // Guards the two files this command reads as well as the game folder, before either of them is
    // opened.
    if (!OutputHarmsNothing(output, {path, uninstall}, gameFolder))
        return kFailed;
    // Asked before the file is opened, because opening a FIFO for reading can block until
    // something writes to it.
    if (FactsOf(path).kind == FileKind::Other)
        return Fail(path, NotRegularText());
    if (!OpensAs(path, "rb"))
        return Fail(path, CannotOpenText(path));
    RecordPlace place;
    const RecordSearch search = SearchRecordFile(path, car, place);
    // An unknown car gets a hint besides the reason, since a wrong spelling or an inline comment
    // can often be told from the value itself.
    if (search == RecordSearch::UnknownCar)
        return Fail(path, RecordSearchText(search, car, path) + "\r\n" + UnknownCarHint(car));
    if (search != RecordSearch::Found)
        return Fail(path, RecordSearchText(search, car, path));

    // Reads all three blocks whatever the switch is, so a record extracted with -1 still carries
    // the extra blocks, and a later pack --switch can bring them into use.
    CarConfigRecord record = {};
    if (!ReadRecordFile(path, "rb", place, record, kAllRecordBlocks))
        return Fail(path, "cannot read the record of car " + car);
    const bool pending = InstallPending(carFolder);
    // Without a pending install the game already holds the car's own record, so the option is
    // refused with that explanation instead of being quietly ignored.
    if (original && !pending)
        return Fail(carFolder, "--original reads the car's own record from the uninstall backup "
                               "of an install not yet restored, and no install is pending here "
                               "(no .BAK file): the game's record is the car's own; extract it "
                               "without --original");
    if (original && !ReadOriginalRecord(uninstall, record))
        return Fail(uninstall, "cannot read the car's own record from the uninstall backup, "
                               "which holds one of 84 bytes");
    // Only a warning: the mod's record is still extracted and the command succeeds.
    if (pending && !original) {
        Findings findings;
        ReportWarning(findings, path,
                      "an install of a mod is not yet restored in " + carFolder +
                              " (its .BAK files are there): the game holds the mod's record, and "
                              "the car's own is kept in " +
                              uninstall + "; extract --original reads it from there");
    }
    // Comes after the blocks are in place and sets the switch for both sources, as the game's file
    // holds none. -1 is stored as ff ff ff ff.
    WriteLe32(record.extraSwitch, static_cast<std::uint32_t>(extraSwitch));
    if (WriteRecord(output, record) != kSucceeded)
        return kFailed;
    const std::string source = original ? "the car's own record of " + car + " from " + uninstall +
                                                  ", as Restore original puts it back over " + path
                                        : "the record of " + car + " in " + path;
    PrintOut(output + ": " + source + ", extraSwitch " + std::to_string(extraSwitch) + " (" +
             SwitchMeaning(extraSwitch) + ")\n");
    // The places are those in the global memory file, with --original too, because that is where
    // the blocks would be put back.
    PrintBlockPlaces(place, FileNameOf(path));
    return kSucceeded;
}

int RunPack(const Arguments& given)
{
    Arguments arguments = given;
    std::int32_t extraSwitch = 0;
    std::string problem;
    // A given "--switch 0" leaves the same value as no option at all. The list gets shorter only
    // when the option was taken out, so its length tells the two apart.
    const std::size_t before = arguments.size();
    if (!TakeSwitch(arguments, extraSwitch, problem))
        return UsageError("pack", problem);
    const bool switchGiven = arguments.size() != before;
    int status = kSucceeded;
    if (!HasOperands(arguments, 2, "pack", status))
        return status;
    const std::string& input = arguments[0];
    const std::string& output = arguments[1];
    // LoadRecordFile goes by the name and would decode such a file, so it has to be turned away
    // before the load.
    if (IsConfigFileName(input))
        return Fail(input,
                    "pack takes a record of 84 bytes; to read a configuration file use unpack");
    if (!OutputHarmsNothing(output, {input}, ""))
        return kFailed;
    LoadedRecord loaded;
    if (!LoadRecordFile(input, loaded))
        return kFailed;
    // Without the option the record's own bytes 76..79 are packed unchanged.
    if (switchGiven)
        WriteLe32(loaded.record.extraSwitch, static_cast<std::uint32_t>(extraSwitch));
    const Bytes file = MakeDrovanFile(BytesOf(loaded.record));
    if (!WriteWholeFile(output, file))
        return Fail(output, "cannot write the file");
    // Read back as setup.exe reads it: only a file that yields the record is handed out.
    CarConfigRecord check = {};
    const ConfigReading reading = ReadConfigFile(output, check);
    // Equal bytes alone would not do: check starts as zeros, so for a record that ends in four
    // zero bytes a stream of just 80 would compare equal. The count of produced bytes catches
    // that.
    if (reading.fault != ConfigFault::None || BytesOf(check) != BytesOf(loaded.record) ||
        CountProducedBytes(output) != kCarConfigRecordSize)
        return Fail(output, "the packed file does not read back as the record");
    PrintOut(output + ": " + std::to_string(file.size()) + " bytes that setup.exe reads as the " +
             std::to_string(kCarConfigRecordSize) + " bytes of " + input +
             (switchGiven ? " with extraSwitch " + std::to_string(extraSwitch) + " (" +
                                    SwitchMeaning(extraSwitch) + ")"
                          : std::string()) +
             "\n");
    return kSucceeded;
}

int RunUnpack(const Arguments& arguments)
{
    int status = kSucceeded;
    if (!HasOperands(arguments, 2, "unpack", status))
        return status;
    const std::string& input = arguments[0];
    const std::string& output = arguments[1];
    if (!OutputHarmsNothing(output, {input}, ""))
        return kFailed;
    CarConfigRecord record = {};
    const BoundedConfigReading read = ReadConfigBounded(input, record);
    // Either outcome ends the command before the output is written. The text comes from the
    // refusal or from the fault, whichever there is.
    if (!read.refusal.empty() || read.reading.fault != ConfigFault::None)
        return Fail(input, BoundedConfigText(read, FileNameOf(input), input));
    Findings findings;
    // A short stream does not stop the command: it warns, then writes the record with zeros at the
    // end, as Install would use it.
    const std::string shortStream = ShortStreamText(CountProducedBytes(input));
    if (!shortStream.empty())
        ReportWarning(findings, input, shortStream);
    if (WriteRecord(output, record) != kSucceeded)
        return kFailed;
    PrintOut(output + ": the record that setup.exe reads from " + input + "\n");
    return kSucceeded;
}

int RunShow(const Arguments& arguments)
{
    // An array of one, so that LoadRecordOperands takes the number of operands from it.
    LoadedRecord loaded[1];
    int status = kSucceeded;
    if (!LoadRecordOperands(arguments, "show", loaded, status))
        return status;
    PrintOut(Described(arguments[0], loaded[0]) + "\n");
    for (const RecordField& field : RecordFields())
        PrintField(loaded[0].record, field);
    return kSucceeded;
}

// Both operands are loaded into the same form, so a plain record can be compared with a
// configuration file.
int RunDiff(const Arguments& arguments)
{
    LoadedRecord loaded[2];
    int status = kSucceeded;
    if (!LoadRecordOperands(arguments, "diff", loaded, status))
        return status;
    const LoadedRecord& a = loaded[0];
    const LoadedRecord& b = loaded[1];
    // Compares the 84 bytes whole, so that equal records give one sentence and no empty table.
    if (BytesOf(a.record) == BytesOf(b.record)) {
        PrintOut(arguments[0] + " and " + arguments[1] + " hold the same record\n");
        return kSucceeded;
    }
    // Uses the same widths, 13 and 14, as PrintFieldDifference; they must change together to keep
    // the columns in line.
    PrintOut(Padded("field", 13) + Padded("bytes", 14) + arguments[0] + " | " + arguments[1] +
             "\n");
    for (const RecordField& field : RecordFields())
        PrintFieldDifference(a.record, b.record, field);
    return kSucceeded;
}
