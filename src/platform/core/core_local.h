// core_local.h - what the shared code of platform/core offers the two backends
// (platform/sdl, platform/headless): the key table, the message queue's entries
// for events and waits, the display-loss handler and the chooser windows' list
// box as the headless script sees it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace plat::core {

// Key table of "GetAsyncKeyState": written by the main thread's event translation
// (or the headless script), read by any thread.
void SetKeyDownFromSystem(int virtualKey, bool down);
void ReleaseAllKeysFromSystem();

// The message queue (window.cpp).
// A message from the machine's events (main thread).
void PostFromEvents(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Whether a posted or sent message waits.
bool MessageWaiting();
// Waits up to ms for another thread to post or send; true when a message waits.
bool WaitQueueChange(uint32_t ms);
// The pacing sleep's flag set by NotifyPresented: waits up to ms for it (real
// sleep), or only clears it; both consume it and tell whether it was set.
bool WaitPresented(uint32_t ms);
bool TakePresented();
// Back to no window and no messages (headless ResetWindow).
void ResetQueue();

// The signals that close the game (close_signals.cpp): from the main window's
// creation on, SIGTERM, SIGINT, SIGHUP and SIGQUIT are noted, not fatal; the
// message pump turns one noted into the close message.
void InstallCloseSignals();
bool CloseSignalPending();
int TakeCloseSignal();  // the signal noted (0: none), which is then forgotten

// The connection to the display server is gone (display_loss.cpp): runs the
// handler set with SetDisplayLostHandler and ends the process; never returns.
[[noreturn]] void DisplayConnectionLost();
bool DisplayIsLost();

// Windows virtual-key code of an SDL key, 0 for keys the game has no code for
// (sdl_keys.cpp: the key names of the settings use SDL's too).
int VirtualKeyFromSdl(int sdlKeycode, int sdlScancode);

// Whether the settings (fullscreen = false, KORRIN_WINDOWED=1, --windowed) ask
// for a window instead of full screen.
bool WindowedBySettings();

// The list box of the chooser windows, as a script that makes choices in it
// needs it (child_windows.cpp).
struct ListBoxView {
    std::string caption;             // the first static line's text
    std::vector<std::string> lines;  // the static lines after it
    bool hasEdit = false;            // a text field, with this text
    std::string edit;
    std::vector<std::string> items;
    int top = 0;                     // first entry shown
    int visibleRows = 1;
    Rect visible;                    // the part inside the client area
    int rowHeight = 20;
};
// False when no list box is open.
bool CurrentListBox(ListBoxView& out);
// No child windows, nothing shown.
void ResetChildWindowState();

}  // namespace plat::core
