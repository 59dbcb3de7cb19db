#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What a window shows, read through messages, so that the same calls read the windows of this
// process and those of another (where GetWindowText gives an edit control's text as empty).
// Every read of another process's window is bounded: a program that hangs gives "".

std::string ClassOf(HWND window);
std::string TextOf(HWND window);      // WM_GETTEXT in the system code page
std::wstring WideTextOf(HWND window); // WM_GETTEXT in full, whatever the code page holds
// The window's children, first to last in their Z order.
std::vector<HWND> ChildrenInOrder(HWND window);
// The children, each followed by its own descendants.
std::vector<HWND> Descendants(HWND window);
