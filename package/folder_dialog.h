#pragma once

#include <windows.h>

#include <string>

// The chosen folder followed by "\", or empty when the dialog was cancelled or the folder
// cannot be used (then the user has been told why).
std::string BrowseForGameFolder(HWND owner, const std::string& title, UINT flags);
