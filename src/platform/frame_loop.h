// frame_loop.h - the fixed points of the main thread's frame loop (app/entry.cpp)
// and of the game thread's per-frame wait, where the backend takes its part. The
// real backend runs free against the real clock and does nothing at them.
//
// Headless, the frame loop does not race the game thread (lock-step): after each
// release (the frame callback) it waits until the game thread has finished the
// frame that release let through, i.e. has come back to its per-frame wait; only
// then do the AfterFrame hooks run and the virtual clock advance. So pass p always
// pairs with game frame p + 1 (frame 1 runs before the first pass, without a
// release), keys set by a BeforeInput hook of pass p are first seen by game frame
// p + 1, and the picture an AfterFrame hook of pass p sees is the one game frame
// p + 1 presented. The wait also ends when the game thread is not running, when it
// has sent the window a message (RequestClose) and waits for the main thread, or
// after 60 seconds of real time. Sound is mixed as far as the virtual clock has
// come at the start of every pass, after the BeforeInput hooks.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

enum class PassPoint {
    BeforeInput,  // after the messages, before the joysticks are polled and the game released
    AfterFrame,   // after the released game frame has finished, before the pacing sleep
};

// The frame loop's calls. gameWaitsExpected: the game thread's per-frame waits
// that the frames released so far will have made (2 before the first pass).
void FrameLoopStarts(uint64_t gameWaitsExpected);
void FramePassBegins(uint64_t pass);  // pass counts from 1
void FramePassReleased(uint64_t pass, uint64_t gameWaitsExpected);

// The game thread's calls: when it starts and ends, and at the entry of every
// per-frame wait.
void NoteGameThreadRunning(bool running);
void NoteGameFrameWait();

// The pictures between two frames (the modern display's in-between pictures).
// The display's refresh rate in pictures a second, as the display server last
// told it (60 when it does not say); headless, what a tool set, else 20 (one
// picture a frame). Any thread.
int DisplayRefreshRate();
// The game thread's wait for the time of its next in-between picture: until the
// clock reads dueMs, or less when stop() turns true first. False when the picture
// is not to be drawn (stopped, or its time long past). Headless: true at once,
// so that a lock-step frame draws all its pictures before its wait.
bool AwaitInBetweenPicture(uint32_t dueMs, const std::function<bool()>& stop);

namespace headless {
// The refresh rate DisplayRefreshRate answers (0: 20 again).
void SetDisplayRefreshRate(int hz);
// Hooks at the frame loop's points, for tests and tools (playtest). They run on
// the main thread, in the order they were added.
using PassHook = std::function<void(uint64_t pass)>;
void AddFramePassHook(PassPoint point, PassHook hook);
void ClearFramePassHooks();
// Waits until the game thread has entered its per-frame wait at least `entries`
// times since it started (or the wait ends for a reason above); for fixtures
// that run a frame loop of their own.
void AwaitGameFrameWaits(uint64_t entries);
}  // namespace headless

}  // namespace plat
