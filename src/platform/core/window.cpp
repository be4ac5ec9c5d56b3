// window.cpp - the main window's message queue, shared by both backends: posted
// messages, messages sent from another thread (the sender blocks until the main
// thread has run them), the pacing sleep that wakes on a presented picture, and
// the headless window (title, cursor, pictures counted, message boxes logged).
#include "platform/window.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/backend.h"
#include "platform/core/core_local.h"
#include "platform/settings.h"
#include "platform/surface.h"
#include "platform/messages.h"
#include "platform/presentation.h"

namespace plat {
namespace {

struct SentMessage {
    WindowMessage m;
    intptr_t result = 0;
    bool done = false;
};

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
    // Headless only.
    bool fullScreen = false;
    bool cursorVisible = true;
    int mouseX = 0, mouseY = 0;
    uint64_t picturesShown = 0;
    bool failNextCreation = false;
    int desktopBits = 32;
    std::vector<headless::LoggedBox> boxes;
    std::deque<bool> boxAnswers;  // scripted answers of Yes/No boxes, in order
};

WindowState& W() {
    static WindowState* state = new WindowState;  // never destroyed: threads may outlive statics
    return *state;
}

void WakeMain() {
    W().changed.notify_all();
    if (!IsHeadless()) core::SdlWake();
}

// Runs every message other threads sent; main thread, lock not held on entry.
void RunSentMessages() {
    WindowState& w = W();
    for (;;) {
        SentMessage* s = nullptr;
        WindowProc proc = nullptr;
        {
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
        w.changed.notify_all();
    }
}

}  // namespace

namespace core {
void PostFromEvents(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> g(W().lock);
    W().posted.push_back({message, wParam, lParam});
}
bool WindowedBySettings() { return !CurrentSettings().fullscreen; }
}  // namespace core

bool CreateMainWindow(const char* className, const char* title, int width, int height,
                      WindowProc proc) {
    (void)className;
    WindowState& w = W();
    {
        std::lock_guard<std::mutex> g(w.lock);
        if (w.failNextCreation) {
            w.failNextCreation = false;
            return false;
        }
    }
    if (!IsHeadless() && !core::SdlCreateWindow(title, width, height)) return false;
    if (!IsHeadless()) core::InstallDisplayLossHook();
    std::lock_guard<std::mutex> g(w.lock);
    w.exists = true;
    w.proc = proc;
    w.mainThread = std::this_thread::get_id();
    w.mainThreadKnown = true;
    w.title = title;
    w.width = width;
    w.height = height;
    w.fullScreen = false;
    w.cursorVisible = true;
    return true;
}

bool MainWindowExists() {
    std::lock_guard<std::mutex> g(W().lock);
    return W().exists;
}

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
    if (!IsHeadless()) core::SdlDestroyWindow();
}

void SetWindowText(const char* text) {
    {
        std::lock_guard<std::mutex> g(W().lock);
        W().title = text ? text : "";
    }
    if (!IsHeadless()) core::SdlSetTitle(text ? text : "");
}

std::string GetWindowText() {
    std::lock_guard<std::mutex> g(W().lock);
    return W().title;
}

bool IsMainThread() {
    std::lock_guard<std::mutex> g(W().lock);
    return !W().mainThreadKnown || W().mainThread == std::this_thread::get_id();
}

bool PeekWindowMessage(WindowMessage& out) {
    if (!IsHeadless()) core::SdlPumpEvents();
    else core::CheckHeadlessDisplay();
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
        proc = W().proc;
    }
    return proc ? proc(m.message, m.wParam, m.lParam) : 0;
}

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
    if (!w.exists) return 0;
    w.sent.push_back(&s);
    g.unlock();
    WakeMain();
    g.lock();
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

void PostQuitMessage(int exitCode) {
    PostWindowMessage(msg::Quit, static_cast<uintptr_t>(exitCode), 0);
}

void WaitWindowMessage() {
    WindowState& w = W();
    for (;;) {
        if (!IsHeadless()) core::SdlPumpEvents();
        {
            std::unique_lock<std::mutex> g(w.lock);
            if (!w.posted.empty() || !w.sent.empty()) return;
            if (IsHeadless()) {
                // Nothing of the outside world will come: wait for another thread
                // (a sender or a test) to post, without burning the processor.
                w.changed.wait_for(g, std::chrono::milliseconds(100));
                if (!w.posted.empty() || !w.sent.empty()) return;
                continue;
            }
        }
        core::SdlWaitEvent(100);
    }
}

void NotifyPresented() {
    {
        std::lock_guard<std::mutex> g(W().lock);
        W().presented = true;
    }
    W().changed.notify_all();
}

bool SleepOrPresented(uint32_t ms) {
    if (IsHeadless()) {
        SleepMs(ms);
        std::lock_guard<std::mutex> g(W().lock);
        W().presented = false;
        return false;
    }
    WindowState& w = W();
    std::unique_lock<std::mutex> g(w.lock);
    w.changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return w.presented; });
    bool woke = w.presented;
    w.presented = false;
    return woke;
}

