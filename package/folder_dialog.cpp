#include "package/folder_dialog.h"

#include <shlobj.h>

#include "common/wide_text.h"
#include "package/code_page.h"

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
    return Utf8Of(name) + "\\";
}
