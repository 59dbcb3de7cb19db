#pragma once

// Where setup.exe's window and its controls stand, in pixels: the window is laid out from
// these, and the mod author's tool tells from them what the window shows of a preview picture.

// The main window's class, and the ids of its controls: a test or a benchmark that drives
// setup.exe from outside finds them by these.
constexpr char kMainWindowClass[] = "TarvexBV";
constexpr int ID_INSTALL = 200;
constexpr int ID_RESTORE = 201;
constexpr int ID_README = 202;
constexpr int ID_SUMMARY = 203;
constexpr int ID_ABOUT = 204;
constexpr int ID_STATUS = 205; // the status line, made on the first command

// A control's place in the window's client area.
struct ControlPlace {
    int x, y, width, height;
};

// The window's outer size, with the style WS_SYSMENU, which Windows gives a caption and a fixed
// frame. Measured under Wine (the caption 19 pixels high, the frame 3 pixels wide), its client
// area is 514 x 285; Windows themes differ by a few pixels.
constexpr int kWindowWidth = 520;
constexpr int kWindowHeight = 310;
constexpr int kClientWidth = 514;
constexpr int kClientHeight = 285;

// The buttons stand over the client area's top corners, two on each side; the summary box
// over its bottom, wider and taller than what the client area shows of it.
constexpr ControlPlace kInstallPlace = {5, 5, 140, 30};
constexpr ControlPlace kRestorePlace = {5, 40, 140, 30};
constexpr ControlPlace kReadmePlace = {370, 5, 140, 30};
constexpr ControlPlace kAboutPlace = {370, 40, 140, 30};
constexpr ControlPlace kSummaryPlace = {0, 250, 520, 70};
// The status line stands just above the summary box, of which the client area shows only the
// first two lines.
constexpr ControlPlace kStatusPlace = {0, 233, kClientWidth, 17};
