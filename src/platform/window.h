// window.h - the main window and its message queue, as the game library's shell
// uses them: creation, the single-instance check, posted and sent messages, the
// main thread's showing of the presented picture, the cursor and message boxes.
// The window itself lives in platform/core (SDL2, or the headless backend).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class Surface;
enum class PixelFormat : uint8_t;

// Colour depth of the desktop (headless: 32 unless a test sets another).
int DesktopBitsPerPixel();

// Wakes the main thread so that it shows a newly presented front surface without
// waiting for the end of its frame period. Safe from any thread.
void NotifyPresented();

// Posts a window message to the main window's queue (handled on the main thread).
// Safe from any thread.
void PostWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

// A modal message box. Headless: logged to standard error and answered at once
// (OK / Yes). Returns true for OK or Yes. Safe from any thread.
enum class BoxKind { Ok, YesNo };
bool ShowMessageBox(const char* title, const char* text, BoxKind kind);

// ---- the main window ----

// The window procedure: one function for every message, as the shell's main
// window procedure is written.
using WindowProc = intptr_t (*)(uint32_t message, uintptr_t wParam, intptr_t lParam);

struct WindowMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Whether another copy of the program already runs under this class name. When
// none does, this process claims the name until it ends. The real backend claims
// an abstract UNIX socket per user; the headless one keeps its own in-process
// claim, so parallel test runs and a real game never see each other.
bool AnotherInstanceRunning(const char* className);

// Creates the (visible) main window with a client area of width x height and
// makes the calling thread the main thread. False when the window cannot be made.
bool CreateMainWindow(const char* className, const char* title, int width, int height,
                      WindowProc proc);
bool MainWindowExists();
// "DestroyWindow": calls the procedure with msg::Destroy, then removes the
// window. Messages sent to it afterwards (and any still waiting) are answered 0.
void DestroyMainWindow();
void SetWindowText(const char* text);
std::string GetWindowText();
bool IsMainThread();

// Takes the next message of the main thread: first runs any message another thread
// sent (calling the procedure directly, as "PeekMessage" does), then removes and
// returns one posted message, if any. Real backend: pumps the SDL events first.
bool PeekWindowMessage(WindowMessage& out);
// Calls the window procedure with the message.
intptr_t DispatchWindowMessage(const WindowMessage& m);
// "SendMessage": on the main thread, calls the procedure at once; from another
// thread, queues the message and blocks until the main thread has handled it.
// Answers 0 when there is no window (or it is destroyed meanwhile).
intptr_t SendWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Whether another thread waits in SendWindowMessage for the main thread.
bool SentMessageWaiting();
// "WaitMessage": blocks until a message (posted, sent, or a system event) waits.
void WaitWindowMessage();
// Posts msg::Quit with the exit code in wParam.
void PostQuitMessage(int exitCode);

// The main thread's pacing sleep: sleeps up to ms milliseconds and returns early,
// true, when NotifyPresented was called meanwhile (the flag is consumed). Headless:
// advances the virtual clock by ms and returns false.
bool SleepOrPresented(uint32_t ms);
// Shows a 640 x 480 picture (the front surface) on the window, scaled to fit with
// its aspect kept. Main thread only. Headless: counts the pictures shown.
void ShowPicture(const Surface& picture);
// The same for a picture nobody writes any more: kept as it is (no copy) for as
// long as the window may need to draw it again.
void ShowPicture(std::shared_ptr<const Surface> picture);
// A new black surface for pictures the window is to show: where the window can,
// in memory it shares with the display server, so that showing it at its own size
// copies nothing; otherwise an ordinary surface. Null when memory runs out. Any
// thread.
std::unique_ptr<Surface> NewPictureSurface(int width, int height, PixelFormat format);

// Desktop full-screen window (the desktop mode is never changed) or a normal
// window of the client size. With KORRIN_WINDOWED=1 in the environment the window
// stays a window whatever is asked.
void SetWindowFullScreen(bool fullScreen);
bool IsWindowFullScreen();

// The window's drawable size in pixels (the desktop's, full screen) as the display
// server last told it; headless, the size a test or tool set, else the client
// size. Any thread.
void GetOutputSize(int& width, int& height);
// Whether the player may resize the window (a display that follows its size).
void SetWindowResizable(bool resizable);

// The client area in the coordinates of the picture: our front surface is what
// the window shows, so the "screen" of the game is the picture itself and this is
// always (0, 0, width, height) of the client size.
void GetClientRectOnScreen(int& left, int& top, int& right, int& bottom);

// Cursor: visibility, position in picture coordinates, confinement to the window.
void ShowMouseCursor(bool show);
void GetMousePosition(int& x, int& y);
void SetMousePosition(int x, int y);
void ConfineMouse(bool on);

// The connection to the display (the X server) was lost. The handler runs on the
// main thread, from the message pump that found the loss; it must end the program
// itself and not return. Nothing of the window may be used any more (the calls
// that would reach the display do nothing from then on).
using DisplayLostHandler = void (*)();
void SetDisplayLostHandler(DisplayLostHandler handler);

namespace headless {
// The next message pump finds the display connection lost, as when the X server ends.
void LoseDisplayConnection();
struct LoggedBox {
    std::string title, text;
    BoxKind kind;
};
// Every message box shown so far (and clears the log when asked).
std::vector<LoggedBox> MessageBoxLog();
void ClearMessageBoxLog();
// Answers for the next Yes/No boxes (true = Yes), in order; after them, Yes again.
void AnswerNextYesNoBoxes(const std::vector<bool>& answers);
// Pretends that another copy of the program runs (for the second-instance path).
void SetAnotherInstanceRunning(bool running);
void SetDesktopBitsPerPixel(int bits);
// The window's drawable size GetOutputSize answers; 0 x 0: the client size again.
void SetOutputSize(int width, int height);
// Makes the next CreateMainWindow fail (for the failure message of the shell).
void FailNextWindowCreation();
uint64_t PicturesShown();
bool CursorVisible();
void SetMousePositionFromScript(int x, int y);
// Back to the start state: no window, no messages, nothing logged.
void ResetWindow();
}  // namespace headless

}  // namespace plat
