// The headless backend's part of the frame loop: the hooks of each point in the
// order they were added (the release not waiting for a game thread that is not
// running), and sound mixed up to the virtual clock at the start of a pass, after
// the BeforeInput hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/backend.h"
#include "platform/frame_loop.h"
#include "support/audio_fixtures.h"

namespace {

class HeadlessFrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::SetVirtualClock(10000);
        fixtures::OpenHeadless();
        plat::headless::ClearFramePassHooks();
    }
    void TearDown() override {
        plat::headless::ClearFramePassHooks();
        plat::audio::CloseOutput();
    }
};

TEST_F(HeadlessFrameLoop, EachPointRunsItsOwnHooksInOrderWithThePass) {
    std::vector<std::string> seen;
    plat::headless::AddFramePassHook(plat::PassPoint::BeforeInput,
                                     [&](uint64_t p) { seen.push_back("in1:" + std::to_string(p)); });
    plat::headless::AddFramePassHook(plat::PassPoint::AfterFrame,
                                     [&](uint64_t p) { seen.push_back("after:" + std::to_string(p)); });
    plat::headless::AddFramePassHook(plat::PassPoint::BeforeInput,
                                     [&](uint64_t p) { seen.push_back("in2:" + std::to_string(p)); });
    plat::NoteGameThreadRunning(false);  // no game thread: the release does not wait
    plat::FramePassBegins(7);
    plat::FramePassReleased(7, 1000);
    plat::FramePassBegins(8);
    EXPECT_EQ(seen, (std::vector<std::string>{"in1:7", "in2:7", "after:7", "in1:8", "in2:8"}));
}

TEST_F(HeadlessFrameLoop, SoundIsMixedUpToTheClockAfterTheBeforeInputHooks) {
    const uint64_t before = plat::audio::headless::FramesMixed();
    plat::SleepMs(50);  // one frame pass of the virtual clock
    uint64_t seenByHook = ~uint64_t(0);
    plat::headless::AddFramePassHook(plat::PassPoint::BeforeInput,
                                     [&](uint64_t) { seenByHook = plat::audio::headless::FramesMixed(); });
    plat::FramePassBegins(1);
    EXPECT_EQ(seenByHook, before);  // the hooks (keys of a script) come first
    EXPECT_EQ(plat::audio::headless::FramesMixed(), before + 50 * plat::audio::kOutputRate / 1000);
    // Nothing more has passed: a second pass start mixes nothing.
    plat::FramePassBegins(2);
    EXPECT_EQ(plat::audio::headless::FramesMixed(), before + 50 * plat::audio::kOutputRate / 1000);
}

}  // namespace
