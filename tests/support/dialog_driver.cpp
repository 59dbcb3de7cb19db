#include "tests/support/dialog_driver.h"

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/scratch.h"
#include "tests/support/window_text.h"

namespace {

DialogDriver* activeDriver = nullptr;
std::deque<std::wstring> pendingFolders; // chosen by FolderTimer once the dialog has settled
const UINT_PTR kFolderTimer = 0x5E7;
std::wstring pendingTyped;         // typed by TypeTimer into the dialog's edit box
std::vector<HWND> answeredDialogs; // activation can repeat; each dialog is answered once

// The text of the folder dialog's selected tree item.
std::wstring SelectedFolderName(HWND dialog)
{
    for (HWND child : Descendants(dialog)) {
        if (ClassOf(child) != "SysTreeView32")
            continue;
        wchar_t text[MAX_PATH] = {};
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem =
                reinterpret_cast<HTREEITEM>(SendMessageW(child, TVM_GETNEXTITEM, TVGN_CARET, 0));
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        if (item.hItem != nullptr &&
            SendMessageW(child, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
            return text;
    }
    return std::wstring();
}

// The folder dialog may still be filling its tree when it is first activated, and then
// drops a selection made too early, or puts back the folder that it started at. So the choice
// is made from a timer in the dialog's own loop, repeated until the tree has shown the folder
// on two ticks in a row (a drive root is taken as it comes), and confirmed then, or after 30
// seconds whatever is selected, so that the test sees it.
void CALLBACK FolderTimer(HWND dialog, UINT, UINT_PTR timer, DWORD)
{
    static int attempts = 0;
    static int settled = 0;
    if (pendingFolders.empty()) {
        KillTimer(dialog, timer);
        return;
    }
    const std::wstring folder = pendingFolders.front();
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
    const std::wstring name = folder.substr(folder.find_last_of(L'\\') + 1);
    const bool shown =
            name.empty() || lstrcmpiW(SelectedFolderName(dialog).c_str(), name.c_str()) == 0;
    settled = shown ? settled + 1 : 0;
    if (settled < 2 && ++attempts < 300)
        return;
    attempts = 0;
    settled = 0;
    KillTimer(dialog, timer);
    pendingFolders.pop_front();
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

// Puts the path into the edit box in place of what it shows, as a paste does, and confirms.
// Wine's box takes typed letters only as far as it is wide.
void CALLBACK TypeTimer(HWND dialog, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(dialog, timer);
    HWND edit = FindWindowExA(dialog, nullptr, "Edit", nullptr);
    EXPECT_NE(edit, nullptr) << "the folder dialog has no edit box";
    if (edit != nullptr)
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pendingTyped.c_str()));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

} // namespace

DialogDriver::DialogDriver()
{
    activeDriver = this;
    hook_ = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
}

DialogDriver::~DialogDriver()
{
    UnhookWindowsHookEx(hook_);
    activeDriver = nullptr;
    answeredDialogs.clear();
    pendingFolders.clear();
}

void DialogDriver::ChooseFolder(const std::string& folder) { ChooseFolder(Utf16TextOf(folder)); }

void DialogDriver::ChooseFolder(const std::wstring& folder)
{
    folderAnswers_.push_back({FolderAnswer::How::Select, folder});
}

void DialogDriver::CancelFolder() { folderAnswers_.push_back({FolderAnswer::How::Cancel, {}}); }

void DialogDriver::TypeFolder(const std::string& folder)
{
    folderAnswers_.push_back({FolderAnswer::How::Type, Utf16TextOf(folder)});
}

void DialogDriver::KeepFolder() { folderAnswers_.push_back({FolderAnswer::How::Keep, {}}); }

std::vector<std::string> DialogDriver::MessageTexts() const
{
    std::vector<std::string> texts;
    for (const SeenDialog& dialog : seen_)
        if (!dialog.isFolderDialog)
            texts.push_back(dialog.text);
    return texts;
}

LRESULT CALLBACK DialogDriver::CbtProc(int code, WPARAM wParam, LPARAM lParam)
{
    HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_DESTROYWND)
        answeredDialogs.erase(std::remove(answeredDialogs.begin(), answeredDialogs.end(), window),
                              answeredDialogs.end());
    // Wine also reports the activation of other programs' windows here: those are theirs.
    const bool ours = GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
    if (code == HCBT_ACTIVATE && ours && activeDriver != nullptr && ClassOf(window) == "#32770" &&
        std::find(answeredDialogs.begin(), answeredDialogs.end(), window) ==
                answeredDialogs.end()) {
        answeredDialogs.push_back(window);
        activeDriver->Answer(window);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void DialogDriver::Answer(HWND dialog)
{
    const SeenDialog seen = DescribeDialog(dialog);
    seen_.push_back(seen);

    if (!seen.isFolderDialog) {
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return;
    }
    FolderAnswer answer = {FolderAnswer::How::Cancel, {}};
    if (!folderAnswers_.empty()) {
        answer = folderAnswers_.front();
        folderAnswers_.pop_front();
    }
    switch (answer.how) {
    case FolderAnswer::How::Cancel:
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        break;
    case FolderAnswer::How::Keep:
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        break;
    case FolderAnswer::How::Type:
        pendingTyped = answer.folder;
        SetTimer(dialog, kFolderTimer, 100, TypeTimer);
        break;
    case FolderAnswer::How::Select:
        pendingFolders.push_back(answer.folder);
        SetTimer(dialog, kFolderTimer, 100, FolderTimer);
        break;
    }
}

OwnerWindow::OwnerWindow()
    : window(CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr))
{
    EXPECT_NE(window, nullptr);
}

OwnerWindow::~OwnerWindow() { DestroyWindow(window); }
