// window.cpp - the main window's message queue, shared by both backends: posted
// messages, messages sent from another thread (the sender blocks until the main
// thread has run them), and the flag that wakes the pacing sleep on a presented
// picture. What reaches the machine goes through the backend (core/seam.h).
#include "platform/window.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/core/core_local.h"
#include "platform/core/seam.h"
#include "platform/settings.h"
#include "platform/surface.h"
#include "platform/messages.h"
#include "platform/presentation.h"

namespace plat {
namespace {

// Lives on the sender's stack in SendWindowMessage, and the queue holds only a pointer to it. Once
// done is set and the lock released, the sender may return, so nobody may touch the object after
// that.
struct SentMessage {
    WindowMessage m;
    intptr_t result = 0;
    bool done = false;
};

// The lock guards the data fields. The one condition variable serves queue changes, finished sends
// and presented pictures alike, so it is signalled with notify_all and each waiter has to look at
// its own condition again.
struct WindowState {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<WindowMessage> posted;
    std::deque<SentMessage*> sent;
    bool exists = false;
    bool presented = false;
    WindowProc proc = nullptr;
    std::thread::id mainThread;
    bool mainThreadKnown = false;
    std::string title;
    int width = 640, height = 480;
};

WindowState& W() {
    static WindowState* state = new WindowState;  // never destroyed: threads may outlive statics
    return *state;
}

// Wakes both places where the main thread can sleep: a wait on the condition variable here and a
// wait inside the backend. PostWindowMessage and SendWindowMessage let go of the lock before
// calling it.
void WakeMain() {
    W().changed.notify_all();
    core::Active().Wake();
}

// Runs every message other threads sent; main thread, lock not held on entry.
void RunSentMessages() {
    WindowState& w = W();
    for (;;) {
        SentMessage* s = nullptr;
        WindowProc proc = nullptr;
        {
            // The lock covers only taking one message off the queue. The procedure has to run
            // without it, because a handler that posts or sends would lock the same non-recursive
            // mutex again. The procedure is read anew each round, since a handler may have
            // destroyed the window; the result is then 0.
            std::lock_guard<std::mutex> g(w.lock);
            if (w.sent.empty()) return;
            s = w.sent.front();
            w.sent.pop_front();
            proc = w.exists ? w.proc : nullptr;
        }
        intptr_t result = proc ? proc(s->m.message, s->m.wParam, s->m.lParam) : 0;
        {
            std::lock_guard<std::mutex> g(w.lock);
            s->result = result;
            s->done = true;
        }
        // Only w is used from here on: with done set, the sender may already have returned and *s
        // may be gone.
        w.changed.notify_all();
    }
}

}  // namespace

namespace core {
// Unlike PostWindowMessage this wakes nobody. PeekWindowMessage, for one, reads the queue itself
// soon after calling it.
void PostFromEvents(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> g(W().lock);
    W().posted.push_back({message, wParam, lParam});
}
bool WindowedBySettings() { return !CurrentSettings().fullscreen; }

bool MessageWaiting() {
    if (CloseSignalPending()) return true;  // the pump makes it the close message
    std::lock_guard<std::mutex> g(W().lock);
    return !W().posted.empty() || !W().sent.empty();
}

// Any notification ends the wait, a presented picture included, so false does not mean that ms
// milliseconds have passed. A caller that needs the full time must measure it.
bool WaitQueueChange(uint32_t ms) {
    WindowState& w = W();
    std::unique_lock<std::mutex> g(w.lock);
    if (!w.posted.empty() || !w.sent.empty()) return true;
    w.changed.wait_for(g, std::chrono::milliseconds(ms));
    return !w.posted.empty() || !w.sent.empty();
}

bool WaitPresented(uint32_t ms) {
    WindowState& w = W();
    std::unique_lock<std::mutex> g(w.lock);
    // The condition keeps posted messages from ending this wait, and a picture presented before
    // the call ends it at once. The flag is then cleared, so several pictures presented between
    // two waits count as one.
    w.changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return w.presented; });
    const bool woke = w.presented;
    w.presented = false;
    return woke;
}

bool TakePresented() {
    std::lock_guard<std::mutex> g(W().lock);
    const bool was = W().presented;
    W().presented = false;
    return was;
}

