// shell.h - the application shell's calls: frame rate and callbacks, the main
// window's title and close request, the quit key.
#pragma once

int SetFrameRate(int framesPerSecond);
int SetFrameCallback(void (*callback)());
void SetCloseCallback(int (*callback)());
void SetWindowTitle(const char* text);
// Sets closing and sends the close request to the main window; from another
// thread it blocks until the main thread has handled it.
void RequestClose();
int SetQuitKey(int virtualKey);
// "ShowCursor": shows or hides the mouse pointer over the window.
void ShowMouseCursor(int show);
