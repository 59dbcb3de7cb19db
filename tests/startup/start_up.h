#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "startup/mod_package.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/window_text.h"

// Start-up from the mod package beside the test program, over a stand-in for the main window:
// a hidden owner of the boxes with the summary box, a multi-line edit control, inside it.
struct StartUpSeen {
    bool started = false;
    std::vector<SeenDialog> dialogs; // the boxes it showed, answered with OK
    std::string summary;             // the summary box's text afterwards
    HWND window = nullptr;           // the stand-in, gone by now: to compare owners with
};

inline StartUpSeen RunStartUp()
{
    const OwnerWindow mainWindow;
    HWND summary = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_MULTILINE, 0, 0, 90, 90,
                                   mainWindow.window, nullptr, nullptr, nullptr);
    DialogDriver dialogs;
    StartUpSeen seen;
    seen.started = LoadModPackage(mainWindow.window, summary);
    seen.dialogs = dialogs.Seen();
    seen.summary = TextOf(summary);
    seen.window = mainWindow.window;
    return seen;
}
