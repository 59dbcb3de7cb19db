#include "package/folder_dialog.h"

#include <shlobj.h>

#include "package/message_box.h"

namespace {

std::wstring Widen(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(wide.size() - 1);
    return wide;
}

// The path in the system code page; false when a character has no exact counterpart there
// (a best-fit stand-in would name another folder, a "?" none at all).
bool NarrowExactly(const wchar_t* path, std::string& narrow)
{
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, nullptr, 0,
                                           nullptr, &usedDefault);
    narrow.assign(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, &narrow[0], length, nullptr,
                        &usedDefault);
    narrow.resize(narrow.size() - 1);
    return length > 0 && usedDefault == FALSE && Widen(narrow) == path;
}

} // namespace

std::string BrowseForGameFolder(HWND owner, const std::string& title, UINT flags)
{
    // The wide form: the narrow one hands back names outside the code page converted with
    // best fit, which can name another folder than the one chosen.
    wchar_t name[MAX_PATH] = {};
    const std::wstring wideTitle = Widen(title);
    BROWSEINFOW browse = {};
    browse.hwndOwner = owner;
    browse.pidlRoot = nullptr;
    browse.pszDisplayName = name;
    browse.lpszTitle = wideTitle.c_str();
    browse.ulFlags = flags;
    browse.lpfn = nullptr;
    browse.lParam = 0;

    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (chosen == nullptr)
        return std::string();
    // An item with no file-system path (a printer, the network) counts as no choice: the
    // callers then stop as for a cancelled dialog.
    const bool hasPath = SHGetPathFromIDListW(chosen, name) != FALSE;
    CoTaskMemFree(chosen);
    if (!hasPath)
        return std::string();
    std::string folder;
    if (!NarrowExactly(name, folder)) {
        ShowWideMessage(owner,
                        L"Cannot use the folder: " + std::wstring(name) +
                                L"\r\nIts name holds characters that this program cannot use.");
        return std::string();
    }
    return folder + "\\";
}
