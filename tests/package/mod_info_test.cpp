// Which values of MOD.INI can become parts of paths, on the host.
#include "package/mod_info.h"

#include <gtest/gtest.h>

namespace {

TEST(NameFault, RefusesNamesThatWindowsWouldNotKeepAsWritten)
{
    // Windows drops dots and spaces at the end of a name and takes a device name for the device in
    // any case and with any extension, so "AUX.txt" is refused like "AUX".
    const char* const refused[] = {"..\\x",       "a/b",         "C:x",    ".",       "..",
                                   "MURCIELAGO.", "MURCIELAGO ", "name. ", "CON",     "con",
                                   "Nul",         "PRN",         "AUX",    "AUX.txt", "nul.drovan",
                                   "COM1",        "com9",        "LPT1",   "lpt9.x.y"};
    for (const char* name : refused)
        EXPECT_NE(NameFault(name), nullptr) << '"' << name << '"';
    // A device name counts only when it is the whole part before the first dot, with a single
    // digit from 1 to 9 after COM or LPT, so "COM10" and "CONSOLE" pass. The empty name passes
    // too.
    const char* const kept[] = {"",          "MURCIELAGO", "CAMARON", "300C",    "CONSOLE",
                                "CON_",      "COM",        "COM0",    "COM10",   "LPT",
                                "AUXILIARY", "shadow.v2",  " lead",   ".hidden", "NULL"};
    for (const char* name : kept)
        EXPECT_EQ(NameFault(name), nullptr) << '"' << name << '"';
}

TEST(ModInfoFaults, AreListedInTheOrderStartUpChecksThem)
{
    // "ERROR" counts as not set in the first three fields; the device name in the last one brings
    // in the file name check.
    const ModInfo allWrong = {"ERROR", "ERROR", "ERROR", "NUL"};
    const std::vector<ModInfoFault> faults = FindModInfoFaults(allWrong);
    ASSERT_EQ(faults.size(), 4u);
    EXPECT_EQ(faults[0].text, "Car folder in mod.ini is not set.");
    EXPECT_EQ(faults[1].text, "Car target name in mod.ini is not set.");
    EXPECT_EQ(faults[2].text, "Car author in mod.ini is not set.");
    EXPECT_EQ(faults[2].caption, "");
    EXPECT_EQ(faults[3].text, "Settings in mod.ini is not a valid file name: \"NUL\"\r\n"
                              "Windows keeps this name for a device.");
    EXPECT_EQ(faults[3].caption, "ERROR");

    // Empty values are no fault, unlike "ERROR".
    EXPECT_TRUE(FindModInfoFaults({"", "", "", ""}).empty());
}

} // namespace
