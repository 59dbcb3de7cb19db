#pragma once

#include <windows.h>

#include <string>

// An information box with an OK button, modal to `owner`; returns when it is closed.
void ShowMessage(HWND owner, const std::string& text, const std::string& caption);
