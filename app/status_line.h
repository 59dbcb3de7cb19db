#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The line above the summary box, made on the first command: how far a long copy is, and once
// a game folder is known the car's state in it.

// Shows the copy's progress and handles the window's messages meanwhile, so that it paints and
// answers during the copy. The hook of CopyFileTo.
void ShowCopyProgress(const std::string& source, std::int64_t copied, std::int64_t length);

// Shows the car's state in the game folder acted on last in the run, if there is one.
void ShowCarState(HWND window);
