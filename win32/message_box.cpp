/*
 * Turns UTF-8 texts into wide ones for a modal box, Tell passing through ShowMessage.
 */
#include "win32/message_box.h"

#include "common/wide_text.h"
#include "win32/mod_state.h"

void ShowMessage(HWND owner, const std::string& text, const std::string& caption)
{
    MessageBoxW(owner, WideOf(text).c_str(), WideOf(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

void Tell(const std::string& text, const std::string& caption)
{
    // While ownerWindow is still null, the box has no owner and blocks no window.
    ShowMessage(modState.ownerWindow, text, caption);
}
