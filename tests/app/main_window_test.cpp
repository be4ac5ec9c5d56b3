// The main window procedure: the activation rule and its freeze once closing,
// the mouse-moved rule, the quit key and its range, the screen saver refusal,
// and the close callback's say over the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "testing/test_host.h"
#include "display/display.h"
#include "platform/audio/audio.h"
#include "platform/messages.h"
#include "platform/vkeys.h"
#include "platform/window.h"

namespace {

// Sends messages straight to MainWindowProc and checks their effect on appState, the window and
// the sound. The fixture starts the headless library for each test and stops it afterwards, so a
// test begins with an active window. closeAnswer is what CloseCallback will return and closeAsked
// counts its calls; both are globals because the callback takes no arguments, and SetUp resets
// them.
int closeAnswer = 1;
int closeAsked = 0;
int CloseCallback() {
    ++closeAsked;
    return closeAnswer;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StartLibraryForTests(), 1);
        closeAnswer = 1;
        closeAsked = 0;
    }
    void TearDown() override { StopLibraryForTests(); }
    static intptr_t Send(uint32_t m, uintptr_t w, intptr_t l = 0) { return MainWindowProc(m, w, l); }
    // Packs y into the high 16 bits and x into the low 16, as mouse messages carry them: (10, 20)
    // becomes 0x14000A. Negative values would spill into the other half.
    static intptr_t Mouse(int x, int y) { return (static_cast<intptr_t>(y) << 16) | x; }
};

TEST_F(MainWindow, ActivationRule) {
    struct Case {
        uint32_t message;
        uintptr_t wParam;
        int activeAfter;
    } cases[] = {
        {msg::Activate, msg::WaInactive, 0}, {msg::Activate, msg::WaActive, 1},
        {msg::Size, msg::SizeMinimized, 0},  {msg::Size, 2 /* maximised */, 0},
        {msg::Size, msg::SizeRestored, 1},   {msg::Activate, 0x10000 | msg::WaInactive, 0},
        {msg::Activate, msg::WaClickActive, 1},
    };
    // The cases run in order on one window, each starting from the state the last one left. The
    // row with 0x10000 follows a restored window, so active must really fall from 1 to 0, which
    // shows that the high word of wParam is ignored.
    for (const Case& c : cases) {
        Send(c.message, c.wParam);
        EXPECT_EQ(appState.active.load(), c.activeAfter) << c.message << " " << c.wParam;
    }
}

TEST_F(MainWindow, WhileInactiveEverySoundIsSilentAndStandsStill) {
    namespace pa = plat::audio;
    // A looping ramp of 4800 frames at the output rate: its samples tell where it is.
    std::vector<int16_t> ramp(4800);
    // Each frame is 4 higher than the one before, so a sample identifies its frame. The last
    // value, 4799 * 4 = 19196, still fits in 16 bits.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i * 4);
    const pa::PcmFormat format{1, 16, pa::kOutputRate, 2};
    pa::SoundBuffer* b = pa::CreateSoundBuffer(format, ramp.data(), ramp.size() * 2);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(pa::PlaySound(b, true), pa::Result::Ok);
    pa::headless::MixFrames(1000);
    const uint32_t before = pa::SoundPosition(b);
    pa::headless::StartCapture();
    Send(msg::Activate, msg::WaInactive);
    // 2400 frames are half the loop, so a sound that kept running could not come back to the same
    // position by chance.
    pa::headless::MixFrames(2400);
    std::vector<int16_t> out = pa::headless::Captured();
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<long>(out.size()));
    EXPECT_EQ(pa::SoundPosition(b), before);

    Send(msg::Activate, msg::WaActive);
    pa::headless::StartCapture();
    pa::headless::MixFrames(10);
    out = pa::headless::Captured();
    pa::headless::StopCapture();
    // The output holds two samples per frame, hence 2 * k. The position counts bytes at two per
    // ramp sample, so before / 2 is the index where the sound stood. The tolerance of 1 is below
    // the step of 4, so being off by a single frame would fail.
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(out[2 * k], ramp[before / 2 + k], 1) << k;
    pa::DestroySoundBuffer(b);
}

