#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

// One modal dialog that the code under test opened on this thread.
struct SeenDialog {
    std::string className;      // "#32770" for message boxes and the folder dialog
    std::string caption;        // title bar text
    std::string text;           // a message box's text (empty for other dialogs)
    std::wstring wideText;      // the same, in full where the code page cannot hold it
    HWND owner = nullptr;       // GetWindow(GW_OWNER)
    bool informationIcon = false; // shows the system's information icon
    bool okButtonOnly = false;  // exactly one button, and it is IDOK
    bool isFolderDialog = false;
};

// Watches the dialogs that this thread opens, with a thread-local CBT hook, records them
// and answers them: every message box with OK, every folder dialog with the next queued
// answer (a folder to choose, or cancel; cancel when nothing is queued). So a test drives
// the real MessageBoxA and SHBrowseForFolderA and never hangs on a box it did not expect.
class DialogDriver {
public:
    DialogDriver();
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // The next folder dialog selects `folder` (a C:\ path) and confirms it.
    void ChooseFolder(const std::string& folder);
    void ChooseFolder(const std::wstring& folder);
    // The next folder dialog is cancelled.
    void CancelFolder();

    const std::vector<SeenDialog>& Seen() const { return seen_; }
    // The texts of the message boxes seen, in order.
    std::vector<std::string> MessageTexts() const;
    void Clear() { seen_.clear(); }

private:
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam);
    void Answer(HWND dialog);

    HHOOK hook_ = nullptr;
    std::deque<std::wstring> folderAnswers_; // empty = cancel
    std::vector<SeenDialog> seen_;
};

// A message box as ShowMessage shows it, for comparing with Seen().
SeenDialog InformationBox(const std::string& text, const std::string& caption, HWND owner);

// gtest printing and comparison of SeenDialog.
bool operator==(const SeenDialog& a, const SeenDialog& b);
void PrintTo(const SeenDialog& dialog, std::ostream* out);
