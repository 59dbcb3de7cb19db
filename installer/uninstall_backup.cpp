#include "installer/uninstall_backup.h"

#include "installer/car_folder.h"
#include "package/file_helpers.h"
#include "package/mod_state.h"

bool LoadUninstallBackup(CarConfigRecord& saved)
{
    const std::string& path = modState.uninstallBackupPath;
    return GetFileLength(path) == static_cast<std::int64_t>(kCarConfigRecordSize) &&
           ReadFileRange(RecordBytes(saved), path, kCarConfigRecordSize, 0);
}
