// The dry run of Install: its checks in its order and words, then what it would change.
#include "tools/author/check_command.h"

#include <algorithm>
#include <vector>

#include "common/file_access.h"
#include "gamedata/car_record_file.h"
#include "rules/install_rules.h"
#include "tools/author/console.h"
#include "tools/author/record_view.h"
#include "tools/author/tool_files.h"

namespace {

// The game folder as the tool sees it, for the installer's rules: names matched as Windows
// matches them, and nothing opened that is no regular file.
bool ReadStart(const std::string& path, std::size_t capacity, std::string& bytes)
{
    Bytes read;
    if (ReadWholeFile(path, capacity, read) != Reading::Read)
        return false;
    bytes.assign(read.begin(), read.end());
    return true;
}

GameFolderQuery ToolGameFolder(const std::string& carFolder)
{
    GameFolderQuery query;
    query.isFile = [carFolder](const std::string& path) {
        return IsPlainFile(FindAsWindows(carFolder, path));
    };
    query.isLink = IsLinkPath;
    query.fileLength = [](const std::string& path) {
        const FileFacts facts = FactsOf(path);
        return facts.kind == FileKind::Regular ? static_cast<std::int64_t>(facts.size) : -1;
    };
    query.readStart = ReadStart;
    return query;
}

// The game folder's paths as Install would use them, each matched to the file there. Matched
// without regard to case, a name keeps its length.
GamePaths FindGamePaths(const std::string& gameFolder, const std::string& car)
{
    const GamePaths formed = GamePathsFor(gameFolder, PathNameOf(car), kSeparator);
    return {FindAsWindows(gameFolder, formed.globalMemoryFile),
            FindAsWindows(gameFolder, formed.carFolder),
            FindAsWindows(gameFolder, formed.uninstallBackup)};
}

// Install's checks before anything changes, in its order and words, through the tool's own
// look at the files; the package's files are start-up's, which check reports already.
bool CheckTargets(const PackageReading& package, const GamePaths& game, Findings& findings)
{
    TargetOpens opens;
    opens.globalMemoryFile = [&game] { return CanRead(game.globalMemoryFile); };
    opens.carFile = [&game](std::size_t asset) {
        return CanRead(game.carFolder + kAssetFiles[asset]);
    };
    opens.modPackage = [] { return true; };
    const TargetFailure failure =
            FirstTargetFailure(GameCommand::Install, package.info.car_folder, package.hasConfig,
                               game, opens, ToolGameFolder(game.carFolder));
    if (failure.check == TargetCheck::None)
        return true;
    ReportInstallError(findings,
                       failure.check == TargetCheck::CarFolderEmpty ? package.modIniPath
                                                                    : failure.path,
                       failure.text);
    return false;
}

// When Install writes the record: the record found inside a file that opens for update.
bool CheckRecord(const PackageReading& package, const GamePaths& game, RecordPlace& place,
                 Findings& findings)
{
    const std::string& car = package.info.car_folder;
    const RecordSearch search = SearchRecordFile(game.globalMemoryFile, car, place);
    if (search != RecordSearch::Found) {
        std::string text = RecordSearchText(search, FromSystemCodePage(car), game.globalMemoryFile);
        if (search == RecordSearch::UnknownCar)
            text += "\r\n" + UnknownCarHint(car);
        ReportInstallError(findings, game.globalMemoryFile, text);
        return false;
    }
    if (!OpensAs(game.globalMemoryFile, "r+b")) {
        ReportInstallError(findings, game.globalMemoryFile,
                           CannotUpdateText(game.globalMemoryFile));
        return false;
    }
    return true;
}

bool ReadCurrentRecord(const GamePaths& game, const RecordPlace& place, CarConfigRecord& record,
                       Findings& findings)
{
    const bool read = ReadRecordFile(game.globalMemoryFile, "rb", place, record, kAllRecordBlocks);
    if (!read)
        ReportInstallError(findings, game.globalMemoryFile,
                           CannotReadRecordText(game.globalMemoryFile));
    return read;
}

// What stops Install once it has begun, before it has changed anything: a car file that does
// not take writing, or a name of the backup or of the staged copy that something else holds.
void CheckReplacements(const PackageReading& package, const GamePaths& game, Findings& findings)
{
    for (const char* name : kAssetFiles) {
        const std::string target = game.carFolder + name;
        const std::string backup = BackupPathOf(target);
        const std::string staged = StagingPathOf(target);
        const std::string source = ModFilePath(package, name);
        if (NameTaken(staged) && !IsPlainFile(staged))
            ReportInstallError(findings, staged, CannotCopyText(source, target));
        else if (!OpensAs(target, "r+b"))
            ReportInstallError(findings, target, CannotCopyText(source, target));
        else if (!IsPlainFile(backup) && NameTaken(backup))
            ReportInstallError(findings, backup, CannotBackUpText(target, backup));
    }
}

// Install's work record is there, whole or cut short: the files under the names of its own are
// then its own.
bool WorkRecordThere(const GamePaths& game)
{
    return WorkRecordThere(game, ToolGameFolder(game.carFolder));
}

// A name of the program's own files taken by what is neither a file nor a folder (a FIFO):
// Install makes, moves or removes no file there, and stops where it first needs the name, in
// the words of that step. The staged copies of the car's files are CheckReplacements'.
void CheckNamesTakenByNoFile(const PackageReading& package, const GamePaths& game,
                             Findings& findings)
{
    const auto taken = [](const std::string& path) {
        return FactsOf(path).kind == FileKind::Other;
    };
    const std::string record = WorkRecordPathOf(game.carFolder);
    if (taken(record)) {
        ReportInstallError(findings, record, CannotSaveText(record));
        return;
    }
    const std::string& saved = game.uninstallBackup;
    // A file is set aside only when there is one to set aside.
    if (package.hasConfig && (taken(saved) || taken(StagingPathOf(saved)) ||
                              (taken(AsidePathOf(saved)) && IsPlainFile(saved)))) {
        ReportInstallError(findings, saved, CannotSaveText(saved));
        return;
    }
    for (const char* name : kAssetFiles)
        if (taken(AsidePathOf(game.carFolder + name)) &&
            IsPlainFile(BackupPathOf(game.carFolder + name)))
            ReportInstallError(findings, AsidePathOf(game.carFolder + name),
                               CannotCopyText(ModFilePath(package, name), game.carFolder + name));
}

// The car's folder must take new files: Install's work record is the first that it makes
// there, before any other change.
void CheckCarFolderTakesFiles(const GamePaths& game, Findings& findings)
{
    const std::string record = WorkRecordPathOf(game.carFolder);
    if (FactsOf(game.carFolder).kind == FileKind::Folder && !CanCreateIn(game.carFolder))
        ReportInstallError(findings, record, CannotSaveText(record));
}

void PrintStep(const std::string& verb, const std::string& what)
{
    std::string padded = verb;
    padded.append(verb.size() < 9 ? 9 - verb.size() : 1, ' ');
    PrintOut("  " + padded + what + "\n");
}

void PrintRows(const std::string& label, const std::uint8_t* bytes, std::size_t count,
               std::size_t firstOffset)
{
    for (const std::string& row : HexRows(bytes, count, firstOffset))
        PrintOut("      " + label + row + "\n");
}

// What an interrupted command left beside the file, which Install puts right first.
void PlanLeftovers(const std::string& path, const GameFolderQuery& query)
{
    const LeftoverSteps steps = LeftoverStepsOf(path, query);
    if (steps.removeStaged)
        PrintStep("remove", StagingPathOf(path) + " (left by an interrupted command)");
    if (steps.aside == AsideStep::Remove)
        PrintStep("remove", AsidePathOf(path) + " (left by an interrupted command)");
    else if (steps.aside == AsideStep::PutBack)
        PrintStep("restore",
                  AsidePathOf(path) + " to " + path + " (left by an interrupted command)");
}

void PlanAssets(const PackageReading& package, const GamePaths& game)
{
    for (const char* name : kAssetFiles) {
        const std::string target = game.carFolder + name;
        const std::string backup = BackupPathOf(target);
        if (IsPlainFile(backup))
            PrintStep("keep", backup + " (the backup of an install not yet restored)");
        else
            PrintStep("move", target + " to " + backup + " (the backup that Restore puts back)");
        PrintStep("copy", ModFilePath(package, name) + " to " + target);
    }
}

// The saved record of an install not yet restored, as Install finds it once the leftovers are
// put right.
bool LoadPendingSaved(const GamePaths& game, CarConfigRecord& saved)
{
    const bool savedAside =
            WorkRecordThere(game) &&
            LeftoverStepsOf(game.uninstallBackup, ToolGameFolder(game.carFolder)).aside ==
                    AsideStep::PutBack;
    return SavedRecordPending(game, ToolGameFolder(game.carFolder)) &&
           ReadSavedRecord(savedAside ? AsidePathOf(game.uninstallBackup) : game.uninstallBackup,
                           saved);
}

// The install record, written before the first backup unless it already says the same.
void PlanInstallRecord(const GamePaths& game, bool savedRecordKept)
{
    const std::string path = InstallRecordPathOf(game.carFolder);
    const InstallRecordRead wanted = savedRecordKept ? InstallRecordRead::WithSavedRecord
                                                     : InstallRecordRead::WithoutSavedRecord;
    if (ReadInstallRecord(game, ToolGameFolder(game.carFolder)) == wanted) {
        PrintStep("keep", path + " (the record of an install not yet restored)");
        return;
    }
    const std::string text = InstallRecordText(savedRecordKept);
    PrintStep("write", path + " (the record of this install, which tells its backups):");
    PrintRows("", reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 0);
}

void PlanUninstallBackup(const GamePaths& game, bool save, bool pending,
                         const CarConfigRecord& backup)
{
    if (!save) {
        PrintStep("keep", game.uninstallBackup +
                                  (pending ? " (the car's record from before an install not yet "
                                             "restored)"
                                           : " (it holds the car's record already)"));
        return;
    }
    PrintStep("write", game.uninstallBackup + " (the car's record, which Restore puts back):");
    PrintRows("", RecordBytes(backup), kCarConfigRecordSize, 0);
}

void PrintRecordChanges(const GamePaths& game, const RecordPlace& place,
                        const CarConfigRecord& current, const CarConfigRecord& record,
                        std::size_t blocks)
{
    bool changes = false;
    for (std::size_t i = 0; i < blocks; ++i) {
        const RecordBlock& block = kRecordBlocks[i];
        const std::uint8_t* now = RecordBytes(current) + block.recordOffset;
        const std::uint8_t* mod = RecordBytes(record) + block.recordOffset;
        for (const ByteRun& run : DifferingRuns(now, mod, block.length)) {
            const std::size_t at =
                    static_cast<std::size_t>(place.position + block.gameOffset) + run.start;
            PrintStep("change", game.globalMemoryFile + " " + ByteRange(at, run.length) + " (" +
                                        RecordFields()[i].name + " " +
                                        ByteRange(run.start, run.length) + ")");
            PrintRows("old ", now + run.start, run.length, at);
            PrintRows("new ", mod + run.start, run.length, at);
            changes = true;
        }
    }
    if (!changes)
        PrintStep("leave",
                  game.globalMemoryFile + " as it is: the car's record already holds the mod's");
}

} // namespace

