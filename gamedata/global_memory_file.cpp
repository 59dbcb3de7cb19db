#include "gamedata/global_memory_file.h"

#include <cstdio>
#include <string>

#include "package/message_box.h"
#include "package/mod_state.h"

namespace {

void TellOwner(const std::string& text, const std::string& caption = "")
{
    ShowMessage(modState.ownerWindow, text, caption);
}

// The messages for a record that cannot be used, in the order in which it is looked for.
bool ReportSearch(RecordSearch search)
{
    const std::string& path = modState.globalMemoryFilePath;
    const std::string& car = modState.info.car_folder;
    switch (search) {
    case RecordSearch::Found:
        return true;
    case RecordSearch::EmptyFile:
        // The one box of the program without an owner window.
        ShowMessage(nullptr, "Failed to load data from: " + path, "");
        return false;
    case RecordSearch::NoMarker:
        TellOwner("Unsupported GlobalMemoryFile.bin file!\r\nReport this to author.", "Error");
        return false;
    case RecordSearch::UnknownCar:
        TellOwner("Car " + car + " is not supported by this installer.");
        return false;
    case RecordSearch::PastEnd:
        TellOwner("Record of car " + car + " lies beyond the end of file: " + path);
        return false;
    }
    return false;
}

} // namespace

bool CheckCarRecord(RecordPlace& place)
{
    const std::string& path = modState.globalMemoryFilePath;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return ReportSearch(RecordSearch::EmptyFile);
    const RecordSearch search = LocateRecord(file, modState.info.car_folder, place);
    std::fclose(file);
    if (!ReportSearch(search))
        return false;
    file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) {
        TellOwner("Failed to open file for writing: " + path);
        return false;
    }
    std::fclose(file);
    return true;
}

bool ReadCarRecord(const RecordPlace& place, CarConfigRecord& record, std::size_t blocks)
{
    std::FILE* file = std::fopen(modState.globalMemoryFilePath.c_str(), "r+b");
    if (file == nullptr)
        return false;
    const bool complete = ReadRecordBlocks(file, place, record, blocks);
    return std::fclose(file) == 0 && complete;
}

bool WriteCarRecord(const RecordPlace& place, const CarConfigRecord& record, std::size_t blocks)
{
    std::FILE* file = std::fopen(modState.globalMemoryFilePath.c_str(), "r+b");
    if (file == nullptr)
        return false;
    const bool complete = WriteRecordBlocks(file, place, record, blocks);
    return std::fclose(file) == 0 && complete;
}
