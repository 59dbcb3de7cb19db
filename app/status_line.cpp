#include "app/status_line.h"

#include <cstdint>

#include "common/window_layout.h"
#include "installer/car_folder.h"
#include "installer/game_folder.h"
#include "rules/install_rules.h"
#include "win32/mod_state.h"

namespace {

// The game folder of the last command that had one; a cancelled dialog keeps it.
std::string stateFolder;
int shownPercent = -1;
// Under Wine a new status text and a look at the queue took about 0.1 ms each, a quarter of a
// 1 MiB step of the copy: 30 ms of an Install of 128 MiB. A copy tells and answers at most
// this often, which still shows it moving and answers long within Windows' five seconds.
constexpr ULONGLONG kProgressInterval = 50;
ULONGLONG progressTold = 0; // GetTickCount64 when the copy last told and answered, or began
std::int64_t progressCopied = INT64_MAX; // what the last step had copied; no more now: a new copy
bool copyTold = false;                   // whether this copy has told yet

HWND StatusLine(HWND window)
{
    HWND line = GetDlgItem(window, ID_STATUS);
    if (line != nullptr)
        return line;
    line = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_PATHELLIPSIS,
                           kStatusPlace.x, kStatusPlace.y, kStatusPlace.width, kStatusPlace.height,
                           window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_STATUS)),
                           nullptr, nullptr);
    // The summary box's font: the two read as one area.
    const LRESULT font = SendMessageA(GetDlgItem(window, ID_SUMMARY), WM_GETFONT, 0, 0);
    SendMessageA(line, WM_SETFONT, static_cast<WPARAM>(font), 1);
    return line;
}

void SetStatus(HWND window, const std::string& text)
{
    SetWindowTextA(StatusLine(window), text.c_str());
}

// Everything that waits for the window, as the message loop would handle it. A quit message
// is left for the message loop.
void HandleWaitingMessages()
{
    MSG message = {};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// The folder without its final "\" (but a drive's root), so that a path cut short to fit the
// line still ends with the folder's own name.
std::string ShownFolder(const std::string& folder)
{
    return folder.size() > 3 && folder.back() == '\\' ? folder.substr(0, folder.size() - 1)
                                                      : folder;
}

std::string CarStateText(CarState state, const std::string& folder)
{
    switch (state) {
    case CarState::Original:
        return "Original car in " + folder;
    case CarState::ThisMod:
        return "This mod installed in " + folder;
    case CarState::AnotherMod:
        return "Another mod installed in " + folder;
    case CarState::Missing:
        break;
    }
    return "No car files in " + folder;
}

} // namespace

void ShowCopyProgress(const std::string& source, std::int64_t copied, std::int64_t length)
{
    const ULONGLONG now = GetTickCount64();
    // A new copy starts the count, so that a copy over within it neither tells nor answers:
    // the window's repaint after the folder dialog took 1 ms of a small Install under Wine,
    // and waits as well for the box that ends the command.
    const bool newCopy = copied <= progressCopied;
    progressCopied = copied;
    if (newCopy) {
        progressTold = now;
        copyTold = false;
    }
    // A copy that told goes on to tell its end, which the line then shows while the copies'
    // flush runs, rather than a figure the copy has long passed.
    const bool endOfToldCopy = copyTold && length > 0 && copied >= length;
    if (now - progressTold < kProgressInterval && !endOfToldCopy)
        return;
    progressTold = now;
    copyTold = true;
    constexpr std::int64_t kMiB = 1024 * 1024;
    const int percent = length > 0 ? static_cast<int>(copied * 100 / length) : 100;
    // A copy of less than a step is over before anyone could read its line.
    if (length >= kMiB && percent != shownPercent) {
        shownPercent = percent;
        SetStatus(modState.ownerWindow, "Copying " + FileNameOf(source) + ": " +
                                                std::to_string(copied / kMiB) + " of " +
                                                std::to_string(length / kMiB) + " MiB");
    }
    HandleWaitingMessages();
}

void ShowCarState(HWND window)
{
    shownPercent = -1;
    if (!modState.gameFolder.empty())
        stateFolder = modState.gameFolder;
    if (stateFolder.empty())
        return;
    // The paths as the commands form them: the car's name is text of the code page.
    const CommandMod mod = CommandModOf(modState);
    const GamePaths paths = GamePathsOf(stateFolder, mod);
    SetStatus(window, CarStateText(CarStateOf(paths, mod.folder, WindowsGameFolder()),
                                   ShownFolder(stateFolder)));
}
