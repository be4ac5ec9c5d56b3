// headless_run.h - what the headless frame loop offers to tests and tools
// (playtest): hooks at fixed points of every frame pass, and the lock-step that
// makes a headless run deterministic.
//
// Lock-step: under the headless backend the frame loop does not race the game
// thread. After each release (the frame callback) it waits until the game thread
// has finished the frame that release let through, i.e. has come back to its
// per-frame wait; only then do the AfterFrame hooks run and the virtual clock
// advance. So pass p always pairs with game frame p + 1 (frame 1 runs before the
// first pass, without a release), keys set by a BeforeInput hook of pass p are
// first seen by game frame p + 1, and the picture an AfterFrame hook of pass p
// sees is the one game frame p + 1 presented. The wait also ends when the game
// thread is not running, when it has sent the window a message (RequestClose)
// and waits for the main thread, or after 60 seconds of real time.
#pragma once
#include <cstdint>
#include <functional>

enum class PassPoint {
    BeforeInput,  // after the messages, before the joysticks are polled and the game released
    AfterFrame,   // after the released game frame has finished, before the pacing sleep
};

// pass counts the frame passes from 1. Hooks run on the main thread, headless only,
// in the order they were added.
using PassHook = std::function<void(uint64_t pass)>;
void AddFramePassHook(PassPoint point, PassHook hook);
void ClearFramePassHooks();
void RunFramePassHooks(PassPoint point, uint64_t pass);  // the frame loop's call

// The game thread's side of the lock-step (called from game/flow/game_thread.cpp).
void NoteGameThreadRunning(bool running);
void NoteGameFrameWait();  // at the entry of every per-frame wait

// The frame loop's side: wait until the game thread has entered its per-frame wait
// at least `entries` times since it started (or the wait ends for a reason above).
void AwaitGameFrameWaits(uint64_t entries);
