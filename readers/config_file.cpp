/*
 * Builds the path of the mod's configuration file, has ReadConfigFile decode it into the caller's
 * record and turns a failure into one message box.
 */
#include "readers/config_file.h"

#include <string>

#include "config/config_reader.h"
#include "win32/code_page.h"
#include "win32/file_helpers.h"
#include "win32/message_box.h"

bool ReadCarConfigFile(const std::string& modFolder, const std::string& settings,
                       CarConfigRecord& record)
{
    const std::string fileName = Utf8OfAnsi(settings) + kConfigFileExtension;
    const std::string path = modFolder + fileName;
    const ConfigReading reading = ReadConfigFile(path, record);
    if (reading.fault == ConfigFault::None)
        return true;
    // The open is the reader's last call when it fails.
    const FileOutcome failure = {GetLastError(), path};
    // Worded only after GetLastError has been taken, since calls made for the text could replace
    // the code.
    const std::string text = ConfigFaultText(reading, fileName, path);
    Tell(reading.fault == ConfigFault::CannotOpen ? WithReason(text, failure) : text);
    return false;
}
