#include "config/config_file.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "config/config_payload.h"
#include "package/file_helpers.h"
#include "package/message_box.h"
#include "package/mod_state.h"

namespace {

void ShowConfigMessage(const std::string& text) { ShowMessage(modState.ownerWindow, text, ""); }

} // namespace

bool ReadCarConfigFile(CarConfigRecord& record)
{
    const std::string fileName = modState.info.settings + ".drovan";
    const std::string prefix = fileName + ":\r\n";
    const std::string path = modState.modFolder + fileName;
    const std::string loadFailure = "Failed to load data from file: " + path;

    if (!RequireFile(path))
        return false;

    std::uint8_t header[kConfigHeaderSize];
    if (!ReadFileRange(header, path, kConfigHeaderSize, 0)) {
        ShowConfigMessage(loadFailure);
        return false;
    }
    if (!HasConfigMagic(header)) {
        ShowConfigMessage(prefix + "Invalid file type.");
        return false;
    }
    const std::uint32_t version = GetConfigVersion(header);
    if (version != kConfigVersion) {
        ShowConfigMessage(prefix + "Unsupported version: " + std::to_string(version));
        return false;
    }

    // The file may have changed since its header was read; one shorter than a header now
    // has no payload to allocate for.
    const std::int64_t length = GetFileLength(path);
    if (length < static_cast<std::int64_t>(kConfigHeaderSize)) {
        ShowConfigMessage(loadFailure);
        return false;
    }
    // Offsets and lengths of the payload's read and of its JDLZ header are 32-bit.
    if (length > INT32_MAX) {
        ShowConfigMessage("File is too large: " + path);
        return false;
    }
    const std::uint32_t payloadLength = static_cast<std::uint32_t>(length) - kConfigHeaderSize;
    // A file too large to hold in memory is reported like one that cannot be read, rather
    // than ending the program.
    std::unique_ptr<std::uint8_t[]> work(new (std::nothrow) std::uint8_t[kJdlzHeaderSize + payloadLength]);
    if (!work || !ReadFileRange(work.get() + kJdlzHeaderSize, path, payloadLength,
                                static_cast<std::int32_t>(kConfigHeaderSize))) {
        ShowConfigMessage(loadFailure);
        return false;
    }
    if (!ExpandConfigPayload(work.get(), payloadLength, record)) {
        ShowConfigMessage("Failed to process configuration data. Configuration file corrupted.");
        return false;
    }
    return true;
}
