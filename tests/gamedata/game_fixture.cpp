/*
 * Builds the game files that tests work on and computes, independently of the code under test, the
 * bytes they should end up with. A patterned global memory file gets a marker, a record's position
 * is counted from that marker's end, and blocks are put at fixed distances from the position.
 * Folder builders write such a file to disk beside a car's two files, and a recursive reader takes
 * a folder back into a map for comparison. The block offsets here must agree with those used by
 * the record code.
 */
#include "tests/gamedata/game_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/car_catalogue.h"

// Without WS_VISIBLE the window stays hidden. It uses the system's STATIC class, so no window
// class has to be registered.
OwnerWindow::OwnerWindow()
    : window(CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr))
{
    EXPECT_NE(window, nullptr);
}

OwnerWindow::~OwnerWindow() { DestroyWindow(window); }

namespace {

// Returns void because ASSERT_LE needs that. On a range past the end it fails the test and leaves
// the bytes unchanged, but the caller carries on.
void PutBytes(Bytes& file, std::size_t offset, const std::uint8_t* bytes, std::size_t count)
{
    ASSERT_LE(offset + count, file.size()) << "the fixture file is too short";
    std::memcpy(file.data() + offset, bytes, count);
}

// Wide, with the "\\?\" prefix, so that game folders beyond 260 characters are read whole.
void CollectFiles(const std::string& folder, const std::string& relative, FolderFiles& files)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((L"\\\\?\\" + WideOf(folder + relative) + L"*").c_str(), &found);
    // A folder that can't be searched adds nothing, so a missing one looks like an empty one.
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // A name has fewer than MAX_PATH wide characters, and each may take two bytes in a
        // double-byte code page.
        char name[MAX_PATH * 2] = {};
        WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr);
        // Following these two entries would recurse without end.
        if (std::string(name) == "." || std::string(name) == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CollectFiles(folder, relative + name + "\\", files);
        else
            files[relative + name] = ReadFileBytes(folder + relative + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

void PutMarker(Bytes& file, std::size_t offset)
{
    const std::uint8_t marker[] = {0x00, 0x80, 0xA5, 0x44};
    PutBytes(file, offset, marker, sizeof marker);
}

Bytes GlobalMemoryBytes(std::size_t size, std::size_t markerOffset)
{
    Bytes file = PatternBytes(size, 9);
    PutMarker(file, markerOffset);
    return file;
}

// Counts from the marker's end: with the marker at 64 and a car offset of 3148, the record starts
// at 64 + 4 + 3148 = 3216.
std::size_t RecordPosition(std::size_t markerOffset, const std::string& car)
{
    const std::int32_t offset = FindCarOffset(car);
    EXPECT_GE(offset, 0) << car;
    return markerOffset + 4 + static_cast<std::size_t>(offset);
}

CarConfigRecord PatternRecord(std::uint8_t seed, std::int32_t extraSwitch)
{
    CarConfigRecord record;
    const Bytes bytes = PatternBytes(kCarConfigRecordSize, seed);
    std::memcpy(RecordBytes(record), bytes.data(), kCarConfigRecordSize);
    // The switch replaces the pattern's bytes, lowest byte first: 1 becomes 01 00 00 00.
    const std::uint32_t value = static_cast<std::uint32_t>(extraSwitch);
    for (std::size_t i = 0; i < 4; ++i)
        record.extraSwitch[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return record;
}

// Works on its own copy of the file, so the caller keeps the original to compare with.
Bytes WithRecord(Bytes file, std::size_t position, const CarConfigRecord& record,
                 bool extraBlocks)
{
    PutBytes(file, position + 16, record.baseBlock, 64);
    if (extraBlocks) {
        PutBytes(file, position + 296, record.extraBlockA, 6);
        PutBytes(file, position + 310, record.extraBlockB, 6);
    }
    return file;
}

Bytes UninstallBackupBytes(const Bytes& file, std::size_t position, bool extraBlocks,
                           std::int32_t extraSwitch)
{
    const auto at = [&](std::size_t offset) {
        return file.begin() + static_cast<std::ptrdiff_t>(position + offset);
    };
    // End offsets are exclusive: 16 to 80 is the 64-byte base block.
    Bytes backup(at(16), at(80));
    if (extraBlocks) {
        backup.insert(backup.end(), at(296), at(302));
        backup.insert(backup.end(), at(310), at(316));
    } else {
        // Zeros take the place of the 12 extra bytes, so the switch stands at 76 in both layouts.
        backup.resize(76, 0);
    }
    const std::uint32_t value = static_cast<std::uint32_t>(extraSwitch);
    for (std::size_t i = 0; i < 4; ++i)
        backup.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    backup.resize(kCarConfigRecordSize, 0);
    return backup;
}

Bytes GameGlobalMemory() { return GlobalMemoryBytes(8192, kGameMarkerOffset); }
Bytes OriginalGeometry() { return PatternBytes(1500, 21); }
Bytes OriginalTextures() { return PatternBytes(2500, 22); }

GameFolder MakeGameFolder(const std::string& car, const Bytes& globalMemory)
{
    return MakeGameFolderAt(MakeScratchFolder("game"), car, globalMemory);
}

GameFolder MakeGameFolderAt(const std::string& folder, const std::string& car,
                            const Bytes& globalMemory)
{
    GameFolder game;
    game.folder = folder;
    game.globalMemoryFile = game.folder + "GLOBAL\\GLOBALMEMORYFILE.BIN";
    game.carFolder = game.folder + "CARS\\" + car + "\\";
    MakeFolder(game.folder + "GLOBAL\\");
    MakeFolder(game.carFolder);
    WriteFileBytes(game.globalMemoryFile, globalMemory);
    WriteFileBytes(game.carFolder + "GEOMETRY.BIN", OriginalGeometry());
    WriteFileBytes(game.carFolder + "TEXTURES.BIN", OriginalTextures());
    return game;
}

// Comparing two of these maps shows added, missing and changed files at once. Empty folders leave
// no entry.
FolderFiles ReadFolderFiles(const std::string& folder)
{
    FolderFiles files;
    CollectFiles(folder, "", files);
    return files;
}
