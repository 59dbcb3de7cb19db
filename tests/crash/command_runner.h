#pragma once

#include "tests/app/setup_driver.h"

#include <functional>
#include <string>
#include <vector>

// Runs setup.exe's commands through its windows, for the power-cut tests.

// Waits until the main window of a setup.exe just started shows and answers messages; null,
// with `why` saying what came instead (a box at start, an early exit, nothing in time).
HWND WaitForReadyMainWindow(SetupProcess& setup, DWORD timeout, std::string& why);

// Called with each box's text while the box shows, before it is answered.
using BoxSeen = std::function<void(const std::string& text)>;

// Clicks the command's button in the main window of the running setup.exe, chooses the game
// folder (a C:\ path ending with "\") when asked, and answers every box with OK until the
// command is over; the boxes' texts, or one that says how far the command got.
std::vector<std::string> RunCommand(SetupProcess& setup, HWND mainWindow, int button,
                                    const std::string& game, const BoxSeen& seen = nullptr);
