/*
 * Builds the configuration file's path from the mod's state, has ReadConfigFile decode it, and
 * turns a fault into one message box for the user.
 */
#include "config/config_file.h"

#include <string>

#include "config/config_reader.h"
#include "package/message_box.h"
#include "package/mod_state.h"

bool ReadCarConfigFile(CarConfigRecord& record)
{
    const std::string fileName = modState.info.settings + kConfigFileExtension;
    const std::string path = modState.modFolder + fileName;
    const ConfigReading reading = ReadConfigFile(path, record);
    if (reading.fault == ConfigFault::None)
        return true;
    Tell(ConfigFaultText(reading, fileName, path));
    return false;
}
