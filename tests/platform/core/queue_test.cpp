// Message queue of the main window: posted order, sends from another thread that
// block until the main thread has run them, and sends to a destroyed window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

// Drives the message queue of a headless main window whose procedure records what reaches it. The
// test's own thread plays the main thread: it creates the window in SetUp, and peeking there runs
// messages that other threads have sent. A sender stays blocked until that peek or until the
// window is destroyed, so a test must do one of the two before it collects the sender's result.
std::vector<uint32_t> seen;
std::thread::id procThread;

// Answering with twice wParam lets a test tell a real answer from the zero given when no procedure
// ran.
intptr_t RecordingProc(uint32_t m, uintptr_t w, intptr_t) {
    seen.push_back(m);
    procThread = std::this_thread::get_id();
    return static_cast<intptr_t>(w) * 2;
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::ResetWindow();
        seen.clear();
        // Cleared just before this call, the record must still be empty afterwards: the tests that
        // expect exactly one entry count on creation sending nothing to the procedure.
        ASSERT_TRUE(plat::CreateMainWindow("Class Tessel", "Untitled", 640, 480, RecordingProc));
    }
    void TearDown() override { plat::headless::ResetWindow(); }
};

TEST_F(QueueTest, PostedMessagesComeOutInOrderAndQuitCarriesItsCode) {
    plat::PostWindowMessage(msg::KeyDown, 0x20, 0);
    plat::PostWindowMessage(msg::MouseMove, 0, 0x00050007);
    plat::PostQuitMessage(3);
    plat::WindowMessage m;
    ASSERT_TRUE(plat::PeekWindowMessage(m));
    EXPECT_EQ(m.message, msg::KeyDown);
    EXPECT_EQ(m.wParam, 0x20u);
    ASSERT_TRUE(plat::PeekWindowMessage(m));
    EXPECT_EQ(m.lParam, 0x00050007);
    ASSERT_TRUE(plat::PeekWindowMessage(m));
    EXPECT_EQ(m.message, msg::Quit);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(plat::PeekWindowMessage(m));
}

TEST_F(QueueTest, SendFromAnotherThreadBlocksUntilTheMainThreadRunsIt) {
    // Atomic because the sending thread writes it while the test thread reads it.
    std::atomic<bool> returned{false};
    auto sender = std::async(std::launch::async, [&] {
        intptr_t r = plat::SendWindowMessage(msg::Close, 21, 0);
        returned = true;
        return r;
    });
    while (!plat::SentMessageWaiting()) std::this_thread::yield();
    // Nothing runs the message until the main thread looks at its queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(seen.empty());
    plat::WindowMessage m;
    // This peek is what releases the sender. Calling sender.get() before it would wait for ever,
    // because no other thread runs the message.
    EXPECT_FALSE(plat::PeekWindowMessage(m));  // a sent message is run, not returned
    EXPECT_EQ(sender.get(), 42);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], msg::Close);
    EXPECT_EQ(procThread, std::this_thread::get_id());
}

TEST_F(QueueTest, SendOnTheMainThreadCallsTheProcedureAtOnce) {
    // Queuing this send would hang, since the thread that has to run it is the one waiting. It is
    // called directly instead, and 5 comes back as 10.
    EXPECT_EQ(plat::SendWindowMessage(msg::Close, 5, 0), 10);
    ASSERT_EQ(seen.size(), 1u);
}

TEST_F(QueueTest, DestroyAnswersWaitingAndLaterSendsWithZero) {
    auto sender = std::async(std::launch::async, [] { return plat::SendWindowMessage(msg::Close, 9, 0); });
    while (!plat::SentMessageWaiting()) std::this_thread::yield();
    plat::DestroyMainWindow();  // runs Destroy through the procedure first
    // Had the procedure run the waiting Close, the answer would be 18. Zero, together with Destroy
    // as the sole entry in the record, shows that it was dropped.
    EXPECT_EQ(sender.get(), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], msg::Destroy);
    EXPECT_FALSE(plat::MainWindowExists());
    auto late = std::async(std::launch::async, [] { return plat::SendWindowMessage(msg::Close, 9, 0); });
    EXPECT_EQ(late.get(), 0);
}

TEST_F(QueueTest, WaitMessageReturnsWhenAnotherThreadPosts) {
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        plat::PostWindowMessage(msg::Activate, msg::WaActive, 0);
    });
    // Waiting does not take the message out; the peek that follows still finds it.
    plat::WaitWindowMessage();
    plat::WindowMessage m;
    EXPECT_TRUE(plat::PeekWindowMessage(m));
    EXPECT_EQ(m.message, msg::Activate);
    poster.join();
}

TEST_F(QueueTest, HeadlessBoxesAreLoggedAndAnswered) {
    plat::headless::ClearMessageBoxLog();
    EXPECT_TRUE(plat::ShowMessageBox("確認", "続けますか", plat::BoxKind::YesNo));
    auto log = plat::headless::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].title, "確認");
    EXPECT_EQ(log[0].text, "続けますか");

    // A library's error string in a box may be in any encoding: the box gets valid UTF-8.
    plat::headless::ClearMessageBoxLog();
    // The literal is split after \xFF because a hex escape takes every hex digit that follows, and
    // the 'd' of "driver" is one. Each stray byte becomes EF BF BD, the UTF-8 form of the
    // replacement character U+FFFD.
    plat::ShowMessageBox("メッセージ\xE3", "ウインドウ (\xFF" "driver\xC3)", plat::BoxKind::Ok);
    log = plat::headless::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].title, "メッセージ\xEF\xBF\xBD");
    EXPECT_EQ(log[0].text, "ウインドウ (\xEF\xBF\xBD" "driver\xEF\xBF\xBD)");
}

TEST_F(QueueTest, HeadlessSleepAdvancesTheVirtualClockOnly) {
    // The clock starts 16 ms before the 32-bit wrap, so sleeping 1000 ms leaves 1000 - 16 = 984,
    // or 0x3D8.
    plat::headless::SetVirtualClock(0xFFFFFFF0u);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(plat::SleepOrPresented(1000));
    EXPECT_EQ(plat::NowMs(), 0x3D8u);  // wrapped modulo 2^32
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

}  // namespace
