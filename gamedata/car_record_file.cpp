#include "gamedata/car_record_file.h"

#include <vector>

#include "catalogue/car_catalogue.h"
#include "config/little_endian.h"
#include "package/file_offset.h"

std::size_t BlocksForSwitch(std::int32_t extraSwitch)
{
    return extraSwitch == -1 ? kBaseBlockOnly : kAllRecordBlocks;
}

std::int64_t FindAnchorEnd(std::FILE* file, std::size_t chunkSize)
{
    if (SeekFile(file, 0, SEEK_SET) != 0 || chunkSize < 4)
        return -1;
    std::vector<std::uint8_t> chunk(chunkSize);
    std::int64_t chunkStart = 0; // file offset of chunk[0], always a multiple of 4
    std::size_t held = 0; // bytes in the chunk; 1 to 3 of them may wait for the rest of a word
    for (;;) {
        const std::size_t got = std::fread(chunk.data() + held, 1, chunk.size() - held, file);
        if (got == 0)
            return -1; // the end, or a read error: no marker either way
        held += got;
        const std::size_t words = held / 4 * 4;
        for (std::size_t at = 0; at < words; at += 4)
            if (ReadLe32(chunk.data() + at) == ANCHOR_MARKER)
                return chunkStart + static_cast<std::int64_t>(at) + 4;
        for (std::size_t k = words; k < held; ++k)
            chunk[k - words] = chunk[k];
        chunkStart += static_cast<std::int64_t>(words);
        held -= words;
    }
}

RecordSearch LocateRecord(std::FILE* file, const std::string& car, RecordPlace& place)
{
    place = RecordPlace{};
    place.fileLength = LengthOfOpenFile(file);
    if (place.fileLength <= 0)
        return RecordSearch::EmptyFile;
    const std::int64_t anchorEnd = FindAnchorEnd(file);
    if (anchorEnd < 0)
        return RecordSearch::NoMarker;
    const std::int32_t recordOffset = FindCarOffset(car);
    if (recordOffset < 0)
        return RecordSearch::UnknownCar;
    place.position = anchorEnd + recordOffset;
    // A record cut off by the file's end is refused whole: writing it would extend the file.
    if (place.position < 0 || place.position + kRecordExtent > place.fileLength)
        return RecordSearch::PastEnd;
    return RecordSearch::Found;
}

RecordSearch SearchRecordFile(const std::string& path, const std::string& car, RecordPlace& place)
{
    place = RecordPlace{};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return RecordSearch::EmptyFile;
    const RecordSearch search = LocateRecord(file, car, place);
    std::fclose(file);
    return search;
}

std::string RecordSearchText(RecordSearch search, const std::string& car, const std::string& path)
{
    switch (search) {
    case RecordSearch::Found:
        return std::string();
    case RecordSearch::EmptyFile:
        return "Failed to load data from: " + path;
    case RecordSearch::NoMarker:
        return "Unsupported GlobalMemoryFile.bin file!\r\nReport this to author.";
    case RecordSearch::UnknownCar:
        return "Car " + car + " is not supported by this installer.";
    case RecordSearch::PastEnd:
        return "Record of car " + car + " lies beyond the end of file: " + path;
    }
    return std::string();
}

std::string CannotUpdateText(const std::string& path)
{
    return "Failed to open file for writing: " + path;
}

bool ReadRecordBlocks(std::FILE* file, const RecordPlace& place, CarConfigRecord& record,
                      std::size_t blocks)
{
    std::uint8_t* bytes = RecordBytes(record);
    for (std::size_t i = 0; i < blocks; ++i) {
        const RecordBlock& block = kRecordBlocks[i];
        if (SeekFile(file, place.position + block.gameOffset, SEEK_SET) != 0 ||
            std::fread(bytes + block.recordOffset, 1, block.length, file) != block.length)
            return false;
    }
    return true;
}

bool WriteRecordBlocks(std::FILE* file, const RecordPlace& place, const CarConfigRecord& record,
                       std::size_t blocks)
{
    const std::uint8_t* bytes = RecordBytes(record);
    for (std::size_t i = 0; i < blocks; ++i) {
        const RecordBlock& block = kRecordBlocks[i];
        if (SeekFile(file, place.position + block.gameOffset, SEEK_SET) != 0 ||
            std::fwrite(bytes + block.recordOffset, 1, block.length, file) != block.length)
            return false;
    }
    return std::fflush(file) == 0;
}