// Releases blocked senders with result 0 before forgetting them, as they would otherwise wait for
// ever. It calls neither the window procedure nor the backend. With the main thread unknown again,
// IsMainThread is true for any thread.
void ResetQueue() {
    WindowState& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    for (SentMessage* s : w.sent) {
        s->result = 0;
        s->done = true;
    }
    w.sent.clear();
    w.posted.clear();
    w.exists = false;
    w.proc = nullptr;
    w.mainThreadKnown = false;
    w.presented = false;
    w.title.clear();
    w.changed.notify_all();
}
}  // namespace core

// The backend makes its window first, and on failure nothing is recorded here. The calling thread
// becomes the main thread, the one that has to pump messages. The title must not be null, since it
// is assigned to a std::string.
bool CreateMainWindow(const char* className, const char* title, int width, int height,
                      WindowProc proc) {
    (void)className;
    core::InstallCloseSignals();
    if (!core::Active().CreateWindow(title, width, height)) return false;
    WindowState& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    w.exists = true;
    w.proc = proc;
    w.mainThread = std::this_thread::get_id();
    w.mainThreadKnown = true;
    w.title = title;
    w.width = width;
    w.height = height;
    return true;
}

bool MainWindowExists() {
    std::lock_guard<std::mutex> g(W().lock);
    return W().exists;
}

// The procedure gets Destroy while the window still counts as existing, so its handler can still
// send messages to it. Only then is the window marked as gone and the backend's window destroyed.
// Posted messages stay queued, so a quit message posted by the handler can still be read. A call
// without a window does nothing.
void DestroyMainWindow() {
    WindowState& w = W();
    WindowProc proc;
    {
        std::lock_guard<std::mutex> g(w.lock);
        if (!w.exists) return;
        proc = w.proc;
    }
    if (proc) proc(msg::Destroy, 0, 0);
    {
        std::lock_guard<std::mutex> g(w.lock);
        w.exists = false;
        w.proc = nullptr;
        // A thread still waiting in SendWindowMessage gets 0, as a send to a
        // destroyed window does; otherwise it would wait for ever.
        for (SentMessage* s : w.sent) {
            s->result = 0;
            s->done = true;
        }
        w.sent.clear();
    }
    w.changed.notify_all();
    core::Active().DestroyWindow();
}

void SetWindowText(const char* text) {
    {
        std::lock_guard<std::mutex> g(W().lock);
        W().title = text ? text : "";
    }
    core::Active().SetTitle(text ? text : "");
}

std::string GetWindowText() {
    std::lock_guard<std::mutex> g(W().lock);
    return W().title;
}

// Until a window has been created, every thread counts as the main one. SendWindowMessage then
// takes its direct path and returns 0 instead of blocking.
bool IsMainThread() {
    std::lock_guard<std::mutex> g(W().lock);
    return !W().mainThreadKnown || W().mainThread == std::this_thread::get_id();
}

// The order matters: a close signal becomes a posted message, the backend's events are pumped,
// messages sent by waiting threads run, and only then is one posted message taken. False means
// that nothing posted was left, although sent messages may have been handled during the call.
bool PeekWindowMessage(WindowMessage& out) {
    if (const int signal = core::TakeCloseSignal()) {
        DebugOut(("シグナル " + std::to_string(signal) + " を受けました。終了します\n").c_str());
        core::PostFromEvents(msg::Close, 0, 0);
    }
    core::Active().PumpEvents();
    RunSentMessages();
    std::lock_guard<std::mutex> g(W().lock);
    if (W().posted.empty()) return false;
    out = W().posted.front();
    W().posted.pop_front();
    return true;
}

intptr_t DispatchWindowMessage(const WindowMessage& m) {
    WindowProc proc;
    {
        std::lock_guard<std::mutex> g(W().lock);
        // Thread messages (quit) and messages of a destroyed window reach no procedure.
        if (!W().exists) return 0;
        // Copied under the lock and called after it is released, so that the handler may post,
        // send or destroy the window.
        proc = W().proc;
    }
    return proc ? proc(m.message, m.wParam, m.lParam) : 0;
}

