/*
 * Reads a live dialog into a SeenDialog that tests can compare and print. DescribeDialog gathers
 * it from the dialog's child windows, InformationBox builds the value to expect, and SystemWords
 * and WithSystemReason compose texts that carry the system's own wording of an error.
 */
#include "tests/support/seen_dialog.h"

#include "tests/support/window_text.h"

namespace {

bool OfThisProcess(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

// WS_VISIBLE on the control and on each window between it and the dialog: so a control
// counts as shown before the dialog itself is.
bool ShownIn(HWND control, HWND dialog)
{
    for (HWND window = control; window != nullptr && window != dialog; window = GetParent(window))
        if ((GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) == 0)
            return false;
    return true;
}

bool ShowsInformationIcon(HWND icon)
{
    // The icon is recognised by its handle, compared with the one this process loads, so an icon
    // in another process's window counts as the information icon unchecked.
    if (!OfThisProcess(icon))
        return true;
    const HICON information = LoadIconA(nullptr, MAKEINTRESOURCEA(32516)); // IDI_INFORMATION
    return reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0)) == information;
}

} // namespace

SeenDialog DescribeDialog(HWND dialog)
{
    SeenDialog seen;
    seen.className = ClassOf(dialog);
    seen.caption = TextOf(dialog);
    seen.owner = GetWindow(dialog, GW_OWNER);
    std::vector<int> buttons;
    for (HWND child : Descendants(dialog)) {
        const std::string childClass = ClassOf(child);
        const bool shown = ShownIn(child, dialog);
        if (childClass == "SysTreeView32")
            seen.isFolderDialog = true;
        else if (childClass == "Button" && shown)
            buttons.push_back(GetDlgCtrlID(child));
        else if (childClass == "Static" && shown) {
            // The type of a static control is a number in the low style bits, not a flag, so it is
            // masked out and compared whole.
            if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                seen.informationIcon = seen.informationIcon || ShowsInformationIcon(child);
            else
                seen.labels.push_back(TextOf(child));
        }
    }
    // Hidden buttons were not collected, so they do not count against a lone OK.
    seen.okButtonOnly = buttons.size() == 1 && buttons[0] == IDOK;
    if (!seen.isFolderDialog) {
        // A message box keeps its text in the control with ID 0xFFFF; a folder dialog's words are
        // found in labels instead.
        HWND text = GetDlgItem(dialog, 0xFFFF);
        seen.text = TextOf(text);
        seen.wideText = WideTextOf(text);
    }
    return seen;
}

std::string SystemWords(DWORD error)
{
    char words[512] = {};
    // No arguments are passed, so placeholders such as %1 must stay as they are. When the system
    // has no message for the error, the zeroed buffer gives an empty string.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   words, sizeof words, nullptr);
    std::string reason = words;
    // System messages end in a line break: "Access is denied.\r\n" becomes "Access is denied."
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

std::string WithSystemReason(const std::string& text, DWORD error, bool advice)
{
    return text + "\r\n" + SystemWords(error) +
           (advice ? "\r\nClose the game, and start setup.exe with \"Run as administrator\"." : "");
}

SeenDialog InformationBox(const std::string& text, const std::string& caption, HWND owner)
{
    SeenDialog box;
    box.className = "#32770";
    box.caption = caption;
    box.text = text;
    box.owner = owner;
    box.informationIcon = true;
    box.okButtonOnly = true;
    return box;
}

// Leaves out labels and wideText, which DescribeDialog fills but InformationBox does not.
bool operator==(const SeenDialog& a, const SeenDialog& b)
{
    return a.className == b.className && a.caption == b.caption && a.text == b.text &&
           a.owner == b.owner && a.informationIcon == b.informationIcon &&
           a.okButtonOnly == b.okButtonOnly && a.isFolderDialog == b.isFolderDialog;
}

// GoogleTest prints a SeenDialog through this when a comparison fails.
void PrintTo(const SeenDialog& dialog, std::ostream* out)
{
    *out << (dialog.isFolderDialog ? "folder dialog" : "message box") << " class \""
         << dialog.className << "\" caption \"" << dialog.caption << "\" text \"" << dialog.text
         << "\" owner " << static_cast<const void*>(dialog.owner)
         << (dialog.informationIcon ? " information icon" : " no information icon")
         << (dialog.okButtonOnly ? " OK only" : " other buttons");
    if (dialog.isFolderDialog)
        for (const std::string& label : dialog.labels)
            *out << " label \"" << label << "\"";
}