bool ReadSavedRecord(const std::string& path, CarConfigRecord& saved)
{
    Bytes bytes;
    if (ReadWholeFile(path, kCarConfigRecordSize, bytes) != Reading::Read ||
        bytes.size() != kCarConfigRecordSize)
        return false;
    std::copy(bytes.begin(), bytes.end(), RecordBytes(saved));
    return true;
}

bool InstallPending(const std::string& carFolder)
{
    return InstallPending(GamePaths{std::string(), carFolder, std::string()},
                          ToolGameFolder(carFolder));
}

void DryRunInstall(const PackageReading& package, const std::string& gameFolder, Findings& findings)
{
    const std::string& car = package.info.car_folder;
    if (car == kMissingKeyValue || NameFault(car) != nullptr)
        return;
    const bool starts = Starts(findings);
    const int before = findings.errors;
    const GamePaths game = FindGamePaths(gameFolder, car);
    CarConfigRecord saved = {};
    const bool pending = LoadPendingSaved(game, saved);
    const bool writesRecord = package.hasConfig || pending;
    RecordPlace place;
    CarConfigRecord current = {};
    if (!CheckTargets(package, game, findings) ||
        (writesRecord && (!CheckRecord(package, game, place, findings) ||
                          !ReadCurrentRecord(game, place, current, findings))))
        return;
    CheckNamesTakenByNoFile(package, game, findings);
    CheckCarFolderTakesFiles(game, findings);
    CheckReplacements(package, game, findings);
    if (findings.errors > before)
        return;
    if (!starts) {
        PrintOut(gameFolder +
                 ": Install's checks pass; what it would change follows once setup.exe starts\n");
        return;
    }

    PrintOut(gameFolder + ": Install would, changing nothing now:\n");
    if (WorkRecordThere(game)) {
        for (const std::string& path : PathsWithLeftovers(game))
            PlanLeftovers(path, ToolGameFolder(game.carFolder));
        PrintStep("remove", WorkRecordPathOf(game.carFolder) + " (left by an interrupted command)");
    }
    PlanInstallRecord(game, writesRecord);
    PlanAssets(package, game);
    if (!writesRecord) {
        PrintStep("leave", game.globalMemoryFile + " as it is: the mod has no configuration");
        return;
    }
    // The uninstall backup as it stands: the pending install's, or one that a finished restore
    // left.
    CarConfigRecord standing = {};
    const bool standsWhole =
            pending || (package.hasConfig && ReadSavedRecord(game.uninstallBackup, standing));
    const RecordChanges changes = PlanRecordChanges(
            current, package.hasConfig ? &package.carConfig : nullptr, pending ? &saved : nullptr,
            !standsWhole ? nullptr
            : pending    ? &saved
                         : &standing);
    if (package.hasConfig)
        PlanUninstallBackup(game, changes.saveBackup, pending, changes.backup);
    PrintRecordChanges(game, place, current, changes.record, changes.blocks);
}
