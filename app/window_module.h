// SPDX-License-Identifier: MIT
// The boundary between the program's entry and the program proper, which the entry loads as a
// module of its own: everything that needs the toolkit or a display lies behind it.
#pragma once

// Runs the program with its tray icon and window until the window is closed; gives the exit
// status.
extern "C" int PruvoWindowMain(int argc, char* argv[]);
using PruvoWindowMainFunction = int (*)(int, char*[]);
