#include "gamedata/global_memory_file.h"

#include <cstdio>

#include "catalogue/car_catalogue.h"
#include "config/little_endian.h"
#include "package/file_helpers.h"
#include "package/message_box.h"
#include "package/mod_state.h"

namespace {

// Where a part of the record lies in the game file (from the record position) and in the
// record.
struct RecordBlock {
    long gameOffset;
    std::size_t recordOffset;
    std::size_t length;
};

// The base block always; the two extra blocks only when the mod's extraSwitch is not -1.
constexpr RecordBlock kRecordBlocks[] = {{16, 0, 64}, {296, 64, 6}, {310, 70, 6}};

// How far past the record position a file that holds the whole record reaches.
constexpr std::int64_t kRecordExtent = 316;

enum class Direction { FromGameFile, ToGameFile };

std::size_t BlocksInUse()
{
    return GetExtraSwitch(modState.carConfig) == -1 ? 1 : 3;
}

bool RecordFits(std::int64_t position, std::int64_t fileLength)
{
    return position >= 0 && position + kRecordExtent <= fileLength;
}

// The offset just past the file's first aligned anchor marker, or -1 after telling the user
// why the file will not do.
std::int32_t FindAnchorEnd(std::uint32_t& fileLength)
{
    FileBuffer file;
    if (!LoadWholeFile(file, modState.globalMemoryFilePath)) {
        ShowMessage(nullptr, "Failed to load data from: " + modState.globalMemoryFilePath, "");
        return -1;
    }
    fileLength = file.size;
    for (file.position = 0; file.position + 4 <= file.size; file.position += 4) {
        if (ReadLe32(file.data + file.position) == ANCHOR_MARKER)
            return static_cast<std::int32_t>(file.position + 4);
    }
    ShowMessage(modState.ownerWindow,
                "Unsupported GlobalMemoryFile.bin file!\r\nReport this to author.", "Error");
    return -1;
}

// Reading and writing differ only in the direction of each block's copy.
bool TransferCarRecord(std::uint8_t* record, Direction direction)
{
    const std::int32_t position = LocateCarRecord();
    if (position < 0)
        return false;
    std::FILE* file = std::fopen(modState.globalMemoryFilePath.c_str(), "r+b");
    if (file == nullptr)
        return false;
    // A record cut off by the file's end is refused whole: writing it would extend the file.
    bool complete = std::fseek(file, 0, SEEK_END) == 0 && RecordFits(position, std::ftell(file));
    const std::size_t blocks = BlocksInUse();
    for (std::size_t i = 0; complete && i < blocks; ++i) {
        const RecordBlock& block = kRecordBlocks[i];
        std::uint8_t* bytes = record + block.recordOffset;
        complete = std::fseek(file, position + block.gameOffset, SEEK_SET) == 0 &&
                   (direction == Direction::FromGameFile
                            ? std::fread(bytes, 1, block.length, file)
                            : std::fwrite(bytes, 1, block.length, file)) == block.length;
    }
    const bool closed = std::fclose(file) == 0;
    return complete && closed;
}

} // namespace

std::int32_t LocateCarRecord()
{
    std::uint32_t fileLength = 0;
    const std::int32_t anchorEnd = FindAnchorEnd(fileLength);
    if (anchorEnd < 0)
        return -1;
    const std::int32_t recordOffset = FindCarOffset(modState.info.car_folder);
    return recordOffset < 0 ? -1 : anchorEnd + recordOffset;
}

bool ReadCarRecord(CarConfigRecord& record)
{
    return TransferCarRecord(RecordBytes(record), Direction::FromGameFile);
}

bool WriteCarRecord(const CarConfigRecord& record)
{
    CarConfigRecord source = record;
    return TransferCarRecord(RecordBytes(source), Direction::ToGameFile);
}

bool CheckCarRecord()
{
    const std::string& path = modState.globalMemoryFilePath;
    std::uint32_t fileLength = 0;
    const std::int32_t anchorEnd = FindAnchorEnd(fileLength);
    if (anchorEnd < 0)
        return false;
    const std::int32_t recordOffset = FindCarOffset(modState.info.car_folder);
    if (recordOffset < 0) {
        ShowMessage(modState.ownerWindow,
                    "Car " + modState.info.car_folder + " is not supported by this installer.", "");
        return false;
    }
    if (!RecordFits(std::int64_t(anchorEnd) + recordOffset, fileLength)) {
        ShowMessage(modState.ownerWindow,
                    "Record of car " + modState.info.car_folder +
                            " lies beyond the end of file: " + path,
                    "");
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) {
        ShowMessage(modState.ownerWindow, "Failed to open file for writing: " + path, "");
        return false;
    }
    std::fclose(file);
    return true;
}
