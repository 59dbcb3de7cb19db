#pragma once

#include <windows.h>

// Paints the preview picture and the owner-drawn buttons, and releases the picture when the
// window goes. 1 when the message was handled, 0 when the window procedure should go on.
LRESULT HandleDrawingMessage(HWND window, UINT message, LPARAM lParam);

void DrawButtonCaption(HDC dc, const RECT& item, const char* caption);
