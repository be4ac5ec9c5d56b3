// Keyboard and joystick controls: the four-state code, polling per call, the
// message-box freeze, the stick thresholds and the joystick table's edges.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/input.h"
#include "base/diagnostics.h"
#include "platform/backend.h"
#include "platform/input.h"

namespace {

// Checks how polled key and stick states become the four control codes: 0 up, 1 just released, 2
// just pressed, 3 held. A test sets the physical state through plat::headless, then polls with
// KeyState, PollJoysticks or AnyKeyReleased and compares the codes. The previous codes outlive a
// single test, so the fixture clears them, the keys and the joystick count before and after each
// one.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        appState.Reset();
        ResetInputState();
        plat::headless::ReleaseAllKeys();
        plat::headless::SetJoystickCount(0);
    }
    void TearDown() override {
        plat::headless::ReleaseAllKeys();
        plat::headless::SetJoystickCount(0);
        ResetInputState();
    }
    // Polls key A with the given physical states and returns the codes read.
    std::vector<int> PollA(std::initializer_list<bool> states) {
        std::vector<int> codes;
        for (bool down : states) {
            plat::headless::SetKeyDown('A', down);
            codes.push_back(KeyState('A'));
        }
        return codes;
    }
    // Sets joystick 0 and polls once, so one call moves each code by one step; a second identical
    // call turns pressed (2) into held (3).
    void Stick(uint32_t x, uint32_t y, uint32_t buttons = 0) {
        plat::JoystickReading r;
        r.x = x;
        r.y = y;
        r.buttons = buttons;
        plat::headless::SetJoystick(0, r);
        PollJoysticks();
    }
};

TEST_F(InputTest, TransitionRuleTable) {
    // Down gives 2 only from code 0 and 3 from the other codes. Up gives 1 from 2 or 3, and 0 from
    // 0 or 1.
    const int table[4][2] = {{0, 2}, {0, 3}, {1, 3}, {1, 3}};  // [previous][down]
    for (int prev = 0; prev < 4; ++prev)
        for (int down = 0; down < 2; ++down)
            EXPECT_EQ(NextControlState(prev, down), table[prev][down]) << prev << "," << down;
}

TEST_F(InputTest, HeldKeyReadsPressedThenHeldThenReleasedOnce) {
    // From code 0 the polls step to 2, 3, 3, then 1 on the first poll with the key up and 0 on the
    // next, so a release is visible to one poll only.
    EXPECT_EQ(PollA({true, true, true, false, false}), (std::vector<int>{2, 3, 3, 1, 0}));
}

TEST_F(InputTest, DownAgainRightAfterAReleaseReadsHeldNotPressed) {
    // The release leaves code 1, and 1 with the key down becomes 3. A second poll with the key up
    // would be needed to reach 0 and read 2 again.
    EXPECT_EQ(PollA({true, false, true}), (std::vector<int>{2, 1, 3}));
}

TEST_F(InputTest, EveryCallIsAPoll) {
    plat::headless::SetKeyDown('A', true);
    EXPECT_EQ(KeyState('A'), 2);
    EXPECT_EQ(KeyState('A'), 3);  // a second question in the same frame
}

TEST_F(InputTest, WhileABoxIsOpenKeysReadUpAndKeepTheirCodes) {
    EXPECT_EQ(PollA({true}), (std::vector<int>{2}));
    modalBoxOpen = 1;
    // The answer 0 is not stored. If it were, the next poll with A down would step from 0 to 2
    // instead of giving 3.
    EXPECT_EQ(PollA({true, false, true}), (std::vector<int>{0, 0, 0}));
    modalBoxOpen = 0;
    EXPECT_EQ(PollA({true}), (std::vector<int>{3}));  // continues from its old code
}

TEST_F(InputTest, KeysOutsideTheTableReadUp) {
    // -1 and 256 probe both ends of the range check; the answer equals that of a key that is up.
    EXPECT_EQ(KeyState(-1), 0);
    EXPECT_EQ(KeyState(256), 0);
}

TEST_F(InputTest, NoJoystickMeansNothingToRead) {
    EnumerateJoysticks();
    // The return value is the number of joysticks, so 0 means there are none.
    EXPECT_EQ(EnableJoystick(1), 0);
    PollJoysticks();
    EXPECT_EQ(JoystickState(0, JoyDirUp), 0);
    EXPECT_EQ(JoystickState(0, 0x01), 0);
}

TEST_F(InputTest, StickThresholds) {
    plat::headless::SetJoystickCount(1);
    EnumerateJoysticks();
    ASSERT_EQ(EnableJoystick(1), 1);
    // The dead zone runs from 0x7000 to 0x8000 inclusive: 0x6FFF already counts as up or left,
    // 0x8001 as down or right. Both axes get the same value, so each row tests all four
    // directions.
    struct Case {
        uint32_t axis;
        bool low, high;  // up/left, down/right
    } cases[] = {{0x7FFF, false, false}, {0x8000, false, false}, {0x8001, false, true},
                 {0x7000, false, false}, {0x6FFF, true, false},  {0, true, false},
                 {65535, false, true}};
    for (const Case& c : cases) {
        // Each case must start from code 0 to read 2. Without the reset, axis 0 would follow
        // 0x6FFF with up already pressed and read 3.
        ResetInputState();
        EnumerateJoysticks();
        Stick(c.axis, c.axis);
        EXPECT_EQ(JoystickState(0, JoyDirUp) == 2, c.low) << std::hex << c.axis;
        EXPECT_EQ(JoystickState(0, JoyDirLeft) == 2, c.low) << std::hex << c.axis;
        EXPECT_EQ(JoystickState(0, JoyDirDown) == 2, c.high) << std::hex << c.axis;
        EXPECT_EQ(JoystickState(0, JoyDirRight) == 2, c.high) << std::hex << c.axis;
    }
}

