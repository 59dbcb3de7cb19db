#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/support/seen_dialog.h"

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
    // The next folder dialog gets `folder` pasted into its edit box, and OK.
    void TypeFolder(const std::string& folder);
    // The next folder dialog is confirmed at once with the folder it starts at.
    void KeepFolder();

    const std::vector<SeenDialog>& Seen() const { return seen_; }
    // The texts of the message boxes seen, in order.
    std::vector<std::string> MessageTexts() const;
    void Clear() { seen_.clear(); }

private:
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam);
    void Answer(HWND dialog);

    HHOOK hook_ = nullptr;
    struct FolderAnswer {
        enum class How { Cancel, Select, Type, Keep } how;
        std::wstring folder;
    };
    std::deque<FolderAnswer> folderAnswers_; // none left: cancel
    std::vector<SeenDialog> seen_;
};

// A hidden top-level window to own the message boxes, so that a box shown with it as owner
// can be told from one shown without an owner.
struct OwnerWindow {
    OwnerWindow();
    ~OwnerWindow();
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;

    HWND window = nullptr;
};
