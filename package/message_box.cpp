/*
 * Shows modal information boxes; `Tell` looks up its owner in `modState` at each call, so
 * LoadModPackage stores the window there before its first check.
 */
#include "package/message_box.h"

#include "package/mod_state.h"

void ShowMessage(HWND owner, const std::string& text, const std::string& caption)
{
    MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

void Tell(const std::string& text, const std::string& caption)
{
    ShowMessage(modState.ownerWindow, text, caption);
}

void ShowWideMessage(HWND owner, const std::wstring& text)
{
    MessageBoxW(owner, text.c_str(), L"", MB_OK | MB_ICONINFORMATION);
}
