#pragma once

#include <windows.h>

#include <string>

// An information box with an OK button, modal to `owner`; returns when it is closed.
void ShowMessage(HWND owner, const std::string& text, const std::string& caption);
// The same box owned by the main window (modState's owner window): what the commands show.
void Tell(const std::string& text, const std::string& caption = "");
// The same box for a text that the code page cannot hold, such as a folder's real name.
void ShowWideMessage(HWND owner, const std::wstring& text);
