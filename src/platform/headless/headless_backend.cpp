// headless_backend.cpp - the headless backend's clock, window, message boxes,
// single-instance flag and joysticks (see headless_local.h).
#include "platform/headless/headless_local.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/core/core_local.h"
#include "platform/input.h"
#include "platform/window.h"

namespace plat {
namespace core {
namespace {

std::atomic<uint32_t> virtualNow{0};
std::atomic<bool> otherInstance{false};
std::atomic<bool> displayLossAsked{false};

struct HeadlessWindow {
    std::mutex lock;
    bool fullScreen = false;
    bool cursorVisible = true;
    int mouseX = 0, mouseY = 0;
    uint64_t picturesShown = 0;
    bool failNextCreation = false;
    int desktopBits = 32;
    int outputW = 0, outputH = 0;  // 0: the client size
    std::vector<headless::LoggedBox> boxes;
    std::deque<bool> boxAnswers;  // scripted answers of Yes/No boxes, in order
};
HeadlessWindow& W() {
    static HeadlessWindow* w = new HeadlessWindow;  // never destroyed: threads may outlive statics
    return *w;
}

struct HeadlessJoysticks {
    std::mutex lock;
    int count = 0;
    std::array<JoystickReading, 8> readings{};
};
HeadlessJoysticks& Joys() {
    static HeadlessJoysticks* j = new HeadlessJoysticks;
    return *j;
}

}  // namespace

Backend& TheHeadlessBackend() {
    static HeadlessBackend* backend = new HeadlessBackend;  // never destroyed
    return *backend;
}

uint32_t HeadlessBackend::NowMs() { return virtualNow.load(); }

void HeadlessBackend::SleepMs(uint32_t ms) {
    virtualNow.fetch_add(ms);
    // Nothing else advances: let the other thread run as a real sleep would.
    std::this_thread::yield();
}

bool HeadlessBackend::CreateWindow(const char*, int, int) {
    std::lock_guard<std::mutex> g(W().lock);
    if (W().failNextCreation) {
        W().failNextCreation = false;
        return false;
    }
    W().fullScreen = false;
    W().cursorVisible = true;
    return true;
}

// A loss the test asked for is found by the message pump, as a real one is.
void HeadlessBackend::PumpEvents() {
    if (displayLossAsked.exchange(false)) DisplayConnectionLost();
}

void HeadlessBackend::WaitForMessage() {
    // Nothing of the outside world will come: wait for another thread (a sender
    // or a test) to post, without burning the processor.
    while (!WaitQueueChange(100) && !CloseSignalPending()) {
    }
}

// The pacing sleep advances the virtual clock by all of it.
bool HeadlessBackend::SleepOrPresented(uint32_t ms) {
    SleepMs(ms);
    TakePresented();
    return false;
}

// Headless, a picture shown is only counted.
void HeadlessBackend::ShowPicture(std::shared_ptr<const Surface>) {
    std::lock_guard<std::mutex> g(W().lock);
    ++W().picturesShown;
}
void HeadlessBackend::ShowPictureCopy(const Surface&) {
    std::lock_guard<std::mutex> g(W().lock);
    ++W().picturesShown;
}

void HeadlessBackend::SetFullScreen(bool on) {
    std::lock_guard<std::mutex> g(W().lock);
    W().fullScreen = on;
}

bool HeadlessBackend::IsFullScreen() {
    std::lock_guard<std::mutex> g(W().lock);
    return W().fullScreen;
}

void HeadlessBackend::ShowCursor(bool show) {
    std::lock_guard<std::mutex> g(W().lock);
    W().cursorVisible = show;
}

void HeadlessBackend::GetMouse(int& x, int& y) {
    std::lock_guard<std::mutex> g(W().lock);
    x = W().mouseX;
    y = W().mouseY;
}

void HeadlessBackend::SetMouse(int x, int y) {
    std::lock_guard<std::mutex> g(W().lock);
    W().mouseX = x;
    W().mouseY = y;
}

void HeadlessBackend::OutputSize(int& width, int& height) {
    {
        std::lock_guard<std::mutex> g(W().lock);
        width = W().outputW;
        height = W().outputH;
    }
    if (width > 0 && height > 0) return;
    int left = 0, top = 0;
    GetClientRectOnScreen(left, top, width, height);
}

int HeadlessBackend::DesktopBitsPerPixel() {
    std::lock_guard<std::mutex> g(W().lock);
    return W().desktopBits;
}

// Logged to standard error and answered at once: OK, or the scripted answer.
bool HeadlessBackend::MessageBox(const char* title, const char* text, BoxKind kind) {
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

// A flag of its own, so that test runs in parallel and a real game never meet.
bool HeadlessBackend::AnotherInstanceRunning(const char*) { return otherInstance.load(); }

int HeadlessBackend::JoystickDeviceCount() {
    std::lock_guard<std::mutex> g(Joys().lock);
    return Joys().count;
}

bool HeadlessBackend::JoystickPresent(int id) {
    std::lock_guard<std::mutex> g(Joys().lock);
    return id < Joys().count;
}

bool HeadlessBackend::ReadJoystick(int id, JoystickReading& out) {
    std::lock_guard<std::mutex> g(Joys().lock);
    if (id >= Joys().count) return false;
    out = Joys().readings[id];
    return true;
}

}  // namespace core

namespace headless {

void SetVirtualClock(uint32_t ms) { core::virtualNow.store(ms); }

void LoseDisplayConnection() { core::displayLossAsked.store(true); }
void SetAnotherInstanceRunning(bool running) { core::otherInstance.store(running); }

std::vector<LoggedBox> MessageBoxLog() {
    std::lock_guard<std::mutex> g(core::W().lock);
    return core::W().boxes;
}
void ClearMessageBoxLog() {
    std::lock_guard<std::mutex> g(core::W().lock);
    core::W().boxes.clear();
}
void AnswerNextYesNoBoxes(const std::vector<bool>& answers) {
    std::lock_guard<std::mutex> g(core::W().lock);
    core::W().boxAnswers.insert(core::W().boxAnswers.end(), answers.begin(), answers.end());
}
void SetDesktopBitsPerPixel(int bits) {
    std::lock_guard<std::mutex> g(core::W().lock);
    core::W().desktopBits = bits;
}
void SetOutputSize(int width, int height) {
    std::lock_guard<std::mutex> g(core::W().lock);
    core::W().outputW = width > 0 && height > 0 ? width : 0;
    core::W().outputH = width > 0 && height > 0 ? height : 0;
}
void FailNextWindowCreation() {
    std::lock_guard<std::mutex> g(core::W().lock);
    core::W().failNextCreation = true;
}
uint64_t PicturesShown() {
    std::lock_guard<std::mutex> g(core::W().lock);
    return core::W().picturesShown;
}
bool CursorVisible() {
    std::lock_guard<std::mutex> g(core::W().lock);
    return core::W().cursorVisible;
}
void SetMousePositionFromScript(int x, int y) {
    std::lock_guard<std::mutex> g(core::W().lock);
    core::W().mouseX = x;
    core::W().mouseY = y;
}

void ResetWindow() {
    core::ResetQueue();
    core::HeadlessWindow& w = core::W();
    std::lock_guard<std::mutex> g(w.lock);
    w.fullScreen = false;
    w.cursorVisible = true;
    w.mouseX = w.mouseY = 0;
    w.picturesShown = 0;
    w.failNextCreation = false;
    w.desktopBits = 32;
    w.outputW = w.outputH = 0;
    w.boxes.clear();
    w.boxAnswers.clear();
}

void SetJoystickCount(int count) {
    std::lock_guard<std::mutex> g(core::Joys().lock);
    core::Joys().count = count < 0 ? 0 : (count > 8 ? 8 : count);
}
void SetJoystick(int id, const JoystickReading& reading) {
    if (id < 0 || id > 7) return;
    std::lock_guard<std::mutex> g(core::Joys().lock);
    core::Joys().readings[id] = reading;
}

}  // namespace headless
}  // namespace plat
