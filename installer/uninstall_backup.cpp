#include "installer/uninstall_backup.h"

#include <cstring>

#include "config/little_endian.h"
#include "gamedata/car_record_file.h"
#include "installer/car_folder.h"
#include "package/file_helpers.h"
#include "package/mod_state.h"

namespace {

// A backup holds all three blocks, so it never stores the switch -1 that would say otherwise:
// a mod's -1 is stored as 0.
void SetBackupSwitch(CarConfigRecord& backup)
{
    const std::int32_t modSwitch = GetExtraSwitch(modState.carConfig);
    WriteLe32(backup.extraSwitch, static_cast<std::uint32_t>(modSwitch == -1 ? 0 : modSwitch));
}

} // namespace

std::size_t BlocksHeldBy(const CarConfigRecord& saved)
{
    return BlocksForSwitch(GetExtraSwitch(saved));
}

bool LoadUninstallBackup(CarConfigRecord& saved)
{
    const std::string& path = modState.uninstallBackupPath;
    return GetFileLength(path) == static_cast<std::int64_t>(kCarConfigRecordSize) &&
           ReadFileRange(RecordBytes(saved), path, kCarConfigRecordSize, 0);
}

bool UninstallBackupFor(const CarConfigRecord& current, CarConfigRecord& backup)
{
    CarConfigRecord saved = {};
    if (InstallPending() && LoadUninstallBackup(saved)) {
        // An install not yet restored saved the car's own record; the game now holds that
        // install's record instead.
        if (BlocksHeldBy(saved) == kAllRecordBlocks)
            return false;
        // That install wrote the base block only, so the game still holds the car's own extra
        // blocks: the backup takes them before any install can overwrite them.
        backup = saved;
        std::memcpy(backup.extraBlockA, current.extraBlockA, sizeof backup.extraBlockA);
        std::memcpy(backup.extraBlockB, current.extraBlockB, sizeof backup.extraBlockB);
        SetBackupSwitch(backup);
        return true;
    }
    backup = current;
    std::memset(backup.unused, 0, sizeof backup.unused);
    SetBackupSwitch(backup);
    return true;
}
