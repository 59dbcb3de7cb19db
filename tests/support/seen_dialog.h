#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

// What a dialog showed: a message box or the folder dialog, of this process or of another.
struct SeenDialog {
    std::string className;           // "#32770" for message boxes and the folder dialog
    std::string caption;             // title bar text
    std::string text;                // a message box's text (empty for the folder dialog)
    std::wstring wideText;           // the same, in full where the code page cannot hold it
    std::vector<std::string> labels; // the texts of its visible static controls
    HWND owner = nullptr;            // GetWindow(GW_OWNER)
    // Shows the system's information icon. For a dialog of another process, whose icon
    // cannot be compared with this process's copy of it: shows an icon.
    bool informationIcon = false;
    bool okButtonOnly = false; // exactly one visible button, and it is IDOK
    bool isFolderDialog = false;
};

// Reads the dialog as it stands: in this process as soon as it is activated, before it is
// shown, or from outside once it is visible.
SeenDialog DescribeDialog(HWND dialog);

// A message box as ShowMessage shows it, for comparing with what was seen.
SeenDialog InformationBox(const std::string& text, const std::string& caption, HWND owner);

// The system's words for an error, as FormatMessage gives them, on one line.
std::string SystemWords(DWORD error);
// A failure box's text: `text` as its first line, then the system's words for `error`
// (FormatMessage's, on one line); with `advice`, the line that tells the player who cannot write
// the game folder what to do.
std::string WithSystemReason(const std::string& text, DWORD error, bool advice = false);

// Equal when the dialogs show the same: class, caption, text, owner, icon, buttons and kind.
// Not compared: wideText, which holds `text` again and is checked on its own where the code
// page cannot hold a name, and labels, which for a folder dialog are the platform's own words
// and for a message box its text again.
bool operator==(const SeenDialog& a, const SeenDialog& b);
void PrintTo(const SeenDialog& dialog, std::ostream* out);
