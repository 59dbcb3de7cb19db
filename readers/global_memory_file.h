#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "common/car_config_record.h"
#include "gamedata/car_record_file.h"
#include "win32/file_helpers.h"

// The mod car's record in the game's global memory file, located once per command.

struct RecordSearchRun;

// The global memory file as a command holds it: opened once by the command's first check of it,
// and searched, read and written through that one open while it lasts. Closed when it goes out
// of use; a command that let it go opens the file again for each call.
struct HeldGlobalMemoryFile {
    explicit HeldGlobalMemoryFile(std::string filePath);
    ~HeldGlobalMemoryFile();
    HeldGlobalMemoryFile(const HeldGlobalMemoryFile&) = delete;
    HeldGlobalMemoryFile& operator=(const HeldGlobalMemoryFile&) = delete;

    std::string path;
    std::FILE* stream = nullptr;
    bool forUpdate = false;                  // the stream takes writes
    FileOutcome updateRefused;               // why the last open for update failed, when it did
    std::unique_ptr<RecordSearchRun> search; // begun by StartRecordSearch, not yet ended
};

// The commands' check that the file opens for reading, keeping it open in `file`: for update
// when `forUpdate` and the file takes updates, else for reading. False when it does not open.
bool OpenGlobalMemoryFile(HeldGlobalMemoryFile& file, bool forUpdate);
// Closing gives up a search still running.
void CloseGlobalMemoryFile(HeldGlobalMemoryFile& file);

// Begins the search of CheckCarRecord on threads of its own, for a file held for update that is
// large enough to be read by two readers, so that it runs while the command's other checks do.
// Until CheckCarRecord the held stream is the search's: nothing else reads or writes through it.
void StartRecordSearch(HeldGlobalMemoryFile& file);

// Before anything of the game folder is changed: true, with `place` set, when the record of
// `car` (car_folder, text of the code page) is found, lies wholly inside the file and the file
// opens for update; otherwise the user has been told why. The file is then held open for update.
// A search begun by StartRecordSearch is waited for and its finding taken.
bool CheckCarRecord(HeldGlobalMemoryFile& file, const std::string& car, RecordPlace& place);

// Copy the first `blocks` blocks of the record (see BlocksForSwitch) from or to the file,
// through the held stream or else through an open of their own.
bool ReadCarRecord(HeldGlobalMemoryFile& file, const RecordPlace& place, CarConfigRecord& record,
                   std::size_t blocks);
bool WriteCarRecord(HeldGlobalMemoryFile& file, const RecordPlace& place,
                    const CarConfigRecord& record, std::size_t blocks);
