// flow_trace.h - what the screens of the game flow show and return, for a tool or
// a test that watches a whole run (playtest's --flow-trace). Nothing listens in the
// game itself, and noting costs nothing then.
#pragma once
#include <functional>
#include <string>

// event names a screen or a step of the mode loop ("title", "menu", "course",
// "car1", "music", "race-one-player", ...); value is its result as text.
using FlowObserver = std::function<void(const std::string& event, const std::string& value)>;

// Set before the program starts (or with no game thread running); nullptr to stop.
void SetFlowObserver(FlowObserver observer);
// Called on the game thread.
void NoteFlow(const std::string& event, const std::string& value);