TEST_F(MainWindow, OnceClosingFocusNoLongerChangesActive) {
    appState.closing = 1;
    Send(msg::Activate, msg::WaInactive);
    // Start-up left active at 1, so an unchanged 1 shows that the message had no effect on it.
    EXPECT_EQ(appState.active.load(), 1);
}

TEST_F(MainWindow, MouseMovedRule) {
    Send(msg::MouseMove, 0, Mouse(0, 40));  // x = 0 is not kept as the first position
    EXPECT_EQ(appState.firstMouseX, 0);
    Send(msg::MouseMove, 0, Mouse(10, 20));
    EXPECT_EQ(appState.firstMouseX, 10);
    EXPECT_EQ(appState.firstMouseY, 20);
    // A move counts only when both coordinates differ from the first position (10, 20); these two
    // each share one with it.
    Send(msg::MouseMove, 0, Mouse(10, 50));  // same x
    Send(msg::MouseMove, 0, Mouse(30, 20));  // same y
    EXPECT_EQ(appState.mouseMoved.load(), 0);
    Send(msg::MouseMove, 0, Mouse(30, 50));
    EXPECT_EQ(appState.mouseMoved.load(), 1);
}

TEST_F(MainWindow, QuitKeyAsksTheCloseCallbackWhichDecides) {
    SetCloseCallback(CloseCallback);
    closeAnswer = 0;
    Send(msg::KeyDown, 'A');
    EXPECT_EQ(closeAsked, 0);
    Send(msg::KeyDown, vk::Escape);
    EXPECT_EQ(closeAsked, 1);
    // closing goes up even though the callback answers 0 and the window survives. The next Escape
    // still asks the callback again.
    EXPECT_EQ(appState.closing.load(), 1);
    EXPECT_TRUE(plat::MainWindowExists());  // the callback said no
    closeAnswer = 1;
    Send(msg::KeyDown, vk::Escape);
    EXPECT_FALSE(plat::MainWindowExists());
    plat::WindowMessage m;
    ASSERT_TRUE(plat::PeekWindowMessage(m));  // Destroy posted the quit message
    EXPECT_EQ(m.message, msg::Quit);
}

TEST_F(MainWindow, QuitKeyRange) {
    EXPECT_EQ(SetQuitKey(-1), 0);
    EXPECT_EQ(SetQuitKey(257), 0);
    // A refused value leaves the key as it was, here the default Escape. 256 is the largest value
    // accepted.
    EXPECT_EQ(appState.quitKey, vk::Escape);
    EXPECT_EQ(SetQuitKey(256), 1);
    EXPECT_EQ(SetQuitKey('Q'), 1);
    EXPECT_EQ(appState.quitKey, 'Q');
}

TEST_F(MainWindow, NoScreenSaverAndNoScreenModeToggle) {
    // A non-zero answer is how the procedure refuses the screen saver; the other system command
    // gets 0.
    EXPECT_EQ(Send(msg::SysCommand, msg::ScScreenSave), 1);
    EXPECT_EQ(Send(msg::SysCommand, 0xF020), 0);
    const int fullScreen = display->IsFullScreen();
    Send(msg::SysKeyUp, vk::Return);  // Alt+Enter: the mode is locked
    EXPECT_EQ(display->IsFullScreen(), fullScreen);
}

TEST_F(MainWindow, TheClientRectangleIsKnownFromTheStart) {
    // The test has sent no message yet, so the 640 by 480 rectangle must come from start-up
    // itself.
    const ClientRect& r = appState.clientRectOnScreen;
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
}

TEST_F(MainWindow, FrameCallbackMustNotBeNull) {
    EXPECT_EQ(SetFrameCallback(nullptr), 0);
}

}  // namespace
