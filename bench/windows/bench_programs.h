#pragma once

// What the benchmark driver and the two programs that it measures beside setup.exe agree on.

// The minimal window program: its window class, its one edit control and the text it sets.
constexpr char kMinimalWindowClass[] = "BenchMinimalWindow";
constexpr int kMinimalEditId = 203;
constexpr char kMinimalWindowText[] = "Mod: Bench by: Bench\r\nReplace car: Bench";

// The bare program shows the first box when it is ready; the driver's OK opens the folder
// dialog, the OK of that starts the work on the game folder chosen, and the second box ends it.
// A failure shows its reason instead.
//   bare_setup.exe install|install-durable|restore|nothing MOD_FOLDER CAR [RECORD_FILE]
//   bare_setup.exe install-plain-read MOD_FOLDER CAR RECORD_FILE RECORD_POSITION
// MOD_FOLDER without the trailing "\"; with RECORD_FILE (the mod's 84-byte record) the
// command works on the global memory file and the uninstall backup too.
constexpr char kBareReadyText[] = "Ready.";
constexpr char kBareDoneText[] = "Done.";
