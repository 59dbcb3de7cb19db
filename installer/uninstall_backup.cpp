/*
 * Keeps the car's saved record as bare bytes; length alone decides whether a file counts as a
 * record, and the values in it are not checked here.
 */
#include "installer/uninstall_backup.h"

#include <cstring>

#include "win32/file_helpers.h"

SavedRecordRead ReadUninstallBackup(const GamePaths& paths, CarConfigRecord& saved)
{
    // One byte more than a record, so that a longer file is seen as one.
    std::uint8_t bytes[kCarConfigRecordSize + 1];
    std::size_t got = 0;
    const StartRead read = ReadFileStart(bytes, paths.uninstallBackup, sizeof bytes, got);
    SavedRecordRead result;
    result.opened = read != StartRead::NotOpened;
    // With 84 bytes got, both flags are true; with 85 only record is; with 83 neither, and saved
    // stays untouched.
    result.record = read == StartRead::Read && got >= kCarConfigRecordSize;
    result.whole = result.record && got == kCarConfigRecordSize;
    if (result.record)
        std::memcpy(RecordBytes(saved), bytes, kCarConfigRecordSize);
    return result;
}

bool LoadUninstallBackup(const GamePaths& paths, CarConfigRecord& saved)
{
    // Read into a local first, since a file that is too long fills the record too.
    CarConfigRecord read = {};
    if (!ReadUninstallBackup(paths, read).whole)
        return false;
    saved = read;
    return true;
}

bool SaveUninstallBackup(const GamePaths& paths, const CarConfigRecord& saved)
{
    return SaveRecordFile(paths.uninstallBackup, RecordBytes(saved));
}