void ShowPicture(std::shared_ptr<const Surface> picture) {
    if (!picture) return;
    if (!IsHeadless()) {
        core::SdlShowPicture(std::move(picture));
        return;
    }
    std::lock_guard<std::mutex> g(W().lock);
    ++W().picturesShown;
}

void ShowPicture(const Surface& picture) {
    // A picture its owner goes on drawing into: the window keeps a copy.
    if (!IsHeadless()) {
        core::SdlShowPicture(std::make_shared<const Surface>(picture));
        return;
    }
    std::lock_guard<std::mutex> g(W().lock);
    ++W().picturesShown;
}

void SetWindowFullScreen(bool fullScreen) {
    if (core::WindowedBySettings()) fullScreen = false;
    if (!IsHeadless()) {
        core::SdlSetFullScreen(fullScreen);
        return;
    }
    std::lock_guard<std::mutex> g(W().lock);
    W().fullScreen = fullScreen;
}

bool IsWindowFullScreen() {
    if (!IsHeadless()) return core::SdlIsFullScreen();
    std::lock_guard<std::mutex> g(W().lock);
    return W().fullScreen;
}

void GetClientRectOnScreen(int& left, int& top, int& right, int& bottom) {
    std::lock_guard<std::mutex> g(W().lock);
    left = 0;
    top = 0;
    right = W().width;
    bottom = W().height;
}

void ShowMouseCursor(bool show) {
    if (!IsHeadless()) {
        if (!core::DisplayIsLost()) core::SdlShowCursor(show);
        return;
    }
    std::lock_guard<std::mutex> g(W().lock);
    W().cursorVisible = show;
}

void GetMousePosition(int& x, int& y) {
    if (!IsHeadless()) {
        core::SdlGetMouse(x, y);
        return;
    }
    std::lock_guard<std::mutex> g(W().lock);
    x = W().mouseX;
    y = W().mouseY;
}

void SetMousePosition(int x, int y) {
    if (!IsHeadless()) {
        core::SdlSetMouse(x, y);
        return;
    }
    std::lock_guard<std::mutex> g(W().lock);
    W().mouseX = x;
    W().mouseY = y;
}

void ConfineMouse(bool on) {
    if (!IsHeadless() && !core::DisplayIsLost()) core::SdlConfineMouse(on);
}

int DesktopBitsPerPixel() {
    if (!IsHeadless()) return core::SdlDesktopBitsPerPixel();
    std::lock_guard<std::mutex> g(W().lock);
    return W().desktopBits;
}

bool ShowMessageBox(const char* rawTitle, const char* rawText, BoxKind kind) {
    // The texts may carry a library's error string, which need not be UTF-8: a box
    // (and the log) shows valid text on every path.
    const std::string safeTitle = ValidUtf8(rawTitle), safeText = ValidUtf8(rawText);
    const char* title = safeTitle.c_str();
    const char* text = safeText.c_str();
    if (!IsHeadless()) return !core::DisplayIsLost() && core::SdlMessageBox(title, text, kind == BoxKind::YesNo);
    std::fprintf(stderr, "[message box] %s: %s\n", title, text);
    std::fflush(stderr);
    std::lock_guard<std::mutex> g(W().lock);
    W().boxes.push_back({title, text, kind});
    if (kind == BoxKind::YesNo && !W().boxAnswers.empty()) {
        const bool yes = W().boxAnswers.front();
        W().boxAnswers.pop_front();
        return yes;
    }
    return true;
}

namespace headless {
std::vector<LoggedBox> MessageBoxLog() {
    std::lock_guard<std::mutex> g(W().lock);
    return W().boxes;
}
void ClearMessageBoxLog() {
    std::lock_guard<std::mutex> g(W().lock);
    W().boxes.clear();
}
void AnswerNextYesNoBoxes(const std::vector<bool>& answers) {
    std::lock_guard<std::mutex> g(W().lock);
    W().boxAnswers.insert(W().boxAnswers.end(), answers.begin(), answers.end());
}
void SetDesktopBitsPerPixel(int bits) {
    std::lock_guard<std::mutex> g(W().lock);
    W().desktopBits = bits;
}
void FailNextWindowCreation() {
    std::lock_guard<std::mutex> g(W().lock);
    W().failNextCreation = true;
}
uint64_t PicturesShown() {
    std::lock_guard<std::mutex> g(W().lock);
    return W().picturesShown;
}
bool CursorVisible() {
    std::lock_guard<std::mutex> g(W().lock);
    return W().cursorVisible;
}
void SetMousePositionFromScript(int x, int y) {
    std::lock_guard<std::mutex> g(W().lock);
    W().mouseX = x;
    W().mouseY = y;
}
void ResetWindow() {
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
    w.fullScreen = false;
    w.cursorVisible = true;
    w.mouseX = w.mouseY = 0;
    w.picturesShown = 0;
    w.failNextCreation = false;
    w.desktopBits = 32;
    w.boxes.clear();
    w.boxAnswers.clear();
    w.changed.notify_all();
}
}  // namespace headless

}  // namespace plat
