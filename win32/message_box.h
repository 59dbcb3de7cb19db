#pragma once

#include <windows.h>

#include <string>

// An information box with an OK button, modal to `owner`; returns when it is closed. Texts are
// UTF-8, so that a path shows as Windows has it.
void ShowMessage(HWND owner, const std::string& text, const std::string& caption);
// The same box owned by the main window (modState's owner window): what the commands show.
void Tell(const std::string& text, const std::string& caption = "");
