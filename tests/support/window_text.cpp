#include "tests/support/window_text.h"

namespace {

// The longest text read, and how long a window may take to answer.
constexpr std::size_t kTextLimit = 8192;
constexpr UINT kAnswerTimeout = 5000;

} // namespace

std::string ClassOf(HWND window)
{
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::wstring WideTextOf(HWND window)
{
    wchar_t text[kTextLimit] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, kTextLimit, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                        kAnswerTimeout, &copied);
    return text;
}

// As the narrow WM_GETTEXT gives it: the text in the code page, '?' for what it cannot hold.
std::string TextOf(HWND window)
{
    const std::wstring wide = WideTextOf(window);
    char text[kTextLimit * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text, sizeof text, nullptr, nullptr);
    return text;
}

std::vector<HWND> ChildrenInOrder(HWND window)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

std::vector<HWND> Descendants(HWND window)
{
    std::vector<HWND> all;
    for (HWND child : ChildrenInOrder(window)) {
        all.push_back(child);
        const std::vector<HWND> below = Descendants(child);
        all.insert(all.end(), below.begin(), below.end());
    }
    return all;
}