// On the main thread this is a direct call that overtakes everything queued. Any other thread
// blocks until the main thread reaches PeekWindowMessage, or the window is destroyed or the queue
// reset. The main thread must therefore not wait for such a thread without pumping messages, or
// both would wait for ever.
intptr_t SendWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowState& w = W();
    if (IsMainThread()) {
        WindowProc proc;
        {
            std::lock_guard<std::mutex> g(w.lock);
            if (!w.exists) return 0;
            proc = w.proc;
        }
        return proc ? proc(message, wParam, lParam) : 0;
    }
    SentMessage s;
    s.m = {message, wParam, lParam};
    std::unique_lock<std::mutex> g(w.lock);
    // Checked under the same lock as the push, so DestroyMainWindow either finds this message in
    // the queue and releases it, or has already marked the window as gone.
    if (!w.exists) return 0;
    w.sent.push_back(&s);
    g.unlock();
    WakeMain();
    g.lock();
    // The main thread may have answered before the lock is taken again; testing done first keeps
    // that answer from being missed.
    w.changed.wait(g, [&] { return s.done; });
    return s.result;
}

bool SentMessageWaiting() {
    std::lock_guard<std::mutex> g(W().lock);
    return !W().sent.empty();
}

void PostWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    {
        std::lock_guard<std::mutex> g(W().lock);
        W().posted.push_back({message, wParam, lParam});
    }
    WakeMain();
}

// The exit code travels in wParam. As a posted message, quit is read after whatever was queued
// before it.
void PostQuitMessage(int exitCode) {
    PostWindowMessage(msg::Quit, static_cast<uintptr_t>(exitCode), 0);
}

void WaitWindowMessage() { core::Active().WaitForMessage(); }

// The flag stays set until WaitPresented, TakePresented or ResetQueue clears it, so a picture
// presented while nobody waits is not lost.
void NotifyPresented() {
    {
        std::lock_guard<std::mutex> g(W().lock);
        W().presented = true;
    }
    W().changed.notify_all();
}

bool SleepOrPresented(uint32_t ms) { return core::Active().SleepOrPresented(ms); }

void ShowPicture(std::shared_ptr<const Surface> picture) {
    if (picture) core::Active().ShowPicture(std::move(picture));
}

// Falls back to a surface on the heap when the backend offers none. Running out of memory gives
// null, which the caller must check; other exceptions pass through.
std::unique_ptr<Surface> NewPictureSurface(int width, int height, PixelFormat format) {
    try {
        if (std::unique_ptr<Surface> s = core::Active().NewPicture(width, height, format)) return s;
        return std::make_unique<Surface>(width, height, format);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A picture its owner goes on drawing into: a window that keeps it keeps a copy.
void ShowPicture(const Surface& picture) { core::Active().ShowPictureCopy(picture); }

void SetWindowFullScreen(bool fullScreen) {
    // The windowed setting overrides a request for full screen, while a request to leave it always
    // goes through.
    if (core::WindowedBySettings()) fullScreen = false;
    core::Active().SetFullScreen(fullScreen);
}

bool IsWindowFullScreen() { return core::Active().IsFullScreen(); }

void GetOutputSize(int& width, int& height) { core::Active().OutputSize(width, height); }
void SetWindowResizable(bool resizable) { core::Active().SetResizable(resizable); }

// The origin is always 0, 0 and the size is the one given to CreateMainWindow, or 640 x 480 before
// that. GetOutputSize asks the backend instead.
void GetClientRectOnScreen(int& left, int& top, int& right, int& bottom) {
    std::lock_guard<std::mutex> g(W().lock);
    left = 0;
    top = 0;
    right = W().width;
    bottom = W().height;
}

void ShowMouseCursor(bool show) { core::Active().ShowCursor(show); }
void GetMousePosition(int& x, int& y) { core::Active().GetMouse(x, y); }
void SetMousePosition(int x, int y) { core::Active().SetMouse(x, y); }
void ConfineMouse(bool on) { core::Active().ConfineMouse(on); }
int DesktopBitsPerPixel() { return core::Active().DesktopBitsPerPixel(); }

bool ShowMessageBox(const char* rawTitle, const char* rawText, BoxKind kind) {
    // The texts may carry a library's error string, which need not be UTF-8: a box
    // (and the log) shows valid text on every path.
    const std::string safeTitle = ValidUtf8(rawTitle), safeText = ValidUtf8(rawText);
    return core::Active().MessageBox(safeTitle.c_str(), safeText.c_str(), kind);
}

bool AnotherInstanceRunning(const char* className) { return core::Active().AnotherInstanceRunning(className); }

}  // namespace plat
