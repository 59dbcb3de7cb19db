#include "startup/mod_package.h"

#include <algorithm>
#include <vector>

#include "readers/config_file.h"
#include "win32/code_page.h"
#include "win32/executable_folder.h"
#include "win32/file_helpers.h"
#include "win32/message_box.h"
#include "win32/mod_state.h"
#include "win32/profile_file.h"

namespace {

// The package files as the last check that passed found them in one listing of the package
// folder: a package whose files are listed the same since needs no open of each again.
struct CheckedPackage {
    std::string folder;
    std::vector<ListedEntry> files; // in the order of kPackageFiles; empty: none
};
CheckedPackage checkedPackage;

// The package files' entries, from one listing of the folder; empty when any is not there.
std::vector<ListedEntry> ListPackageFiles(const std::string& folder)
{
    const FolderListing listing = ListFolder(folder);
    std::vector<ListedEntry> files;
    for (const char* name : kPackageFiles) {
        const ListedEntry* entry = FindListed(listing, name);
        if (entry == nullptr)
            return {};
        files.push_back(*entry);
    }
    return files;
}

bool ListedTheSame(const std::vector<ListedEntry>& now, const std::vector<ListedEntry>& then)
{
    const auto same = [](const ListedEntry& a, const ListedEntry& b) {
        return a.name == b.name && a.attributes == b.attributes && a.length == b.length &&
               a.lastWrite == b.lastWrite;
    };
    return !now.empty() && now.size() == then.size() &&
           std::equal(now.begin(), now.end(), then.begin(), same);
}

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
    const std::vector<ListedEntry> files = ListPackageFiles(modFolder);
    if (checkedPackage.folder == modFolder && ListedTheSame(files, checkedPackage.files))
        return true;
    checkedPackage = CheckedPackage{};
    for (const char* name : kPackageFiles)
        if (!RequireFile(modFolder + name))
            return false;
    checkedPackage = {modFolder, files};
    return true;
}
