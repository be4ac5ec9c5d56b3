// replay_mode.h - what a car does with its records each step (its replayMode,
// and the replay race's argument of the same name).
#pragma once

constexpr int kReplayNone = 0;      // neither records nor plays back
constexpr int kReplayRecord = 1;    // appends the controls of every step
constexpr int kReplayPlayBack = 2;  // driven by a record (its source of controls)
