/*
 * Draws the main window and its buttons in answer to messages that MainWindowProc offers here
 * before handling them itself. A handled message yields 1, which ends its processing there; 0
 * passes it on. The handlers share PreviewBitmap and ButtonFont, which exist before the first
 * window does, and the picture is deleted when the window is destroyed.
 */
#include "app/drawing.h"

#include "app/main_window.h"

#include <cstring>

namespace {

constexpr COLORREF kPressedFace = RGB(255, 40, 40);
constexpr COLORREF kFace = RGB(40, 40, 160);
constexpr COLORREF kCaptionColour = RGB(255, 255, 255);

LRESULT OnDestroy()
{
    if (PreviewBitmap != nullptr)
        DeleteObject(PreviewBitmap);
    // Makes GetMessageA in the message loop return 0, so the loop ends and 0 becomes the exit
    // code.
    PostQuitMessage(0);
    return 1;
}

void PaintPreview(HDC dc)
{
    HDC memory = CreateCompatibleDC(dc);
    BITMAP picture = {};
    GetObjectA(PreviewBitmap, sizeof picture, &picture);
    // A bitmap can be selected into only one device context at a time; deleting this one below
    // frees the picture for the next paint.
    SelectObject(memory, PreviewBitmap);
    BitBlt(dc, 0, 0, picture.bmWidth, picture.bmHeight, memory, 0, 0, SRCCOPY);
    DeleteDC(memory);
}

// Without a picture the client area would keep whatever was on the screen before.
void PaintPlainBackground(HWND window, HDC dc)
{
    RECT client = {};
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
}

LRESULT OnPaint(HWND window)
{
    PAINTSTRUCT paint = {};
    // BeginPaint also marks the window's dirty region as painted; without it Windows would keep
    // sending WM_PAINT.
    HDC dc = BeginPaint(window, &paint);
    if (PreviewBitmap != nullptr)
        PaintPreview(dc);
    else
        PaintPlainBackground(window, dc);
    EndPaint(window, &paint);
    return 1;
}

void FillButtonFace(const DRAWITEMSTRUCT& item)
{
    // A disabled button gets a grey face whatever its pressed state; OnDrawItem still adds the
    // frame and caption.
    if (!IsWindowEnabled(item.hwndItem)) {
        FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        return;
    }
    HBRUSH pressed = CreateSolidBrush(kPressedFace);
    HBRUSH face = CreateSolidBrush(kFace);
    // A focus change alone leaves the face as it is.
    if ((item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0)
        FillRect(item.hDC, &item.rcItem, (item.itemState & ODS_SELECTED) != 0 ? pressed : face);
    DeleteObject(pressed);
    DeleteObject(face);
}

LRESULT OnDrawItem(const DRAWITEMSTRUCT& item)
{
    FillButtonFace(item);
    char caption[256] = {};
    GetWindowTextA(item.hwndItem, caption, sizeof caption);
    FrameRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Keeps the text from filling its own background box over the face colour.
    SetBkMode(item.hDC, TRANSPARENT);
    SelectObject(item.hDC, ButtonFont);
    DrawButtonCaption(item.hDC, item.rcItem, caption);
    return 1;
}

} // namespace

LRESULT HandleDrawingMessage(HWND window, UINT message, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        return OnDestroy();
    case WM_PAINT:
        return OnPaint(window);
    case WM_DRAWITEM:
        return OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    default:
        return 0;
    }
}

// Horizontal centring counts on item.left being 0, as it is for a button: with right at 100 and a
// caption 40 wide, the text starts at x 30.
void DrawButtonCaption(HDC dc, const RECT& item, const char* caption)
{
    const int length = static_cast<int>(std::strlen(caption));
    SIZE extent = {};
    // With a null fit pointer the width limit of 0 is ignored, so extent covers the whole caption.
    GetTextExtentExPointA(dc, caption, length, 0, nullptr, nullptr, &extent);
    SetTextColor(dc, kCaptionColour);
    // Not centred vertically: the caption's top lies half a text height below the top edge.
    TextOutA(dc, (item.right - extent.cx) / 2, (item.top + extent.cy) / 2, caption, length);
}
