#pragma once

#include <windows.h>

#include <string>

// Start-up from the mod package beside the executable: checks the package, reads and
// validates MOD.INI, decodes the configuration and writes the summary into `summaryBox`.
// False when start-up is refused, after a message box has said why.
bool LoadModPackage(HWND mainWindow, HWND summaryBox);

// True when the five files of the package in `modFolder` (ending with "\") open for reading;
// otherwise names the first that does not. Files listed with the lengths, last writes and
// attributes that they had at the last check that passed are not opened again.
bool CheckModPackage(const std::string& modFolder);
