#pragma once

#include <windows.h>

#include <string>

// The chosen folder followed by "\", or empty when the dialog was cancelled or the folder
// cannot be used (then the user has been told why). The dialog starts at the folder chosen
// last in the run; with BIF_EDITBOX a whole path typed or pasted into its box is taken.
std::string BrowseForGameFolder(HWND owner, const std::string& title, UINT flags);
