// main_window.h - the main window of the shell: its creation (start-up step 2,
// with the single-instance check) and its window procedure.
#pragma once
#include <cstdint>

// 1 when the window exists and start-up may go on; 0 when another copy runs (the
// program ends quietly); -1 when the window cannot be made (after a message box).
int CreateMainWindow();
intptr_t MainWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