TEST_F(InputTest, ButtonsAreReadOneByOneAndCombinationsAnswerZero) {
    plat::headless::SetJoystickCount(1);
    EnumerateJoysticks();
    Stick(0x7FFF, 0x7FFF, 0x03);  // buttons 1 and 2
    EXPECT_EQ(JoystickState(0, 0x01), 2);
    EXPECT_EQ(JoystickState(0, 0x02), 2);
    EXPECT_EQ(JoystickState(0, 0x04), 0);
    // A mask of two bits answers 0 although both buttons are down, so a caller has to ask for one
    // button at a time.
    EXPECT_EQ(JoystickState(0, 0x03), 0);
    EXPECT_EQ(JoystickState(0, 0x80000005), 0);
    EXPECT_EQ(JoystickState(1, 0x01), 0);
    Stick(0x7FFF, 0x7FFF, 0x03);
    EXPECT_EQ(JoystickState(0, 0x01), 3);
    EXPECT_EQ(EnableJoystick(0), 1);  // polling off clears every code
    EXPECT_EQ(JoystickState(0, 0x01), 0);
}

TEST_F(InputTest, JoysticksPluggedInAfterStartUpAreReadAndOneThatReturnsIsReadAgain) {
    EnumerateJoysticks();
    EXPECT_EQ(EnableJoystick(1), 0);
    plat::JoystickReading held;
    held.buttons = 0x04;
    plat::headless::SetJoystick(1, held);
    plat::headless::SetJoystickCount(2);  // two pads arrive
    // No second EnumerateJoysticks call is made, so the pads that arrived late have to be noticed
    // without it.
    PollJoysticks();
    EXPECT_EQ(EnableJoystick(1), 2);
    EXPECT_EQ(JoystickState(1, 0x04), 2);  // player 2's pad, read at once
    plat::headless::SetJoystickCount(1);  // player 2's pad pulled out
    // A missing pad counts as nothing held, so button 0x04 steps from 2 to 1 and then 0, like an
    // ordinary release. That is why it reads 2 again when the pad returns.
    PollJoysticks();
    EXPECT_EQ(JoystickState(1, 0x04), 1);
    PollJoysticks();
    EXPECT_EQ(JoystickState(1, 0x04), 0);
    EXPECT_EQ(EnableJoystick(1), 2);  // its number stays
    plat::headless::SetJoystickCount(2);  // and back
    PollJoysticks();
    EXPECT_EQ(JoystickState(1, 0x04), 2);
}

TEST_F(InputTest, AnUnpluggedJoystickReadsCentredSoNothingStaysHeld) {
    plat::headless::SetJoystickCount(1);
    EnumerateJoysticks();
    Stick(0, 0, 0x81);  // up, left, buttons 1 and 8 held
    // The repeated reading takes the four controls from 2 to 3, so the loop below starts from held
    // controls.
    Stick(0, 0, 0x81);
    plat::headless::SetJoystickCount(0);  // pulled out: reads fail from now on
    // Code 3 becomes 1 on the first failed read and 0 afterwards. Down and right staying 0 shows
    // that a failed read is not taken for the far end of an axis.
    for (int expected : {1, 0, 0}) {
        PollJoysticks();
        for (int control : {JoyDirUp, JoyDirLeft, 0x01, 0x80})
            EXPECT_EQ(JoystickState(0, control), expected) << std::hex << control;
        EXPECT_EQ(JoystickState(0, JoyDirDown), 0);
        EXPECT_EQ(JoystickState(0, JoyDirRight), 0);
    }
}

TEST_F(InputTest, EnumerationCountsJoysticksFromZero) {
    plat::headless::SetJoystickCount(3);
    EnumerateJoysticks();
    EXPECT_EQ(EnableJoystick(1), 3);
}

TEST_F(InputTest, AnyKeyReleasedStopsAtTheFirstReleasedKeyAndConsumesMouseMoves) {
    plat::headless::SetKeyDown('B', true);
    plat::headless::SetKeyDown('C', true);
    EXPECT_EQ(AnyKeyReleased(0), 0);  // both pressed now (code 2)
    plat::headless::SetKeyDown('B', false);
    plat::headless::SetKeyDown('C', false);
    EXPECT_EQ(AnyKeyReleased(0), 1);  // B released; C not polled in this call
    // C kept code 2 because the call before returned at B without polling it; this poll is the one
    // that steps it to 1.
    EXPECT_EQ(KeyState('C'), 1);
    // Both keys are past their release by now, so the mouse alone decides. With argument 0 the
    // flag is cleared and the answer is 0; with 1 the move counts as a released key.
    appState.mouseMoved = 1;
    EXPECT_EQ(AnyKeyReleased(0), 0);
    EXPECT_EQ(appState.mouseMoved.load(), 0);
    appState.mouseMoved = 1;
    EXPECT_EQ(AnyKeyReleased(1), 1);
}

}  // namespace
