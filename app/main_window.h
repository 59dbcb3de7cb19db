#pragma once

#include <windows.h>

#include <string>

#include "common/window_layout.h"

// Drawing resources, made before the entry point runs and kept for the whole process.
extern std::string PreviewPath; // the mod's preview picture
extern HBITMAP PreviewBitmap;   // null when the picture is missing or no bitmap
extern HFONT ButtonFont;

// Registers the window class and creates the main window centred on the desktop; null when
// either fails.
HWND CreateMainWindow(HINSTANCE instance, HBRUSH background);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
