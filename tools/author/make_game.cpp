// make-game: a game folder to try a mod in without the game, the same for the same seed.
#include "tools/author/commands.h"

#include <cstdint>
#include <vector>

#include "catalogue/car_catalogue.h"
#include "common/little_endian.h"
#include "gamedata/car_record_file.h"
#include "rules/install_rules.h"
#include "tools/author/arguments.h"
#include "tools/author/console.h"
#include "tools/author/report.h"
#include "tools/author/tool_files.h"

namespace {

constexpr long long kDefaultSeed = 1;
// Where the marker stands in the made global memory file; a multiple of 4, as the game's is.
constexpr std::size_t kMarkerOffset = 256;
constexpr std::size_t kPlaceholderBytes = 256;

// SplitMix64: the same numbers on every platform from the same start.
std::uint64_t NextNumber(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// Bytes of one file of the game: each file its own stream of the seed.
Bytes SeededBytes(std::size_t size, std::uint32_t seed, std::uint32_t stream)
{
    std::uint64_t state = static_cast<std::uint64_t>(seed) << 32 | stream;
    Bytes bytes(size);
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (i % 8 == 0)
            number = NextNumber(state);
        bytes[i] = static_cast<std::uint8_t>(number >> (i % 8 * 8));
    }
    return bytes;
}

std::size_t LastRecordOffset()
{
    std::size_t last = 0;
    for (const CarEntry& car : CarCatalogueRows())
        if (static_cast<std::size_t>(car.recordOffset) > last)
            last = static_cast<std::size_t>(car.recordOffset);
    return last;
}

// Seeded bytes with the marker at kMarkerOffset and room for the record of every car.
Bytes GlobalMemoryFile(std::uint32_t seed)
{
    const std::size_t anchorEnd = kMarkerOffset + 4;
    Bytes file = SeededBytes(anchorEnd + LastRecordOffset() + kRecordExtent, seed, 0);
    // Only the first marker counts: no word before it may spell one.
    for (std::size_t at = 0; at < kMarkerOffset; at += 4)
        if (ReadLe32(&file[at]) == ANCHOR_MARKER)
            file[at] ^= 1;
    WriteLe32(&file[kMarkerOffset], ANCHOR_MARKER);
    return file;
}

Bytes Placeholder(const std::string& car, const char* name, std::uint32_t seed,
                  std::uint32_t stream)
{
    const std::string line = car + " " + name + ": a placeholder of " + kProgram +
                             " make-game --seed " + std::to_string(seed) + "\n";
    Bytes bytes(line.begin(), line.end());
    const Bytes filler = SeededBytes(kPlaceholderBytes, seed, stream);
    bytes.insert(bytes.end(), filler.begin(), filler.end());
    return bytes;
}

// What the command has made, taken away again in reverse order when a later step fails.
struct Made {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

void TakeAway(const Made& made)
{
    for (auto file = made.files.rbegin(); file != made.files.rend(); ++file)
        DeleteMadeFile(*file);
    for (auto folder = made.folders.rbegin(); folder != made.folders.rend(); ++folder)
        DeleteMadeFolder(*folder);
}

bool CreateFolderOf(const std::string& folder, Made& made)
{
    if (!CreateFolder(folder)) {
        Fail(folder, "cannot make the folder");
        return false;
    }
    made.folders.push_back(folder);
    return true;
}

bool PutGameFile(const std::string& path, const Bytes& bytes, Made& made)
{
    if (!WriteWholeFile(path, bytes)) {
        Fail(path, "cannot write the file");
        return false;
    }
    made.files.push_back(path);
    return true;
}

bool LayOutGame(const std::string& gameFolder, std::uint32_t seed, Made& made)
{
    const GamePaths first = GamePathsFor(gameFolder, CarCatalogueRows()[0].identifier, kSeparator);
    const std::string global = FolderOf(first.globalMemoryFile);
    // The folder CARS, above the car's folder.
    const std::string cars = FolderOf(first.carFolder.substr(0, first.carFolder.size() - 1));
    if (!CreateFolderOf(global, made) ||
        !PutGameFile(first.globalMemoryFile, GlobalMemoryFile(seed), made) ||
        !CreateFolderOf(cars, made))
        return false;
    std::uint32_t stream = 0;
    for (const CarEntry& car : CarCatalogueRows()) {
        const GamePaths paths = GamePathsFor(gameFolder, car.identifier, kSeparator);
        if (!CreateFolderOf(paths.carFolder, made))
            return false;
        for (const char* name : kAssetFiles)
            if (!PutGameFile(paths.carFolder + name,
                             Placeholder(car.identifier, name, seed, ++stream), made))
                return false;
    }
    return true;
}

} // namespace

int RunMakeGame(const Arguments& given)
{
    Arguments arguments = given;
    long long seed = kDefaultSeed;
    std::string problem;
    if (!TakeNumber(arguments, "--seed", 0, UINT32_MAX, seed, problem))
        return UsageError("make-game", problem);
    int status = kSucceeded;
    if (!HasOperands(arguments, 1, "make-game", status))
        return status;
    const std::string& folder = arguments[0];
    Made made;
    switch (FolderStateOf(folder)) {
    case FolderState::HoldsEntries:
        return Fail(folder, "it already holds files; make-game lays out a game only in a new or "
                            "empty folder, and overwrites nothing");
    case FolderState::NotAFolder:
        return Fail(folder, "it is a file; make-game lays out a game in a new or empty folder");
    case FolderState::Absent:
        if (!CreateFolderOf(folder, made))
            return kFailed;
        break;
    case FolderState::Empty:
        break;
    }
    const std::string gameFolder = AsFolder(folder);
    if (!LayOutGame(gameFolder, static_cast<std::uint32_t>(seed), made)) {
        TakeAway(made);
        return kFailed;
    }
    const GamePaths first = GamePathsFor(gameFolder, CarCatalogueRows()[0].identifier, kSeparator);
    PrintOut(gameFolder + ": a test game from seed " + std::to_string(seed) + ": " +
             first.globalMemoryFile + " with the marker at " + std::to_string(kMarkerOffset) +
             " and the records of the " + std::to_string(CarCatalogueRows().size()) +
             " cars, and each car's folder with placeholder GEOMETRY.BIN and TEXTURES.BIN\n");
    return kSucceeded;
}
