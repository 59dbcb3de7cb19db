#include "startup/mod_package.h"

#include <vector>

#include "readers/config_file.h"
#include "win32/code_page.h"
#include "win32/executable_folder.h"
#include "win32/file_helpers.h"
#include "win32/message_box.h"
#include "win32/mod_state.h"
#include "win32/profile_file.h"

namespace {

// Shows the first fault of the values, if any.
bool ValidateModInfo(const ModInfo& info)
{
    const std::vector<ModInfoFault> faults = FindModInfoFaults(info);
    if (faults.empty())
        return true;
    Tell(Utf8OfAnsi(faults.front().text), Utf8OfAnsi(faults.front().caption));
    return false;
}

} // namespace

bool LoadModPackage(HWND mainWindow, HWND summaryBox)
{
    modState.ownerWindow = mainWindow;
    modState.modFolder = GetModFolder();
    if (!CheckModPackage(modState.modFolder))
        return false;

    SetProfileFile(std::string(kModFolderName) + "\\mod.ini");
    ProfileSection = kInfoSection;
    ModInfo& info = modState.info;
    info = ReadModInfo(ReadProfileString);
    if (!ValidateModInfo(info))
        return false;

    modState.hasConfig = !info.settings.empty();
    if (modState.hasConfig &&
        !ReadCarConfigFile(modState.modFolder, info.settings, modState.carConfig))
        return false;

    const std::string summary = SummaryText(info);
    SetWindowTextA(summaryBox, summary.c_str());
    return true;
}

bool CheckModPackage(const std::string& modFolder)
{
    for (const char* name : kPackageFiles)
        if (!RequireFile(modFolder + name))
            return false;
    return true;
}
