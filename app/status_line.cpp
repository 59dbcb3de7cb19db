#include "app/status_line.h"

#include "common/window_layout.h"
#include "installer/car_folder.h"
#include "rules/install_rules.h"
#include "win32/executable_folder.h"
#include "win32/mod_state.h"

namespace {

// The game folder of the last command that had one; a cancelled dialog keeps it.
std::string stateFolder;
// The copy that the line shows, and when it last changed.
int shownPercent = -1;
std::string shownSource;
ULONGLONG shownAt = 0;
// The line of a copy changes at most this often (ms): a line shown for less is not read, and
// each change costs a repaint, which took longer than the bytes of a small copy.
constexpr ULONGLONG kCopyLineStep = 50;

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
    constexpr std::int64_t kMiB = 1024 * 1024;
    const int percent = length > 0 ? static_cast<int>(copied * 100 / length) : 100;
    const ULONGLONG now = GetTickCount64();
    // A copy of less than a step is over before anyone could read its line.
    if (length >= kMiB && percent != shownPercent &&
        (source != shownSource || now - shownAt >= kCopyLineStep)) {
        shownPercent = percent;
        shownSource = source;
        shownAt = now;
        SetStatus(modState.ownerWindow, "Copying " + FileNameOf(source) + ": " +
                                                std::to_string(copied / kMiB) + " of " +
                                                std::to_string(length / kMiB) + " MiB");
    }
    HandleWaitingMessages();
}

void ShowCarState(HWND window)
{
    shownPercent = -1;
    shownSource.clear();
    if (!modState.gameFolder.empty())
        stateFolder = modState.gameFolder;
    if (stateFolder.empty())
        return;
    const GamePaths paths = GamePathsFor(stateFolder, modState.info.car_folder, '\\');
    SetStatus(window, CarStateText(CarStateOf(paths, GetModFolder(), WindowsGameFolder()),
                                   ShownFolder(stateFolder)));
}
