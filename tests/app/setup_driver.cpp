/*
 * Starts a program under test and works it by window messages, while polling for the windows and
 * dialogs it shows. A SetupProcess holds the process and its job. The window searches match on its
 * process id, and the tree and folder code borrows memory inside it for messages that carry
 * pointers. Clicks and dialog answers are posted, so the test goes on while the program runs a
 * modal dialog. The polling waits are bounded and report a timeout by null or false, except the
 * pixel wait, which gives its last capture.
 */
#include "tests/app/setup_driver.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdint>

#include "tests/support/scratch.h"

namespace {

// In milliseconds. A polling wait can overrun its timeout by about this much, as the deadline is
// looked at only between sleeps.
constexpr DWORD kPollInterval = 20;

// Polls `found` until it returns a window or the timeout passes.
template <typename Find>
HWND PollForWindow(DWORD timeout, Find found)
{
    // The 64-bit tick count does not wrap after 49 days as the 32-bit one does, so a plain
    // comparison with the deadline holds.
    const ULONGLONG deadline = GetTickCount64() + timeout;
    for (;;) {
        // Looks before it tests the deadline, so even a timeout of 0 gives one look.
        if (HWND window = found())
            return window;
        if (GetTickCount64() >= deadline)
            return nullptr;
        Sleep(kPollInterval);
    }
}

// Window classes such as the dialog class are shared by all programs, so the owner's process id
// tells this program's windows from those of others.
bool BelongsTo(HWND window, const SetupProcess& process)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner == process.Id();
}

} // namespace

// On any failure info_ stays or is made all zero, which is what Started() tests. A caller checks
// Started() before it uses the process.
SetupProcess::SetupProcess(const std::string& executable, const std::string& arguments)
{
    const std::string folder = executable.substr(0, executable.find_last_of('\\') + 1);
    // The quotes keep a path with spaces together as the program's first argument.
    std::string commandLine = "\"" + executable + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    job_ = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    // With this limit, closing the last handle to the job ends every process still in it. The
    // handle is not inherited, so the one in job_ is the only one.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job_ == nullptr ||
        !SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW may write into its command line, so it gets a buffer of its own and not a
    // constant string.
    std::wstring wideLine = Utf16TextOf(commandLine);
    if (!CreateProcessW(Utf16TextOf(executable).c_str(), &wideLine[0], nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED, nullptr, Utf16TextOf(folder).c_str(), &startup, &info_)) {
        info_ = {};
        return;
    }
    // In the job before its first instruction, so that whatever it starts is in it too.
    if (!AssignProcessToJobObject(job_, info_.hProcess)) {
        // The process is suspended and outside the job, so closing the job would not end it. It
        // has to be ended here.
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, kExitTimeout);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
        // Zeroed after the handles are closed, so that the destructor does not close them a second
        // time.
        info_ = {};
        return;
    }
    ResumeThread(info_.hThread);
}

