/*
 * Checks the values read from MOD.INI and words what start-up shows about them. FindModInfoFaults
 * looks for values left at the missing-key default, then passes the two that become path parts
 * through NameFault, whose phrase NamedFault sets into a full message. Nothing here shows a box or
 * keeps state: the faults go back to the caller as a list.
 */
#include "package/mod_info.h"

#include <cctype>

#include "catalogue/car_catalogue.h"

namespace {

bool IsDeviceName(const std::string& name)
{
    // Windows takes the part before the first dot, in any case, for the device.
    std::string stem = name.substr(0, name.find('.'));
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : devices)
        if (stem == device)
            return true;
    // "com1.ini" gives the stem "COM1" and matches; "COM10" is five characters long and stays an
    // ordinary name.
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

std::string NamedFault(const std::string& what, const std::string& value, const char* fault)
{
    return what + ": \"" + value + "\"\r\n" + fault + ".";
}

} // namespace

const char* NameFault(const std::string& name)
{
    if (name.find_first_of("\\/:") != std::string::npos)
        return "It must not hold \\, / or :";
    // Tested before the trailing dot, which both names also end in, so that they get the more
    // fitting message.
    if (name == "." || name == "..")
        return "It must name a folder or file, not . or ..";
    if (!name.empty() && (name.back() == '.' || name.back() == ' '))
        return "Windows drops a dot or blank at the end of a name";
    if (IsDeviceName(name))
        return "Windows keeps this name for a device";
    return nullptr;
}

std::vector<ModInfoFault> FindModInfoFaults(const ModInfo& info)
{
    std::vector<ModInfoFault> faults;
    // The placeholder "ERROR" itself passes NameFault, so a missing folder adds one fault here and
    // no second one below.
    if (info.car_folder == kMissingKeyValue)
        faults.push_back({"Car folder in mod.ini is not set.", "ERROR"});
    if (info.target_car_name == kMissingKeyValue)
        faults.push_back({"Car target name in mod.ini is not set.", "ERROR"});
    if (info.author == kMissingKeyValue)
        faults.push_back({"Car author in mod.ini is not set.", ""});
    // Both values become parts of paths that the program writes to or reads from.
    if (const char* fault = NameFault(info.car_folder))
        faults.push_back({NamedFault("Car folder in mod.ini is not a valid folder name",
                                     info.car_folder, fault),
                          "ERROR"});
    // A missing settings key has already become "settings", so only the form of the name needs a
    // check.
    if (const char* fault = NameFault(info.settings))
        faults.push_back(
                {NamedFault("Settings in mod.ini is not a valid file name", info.settings, fault),
                 "ERROR"});
    return faults;
}

std::string SummaryText(const ModInfo& info)
{
    return "Mod: " + info.target_car_name + " by: " + info.author +
           "\r\nReplace car: " + GetCarDisplayName(info.car_folder);
}
