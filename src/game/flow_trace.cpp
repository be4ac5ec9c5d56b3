// flow_trace.cpp - the observer of the game flow (see flow_trace.h).
#include "game/flow_trace.h"

#include <utility>

namespace {

// Set by a tool or a test while no game thread runs, called on the game thread.
FlowObserver& Observer() {
    static FlowObserver* observer = new FlowObserver;  // the game thread may outlive statics
    return *observer;
}

}  // namespace

void SetFlowObserver(FlowObserver observer) { Observer() = std::move(observer); }

void NoteFlow(const std::string& event, const std::string& value) {
    if (Observer()) Observer()(event, value);
}
