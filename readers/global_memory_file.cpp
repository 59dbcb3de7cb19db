#include "readers/global_memory_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

#include "common/file_access.h"
#include "common/file_offset.h"
#include "win32/code_page.h"
#include "win32/file_helpers.h"
#include "win32/message_box.h"

// A search of the held file in two halves, on a thread of its own, begun before the command
// needs its finding.
struct RecordSearchRun {
    std::FILE* second = nullptr; // the second half's stream
    std::int64_t length = 0;     // the file's length when the search began
    std::int64_t anchorEnd = -1;
    std::atomic<bool> stop{false};
    std::thread searcher;
};

namespace {

// The messages for a record that cannot be used, in the order in which it is looked for.
bool ReportSearch(RecordSearch search, const std::string& car, const std::string& path)
{
    const std::string text = RecordSearchText(search, Utf8OfAnsi(car), path);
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

// A stream of its own for reading on the file that `stream` holds open, or null: the same file,
// whatever has become of its name since.
std::FILE* SecondStreamOn(std::FILE* stream)
{
    const HANDLE held = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    const HANDLE handle = ReOpenFile(held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    const int descriptor =
            _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* second = _fdopen(descriptor, "rb");
    if (second == nullptr)
        _close(descriptor);
    return second;
}

// LocateRecord on the held stream; a large file is read by two readers at once.
RecordSearch LocateHeldRecord(std::FILE* stream, const std::string& car, RecordPlace& place)
{
    const std::int64_t length = LengthOfOpenFile(stream);
    std::FILE* second = WorthTwoReaders(length) ? SecondStreamOn(stream) : nullptr;
    if (second == nullptr)
        return LocateRecord(stream, car, place);
    std::atomic<bool> stop{false};
    const std::int64_t anchorEnd = FindAnchorEndInHalves(stream, second, length, stop);
    std::fclose(second);
    return PlaceRecord(length, anchorEnd, car, place);
}

// Waits for a search begun by StartRecordSearch to end, first asking it to stop when
// `giveUp`, and lets its stream go. Its marker's end (FindAnchorEnd's), or nothing of worth
// when it was given up.
std::int64_t EndRecordSearch(HeldGlobalMemoryFile& file, bool giveUp)
{
    RecordSearchRun& run = *file.search;
    if (giveUp)
        run.stop.store(true, std::memory_order_relaxed);
    run.searcher.join();
    std::fclose(run.second);
    const std::int64_t anchorEnd = run.anchorEnd;
    file.search.reset();
    return anchorEnd;
}

// The stream that the copies go through: the held one, or one of their own.
std::FILE* StreamForUpdate(const HeldGlobalMemoryFile& file)
{
    if (file.stream != nullptr)
        return file.forUpdate ? file.stream : nullptr;
    return OpenStream(file.path, "r+b");
}

// Closes a stream of the copies' own; the held one stays open. False when the close failed.
bool DoneWithStream(const HeldGlobalMemoryFile& file, std::FILE* stream)
{
    return stream == file.stream || std::fclose(stream) == 0;
}

} // namespace

HeldGlobalMemoryFile::HeldGlobalMemoryFile(std::string filePath) : path(std::move(filePath)) {}

HeldGlobalMemoryFile::~HeldGlobalMemoryFile() { CloseGlobalMemoryFile(*this); }

bool OpenGlobalMemoryFile(HeldGlobalMemoryFile& file, bool forUpdate)
{
    CloseGlobalMemoryFile(file);
    file.stream = forUpdate ? OpenStream(file.path, "r+b") : nullptr;
    file.forUpdate = file.stream != nullptr;
    file.updateRefused = forUpdate && !file.forUpdate ? lastFileOutcome : FileOutcome{};
    if (file.stream == nullptr)
        file.stream = OpenStream(file.path, "rb");
    return file.stream != nullptr;
}

void CloseGlobalMemoryFile(HeldGlobalMemoryFile& file)
{
    if (file.search != nullptr)
        EndRecordSearch(file, true);
    if (file.stream != nullptr)
        std::fclose(file.stream);
    file.stream = nullptr;
    file.forUpdate = false;
}

void StartRecordSearch(HeldGlobalMemoryFile& file)
{
    if (file.stream == nullptr || !file.forUpdate || file.search != nullptr)
        return;
    auto run = std::make_unique<RecordSearchRun>();
    run->length = LengthOfOpenFile(file.stream);
    if (!WorthTwoReaders(run->length))
        return;
    run->second = SecondStreamOn(file.stream);
    if (run->second == nullptr)
        return;
    std::FILE* const first = file.stream;
    RecordSearchRun& started = *run;
    try {
        run->searcher = std::thread([first, &started] {
            started.anchorEnd =
                    FindAnchorEndInHalves(first, started.second, started.length, started.stop);
        });
    } catch (const std::system_error&) {
        // No thread for it: CheckCarRecord searches as it would have.
        std::fclose(run->second);
        return;
    }
    file.search = std::move(run);
}

bool CheckCarRecord(HeldGlobalMemoryFile& file, const std::string& car, RecordPlace& place)
{
    // A file held for reading only was opened so by a command that did not mean to write: it
    // is asked for update again.
    if (!file.forUpdate)
        OpenGlobalMemoryFile(file, true);
    // A file that does not take updates is searched all the same, so that it is refused with
    // what its contents call for first.
    RecordSearch search = RecordSearch::EmptyFile;
    if (file.search != nullptr) {
        const std::int64_t length = file.search->length;
        search = PlaceRecord(length, EndRecordSearch(file, false), car, place);
    } else if (file.stream != nullptr) {
        search = LocateHeldRecord(file.stream, car, place);
    }
    if (search == RecordSearch::Found && file.forUpdate)
        return true;
    // Nothing is held while the user reads why.
    CloseGlobalMemoryFile(file);
    if (ReportSearch(search, car, file.path))
        Tell(WithReason(CannotUpdateText(file.path), file.updateRefused));
    return false;
}

bool ReadCarRecord(HeldGlobalMemoryFile& file, const RecordPlace& place, CarConfigRecord& record,
                   std::size_t blocks)
{
    std::FILE* stream = StreamForUpdate(file);
    if (stream == nullptr)
        return false;
    const bool complete = ReadRecordBlocks(stream, place, record, blocks);
    return DoneWithStream(file, stream) && complete;
}

bool WriteCarRecord(HeldGlobalMemoryFile& file, const RecordPlace& place,
                    const CarConfigRecord& record, std::size_t blocks)
{
    std::FILE* stream = StreamForUpdate(file);
    if (stream == nullptr)
        return false;
    // On the disk before the command goes on: the steps after it rely on it being there.
    const bool complete = WriteRecordBlocks(stream, place, record, blocks) && FlushStream(stream);
    return DoneWithStream(file, stream) && complete;
}