// The started process is ended and waited for first. The job is closed last and takes along
// whatever the process had started.
SetupProcess::~SetupProcess()
{
    if (Started()) {
        if (IsRunning()) {
            TerminateProcess(info_.hProcess, 1);
            WaitForSingleObject(info_.hProcess, kExitTimeout);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    if (job_ != nullptr)
        CloseHandle(job_);
}

bool SetupProcess::WaitForExit(DWORD timeout, DWORD& exitCode)
{
    // A timeout of 0 on a running process ends it at once, which is how a test kills it at a
    // chosen moment. The exit code is left untouched then.
    if (WaitForSingleObject(info_.hProcess, timeout) != WAIT_OBJECT_0) {
        TerminateProcess(info_.hProcess, 1);
        // TerminateProcess only begins the end. The wait lets the process be really gone before
        // the caller goes on.
        WaitForSingleObject(info_.hProcess, kExitTimeout);
        return false;
    }
    return GetExitCodeProcess(info_.hProcess, &exitCode) != 0;
}

bool SetupProcess::IsRunning() const
{
    // A process object is signalled once the process has ended, so a wait of 0 that times out
    // means it still runs.
    return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

// The address means something only inside that process. Here it may be used only through
// WriteMemory and ReadMemory, or as a message parameter.
LPARAM SetupProcess::Allocate(std::size_t size)
{
    return reinterpret_cast<LPARAM>(VirtualAllocEx(info_.hProcess, nullptr, size,
                                                   MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

// A write that moved fewer bytes than asked counts as a failure, so true means the whole block is
// there.
bool SetupProcess::WriteMemory(LPARAM address, const void* bytes, std::size_t size)
{
    SIZE_T written = 0;
    return WriteProcessMemory(info_.hProcess, reinterpret_cast<void*>(address), bytes, size,
                              &written) != 0 &&
           written == size;
}

bool SetupProcess::ReadMemory(LPARAM address, void* bytes, std::size_t size) const
{
    SIZE_T read = 0;
    return ReadProcessMemory(info_.hProcess, reinterpret_cast<const void*>(address), bytes, size,
                             &read) != 0 &&
           read == size;
}

LPARAM SetupProcess::WriteString(const std::string& text)
{
    const std::wstring wide = Utf16TextOf(text);
    // In bytes, with the NUL: a path of 7 characters needs (7 + 1) * 2 = 16.
    const std::size_t size = (wide.size() + 1) * sizeof(wchar_t);
    const LPARAM address = Allocate(size);
    return address != 0 && WriteMemory(address, wide.c_str(), size) ? address : 0;
}

HWND FindVisibleWindow(const SetupProcess& process, const char* className)
{
    // Each search resumes after the window found last, so a match of another process or a hidden
    // one is passed over and does not end the walk.
    for (HWND window = FindWindowExA(nullptr, nullptr, className, nullptr); window != nullptr;
         window = FindWindowExA(nullptr, window, className, nullptr))
        if (BelongsTo(window, process) && IsWindowVisible(window))
            return window;
    return nullptr;
}

HWND WaitForWindow(const SetupProcess& process, const char* className, DWORD timeout)
{
    return PollForWindow(timeout, [&] { return FindVisibleWindow(process, className); });
}

HWND WaitForMainWindow(const SetupProcess& process)
{
    return WaitForWindow(process, kMainWindowClass, kStartTimeout);
}

// A failed start is recorded but cannot stop the test from a constructor. mainWindow is then null,
// which ASSERT_RUNNING checks in the test's body.
RunningSetup::RunningSetup(const std::string& executable) : process(executable)
{
    EXPECT_TRUE(process.Started()) << "cannot start " << executable;
    if (process.Started())
        mainWindow = WaitForMainWindow(process);
    EXPECT_NE(mainWindow, nullptr) << "no main window";
}

SeenDialog RunningSetup::AnswerNextDialog(int answer)
{
    HWND dialog = WaitForDialog(process);
    if (dialog == nullptr) {
        ADD_FAILURE() << "no dialog appeared";
        return SeenDialog();
    }
    // Described before it is answered, since its texts go with the window.
    SeenDialog seen = DescribeDialog(dialog);
    EXPECT_TRUE(AnswerDialog(dialog, answer)) << "the dialog did not close";
    return seen;
}

long RunningSetup::CloseAndWait()
{
    PostMessageA(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    DWORD exitCode = 0;
    // By the time this gives -1, WaitForExit has already ended the process.
    if (!process.WaitForExit(kExitTimeout, exitCode))
        return -1;
    return static_cast<long>(exitCode);
}

HWND WaitForDialog(const SetupProcess& process, DWORD timeout)
{
    return WaitForWindow(process, "#32770", timeout);
}

bool WaitUntilIdle(HWND window, DWORD timeout)
{
    DWORD_PTR result = 0;
    // WM_NULL does nothing in the window, so a reply shows only that its thread is handling
    // messages again. False when no reply came in time.
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, timeout, &result) != 0;
}

bool WaitUntilGone(HWND window, DWORD timeout)
{
    const ULONGLONG deadline = GetTickCount64() + timeout;
    while (IsWindow(window)) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(kPollInterval);
    }
    return true;
}

HWND WaitForViewerOf(const std::string& fileName, DWORD timeout)
{
    std::string wanted = fileName;
    // Both the name and each title are lowered, so README.TXT is found in a title that shows
    // readme.txt.
    CharLowerA(&wanted[0]);
    return PollForWindow(timeout, [&]() -> HWND {
        // With no class and no parent given, this walks all top-level windows, whichever program
        // they belong to.
        for (HWND window = FindWindowExA(nullptr, nullptr, nullptr, nullptr); window != nullptr;
             window = FindWindowExA(nullptr, window, nullptr, nullptr)) {
            std::string title = TextOf(window);
            CharLowerA(&title[0]);
            if (IsWindowVisible(window) && title.find(wanted) != std::string::npos)
                return window;
        }
        return nullptr;
    });
}

void CloseViewer(HWND viewer)
{
    DWORD id = 0;
    // The id is read while the window still exists. After the close there would be nothing left to
    // ask for it.
    GetWindowThreadProcessId(viewer, &id);
    PostMessageA(viewer, WM_CLOSE, 0, 0);
    if (WaitUntilGone(viewer))
        return;
    // Reached only when the window outlived the wait. The right to synchronize is needed for the
    // wait after the termination.
    HANDLE program = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (program != nullptr) {
        TerminateProcess(program, 1);
        WaitForSingleObject(program, kExitTimeout);
        CloseHandle(program);
    }
}

bool AnswerDialog(HWND dialog, int command)
{
    // Posted and not sent: the command may lead straight to another dialog, and a sent message
    // would hold the test until that one closed.
    PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(command), 0);
    return WaitUntilGone(dialog);
}

// Empty when nothing is selected or a step fails, so callers cannot tell these apart and simply
// ask again.
std::string SelectedTreeItemText(SetupProcess& process, HWND tree)
{
    DWORD_PTR selected = 0;
    if (SendMessageTimeoutA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0, SMTO_NORMAL, kDialogTimeout,
                            &selected) == 0 ||
        selected == 0)
        return std::string();
    // The item record and its text buffer must live in the tree's own process.
    struct RemoteItem {
        // Copied byte for byte into the other process, so both must lay out the record alike, with
        // pointers of the same size.
        TVITEMW item;
        wchar_t text[MAX_PATH];
    } remote = {};
    const LPARAM address = process.Allocate(sizeof remote);
    if (address == 0)
        return std::string();
    remote.item.mask = TVIF_TEXT;
    remote.item.hItem = reinterpret_cast<HTREEITEM>(selected);
    // Only the address of the text field in the remote copy is computed, nothing is read through
    // it. The tree writes to the buffer at its own address, not to the local one.
    remote.item.pszText = reinterpret_cast<RemoteItem*>(address)->text;
    remote.item.cchTextMax = MAX_PATH;
    DWORD_PTR result = 0;
    if (!process.WriteMemory(address, &remote, sizeof remote) ||
        SendMessageTimeoutW(tree, TVM_GETITEMW, 0, address, SMTO_NORMAL, kDialogTimeout, &result) ==
                0 ||
        !process.ReadMemory(address, &remote, sizeof remote))
        return std::string();
    // Ends the text even when it filled the whole buffer.
    remote.text[MAX_PATH - 1] = L'\0';
    return Utf8TextOf(remote.text);
}

// The folder is given without a backslash at its end, because the part after the last one is
// compared with the item's text: C:\game is settled when the item reads game.
bool SelectFolder(SetupProcess& process, HWND dialog, const std::string& folder)
{
    HWND tree = nullptr;
    for (HWND child : Descendants(dialog))
        if (ClassOf(child) == "SysTreeView32")
            tree = child;
    const LPARAM remoteFolder = process.WriteString(folder);
    if (tree == nullptr || remoteFolder == 0)
        return false;
    // The dialog fills its tree once it is active, and that resets the selection: select
    // until the folder stays selected.
    const std::string name = folder.substr(folder.find_last_of('\\') + 1);
    const ULONGLONG deadline = GetTickCount64() + kDialogTimeout;
    // Counts matches in a row. A match, a reset by the dialog and two more matches count 1, 0, 1,
    // 2, and only then does the loop end.
    int settled = 0;
    while (settled < 2) {
        if (GetTickCount64() >= deadline)
            return false;
        DWORD_PTR result = 0;
        // TRUE says that the parameter is a path and not an item list. The path must lie in the
        // dialog's process, hence the remote copy.
        SendMessageTimeoutW(dialog, BFFM_SETSELECTIONW, TRUE, remoteFolder, SMTO_NORMAL,
                            kDialogTimeout, &result);
        // Leaves the dialog time to reset the selection before it is read back.
        Sleep(100);
        settled = SelectedTreeItemText(process, tree) == name ? settled + 1 : 0;
    }
    return true;
}

bool ChooseFolder(SetupProcess& process, HWND dialog, const std::string& folder)
{
    return SelectFolder(process, dialog, folder) && AnswerDialog(dialog, IDOK);
}

bool PasteFolder(HWND dialog, const std::string& folder)
{
    HWND edit = nullptr;
    for (HWND child : Descendants(dialog))
        if (ClassOf(child) == "Edit")
            edit = child;
    // The system hands the text of WM_SETTEXT to the other process itself.
    DWORD_PTR result = 0;
    return edit != nullptr &&
           SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()),
                               SMTO_NORMAL, kDialogTimeout, &result) != 0 &&
           AnswerDialog(dialog, IDOK);
}

// Posted, so the call returns at once even when the click opens a modal dialog. The caller then
// waits for that dialog.
void ClickButton(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

COLORREF ClientImage::At(int x, int y) const
{
    // CLR_INVALID is no colour that RGB can make, so a point outside never matches a wanted pixel.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
}

bool ClientImage::Contains(const RECT& area, COLORREF colour) const
{
    // Right and bottom are exclusive, as usual for a RECT, so an empty rectangle contains nothing.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (At(x, y) == colour)
                return true;
    return false;
}

ClientImage CaptureClient(HWND window)
{
    // The screen is shared with the tests that run beside this one: above all other windows,
    // theirs cannot cover what is read here.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ClientImage image;
    RECT client = {};
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    image.width = client.right;
    image.height = client.bottom;
    if (image.width <= 0 || image.height <= 0)
        return image;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, image.width, image.height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // Copied from the screen at the client area's screen position, so anything that covers the
    // window is captured too.
    BitBlt(memory, 0, 0, image.width, image.height, screen, origin.x, origin.y, SRCCOPY);
    // GetDIBits needs a bitmap that is not selected into a device context, and a selected one
    // cannot be deleted either.
    SelectObject(memory, previous);

    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = image.width;
    format.bmiHeader.biHeight = -image.height; // top row first
    format.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so the rows fill the vector without gaps.
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> bgra(static_cast<std::size_t>(image.width) *
                                    static_cast<std::size_t>(image.height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(image.height), bgra.data(), &format,
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    image.pixels.reserve(bgra.size());
    // The bitmap holds red in the high byte of the three and COLORREF holds it in the low one:
    // 0x102030 becomes 0x302010.
    for (std::uint32_t pixel : bgra)
        image.pixels.push_back(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
    return image;
}

// After a timeout the image still lacks some wanted colour, so the caller checks the pixels itself
// and can report which one differs.
ClientImage WaitForClientPixels(HWND window, const std::vector<WantedPixel>& wanted, DWORD timeout)
{
    const ULONGLONG deadline = GetTickCount64() + timeout;
    for (;;) {
        ClientImage image = CaptureClient(window);
        bool all = true;
        for (const WantedPixel& pixel : wanted)
            all = all && image.At(pixel.x, pixel.y) == pixel.colour;
        // Tested after a capture, so at least one is made even with a timeout of 0.
        if (all || GetTickCount64() >= deadline)
            return image;
        Sleep(kPollInterval);
    }
}
