#include "win32/folder_dialog.h"

#include <commctrl.h>
#include <shlobj.h>

#include "common/wide_text.h"
#include "win32/code_page.h"

namespace {

// The folder chosen last in the run, where the next dialog starts.
std::wstring lastChosen;
// A whole path typed into the open dialog's edit box when OK was pressed, or empty.
std::wstring typedChoice;

bool IsAbsolutePath(const std::wstring& path)
{
    const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    return drive || path.rfind(L"\\\\", 0) == 0;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The path in its plain form, "\" between its parts and none at its end but a drive's root's,
// as the dialog gives a folder; empty when it has none.
std::wstring PlainPath(const std::wstring& path)
{
    wchar_t full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    std::wstring plain(full, length);
    while (plain.size() > 3 && plain.back() == L'\\')
        plain.pop_back();
    return plain;
}

// The text of the dialog's edit box, where the user may type or paste a path.
std::wstring TypedText(HWND dialog)
{
    HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
    if (edit == nullptr)
        return std::wstring();
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
            GetWindowTextW(edit, &text[0], static_cast<int>(text.size()))));
    return text;
}

// A whole path of a folder in the edit box is the choice when OK is pressed. Windows reads the
// box itself; Wine's dialog takes only the tree's selection.
LRESULT CALLBACK TakeTypedPath(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        const std::wstring typed = TypedText(dialog);
        typedChoice = IsAbsolutePath(typed) && IsFolder(typed) ? PlainPath(typed) : std::wstring();
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(dialog, TakeTypedPath, 0);
    return DefSubclassProc(dialog, message, wParam, lParam);
}

int CALLBACK OnDialogEvent(HWND dialog, UINT event, LPARAM, LPARAM)
{
    if (event != BFFM_INITIALIZED)
        return 0;
    SetWindowSubclass(dialog, TakeTypedPath, 0, 0);
    if (!lastChosen.empty())
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                     reinterpret_cast<LPARAM>(lastChosen.c_str()));
    return 0;
}

} // namespace

std::string BrowseForGameFolder(HWND owner, const std::string& title, UINT flags)
{
    // The wide form: the narrow one hands back names outside the code page converted with
    // best fit, which can name another folder than the one chosen. The title is text of the
    // code page.
    wchar_t name[MAX_PATH] = {};
    const std::wstring wideTitle = WideOf(Utf8OfAnsi(title));
    BROWSEINFOW browse = {};
    browse.hwndOwner = owner;
    browse.pidlRoot = nullptr;
    browse.pszDisplayName = name;
    browse.lpszTitle = wideTitle.c_str();
    browse.ulFlags = flags;
    browse.lpfn = OnDialogEvent;
    browse.lParam = 0;

    typedChoice.clear();
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (chosen == nullptr)
        return std::string();
    // An item with no file-system path (a printer, the network) counts as no choice: the
    // callers then stop as for a cancelled dialog.
    const bool hasPath = SHGetPathFromIDListW(chosen, name) != FALSE;
    CoTaskMemFree(chosen);
    if (!typedChoice.empty())
        lstrcpynW(name, typedChoice.c_str(), MAX_PATH);
    else if (!hasPath)
        return std::string();
    lastChosen = name;
    return Utf8Of(name) + "\\";
}
