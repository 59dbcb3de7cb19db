#pragma once

// What the benchmark driver and the minimal window program that it measures beside setup.exe
// agree on: its window class, its one edit control and the text it sets.
constexpr char kMinimalWindowClass[] = "BenchMinimalWindow";
constexpr int kMinimalEditId = 203;
constexpr char kMinimalWindowText[] = "Mod: Bench by: Bench\r\nReplace car: Bench";
