#include "gamedata/global_memory_file.h"

#include <cstdio>
#include <string>

#include "common/file_access.h"
#include "package/file_helpers.h"
#include "package/message_box.h"
#include "package/mod_state.h"

namespace {

// The messages for a record that cannot be used, in the order in which it is looked for.
bool ReportSearch(RecordSearch search)
{
    const std::string text =
            RecordSearchText(search, modState.info.car_folder, modState.globalMemoryFilePath);
    switch (search) {
    case RecordSearch::Found:
        return true;
    case RecordSearch::EmptyFile:
        // The one box of the program without an owner window.
        ShowMessage(nullptr, text, "");
        return false;
    case RecordSearch::NoMarker:
        Tell(text, "Error");
        return false;
    case RecordSearch::UnknownCar:
    case RecordSearch::PastEnd:
        Tell(text);
        return false;
    }
    return false;
}

} // namespace

bool CheckCarRecord(RecordPlace& place)
{
    const std::string& path = modState.globalMemoryFilePath;
    // A file that takes updates is searched through that one open. Only one that does not is
    // opened again for reading, so that it is refused with what its contents call for first.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file != nullptr) {
        const RecordSearch search = LocateRecord(file, modState.info.car_folder, place);
        std::fclose(file);
        return ReportSearch(search);
    }
    if (!ReportSearch(SearchRecordFile(path, modState.info.car_folder, place)))
        return false;
    Tell(CannotUpdateText(path));
    return false;
}

bool ReadCarRecord(const RecordPlace& place, CarConfigRecord& record, std::size_t blocks)
{
    // Opened for update, as WriteCarRecord opens it: a file that takes no writing fails both.
    return ReadRecordFile(modState.globalMemoryFilePath, "r+b", place, record, blocks);
}

bool WriteCarRecord(const RecordPlace& place, const CarConfigRecord& record, std::size_t blocks)
{
    std::FILE* file = std::fopen(modState.globalMemoryFilePath.c_str(), "r+b");
    if (file == nullptr)
        return false;
    // On the disk before the command goes on: the steps after it rely on it being there.
    const bool complete = WriteRecordBlocks(file, place, record, blocks) && FlushStream(file);
    return std::fclose(file) == 0 && complete;
}
