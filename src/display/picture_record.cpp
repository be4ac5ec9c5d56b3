// picture_record.cpp - the passes of the frame being drawn (picture_record.h).
#include "display/picture_record.h"

#include "display/present.h"

namespace picture_record {
namespace {

bool enabled = false;
bool replaying = false;
bool inPass = false;
std::vector<Pass> passes;

}  // namespace

void SetEnabled(bool on) {
    enabled = on;
    Clear();
}

// False during Replay too, so the draw and present calls it repeats are not recorded again into
// the passes being walked.
bool Enabled() { return enabled && !replaying; }

void BeginPass() {
    if (!Enabled()) return;
    passes.emplace_back();
    inPass = true;
}

void Add(std::function<void()> draw) {
    // Calls before a frame's first pass or after its presentation are dropped; inPass also
    // guarantees that back() has an element.
    if (!Enabled() || !inPass) return;
    passes.back().draws.push_back(std::move(draw));
}

void Presented(Shown how) {
    if (!Enabled() || !inPass) return;
    passes.back().shown = how;
    // A second presentation without a new BeginPass leaves the recorded one unchanged.
    inPass = false;
}

const std::vector<Pass>& Passes() { return passes; }

void Clear() {
    passes.clear();
    inPass = false;
}

void Replay(const Pass& pass) {
    replaying = true;
    for (const auto& draw : pass.draws) draw();
    switch (pass.shown) {
    case Shown::Whole: PresentFrame(); break;
    case Shown::LeftHalf: PresentLeftHalf(); break;
    case Shown::RightHalf: PresentRightHalf(); break;
    // A pass that was never presented is redrawn into the back buffer only.
    case Shown::None: break;
    }
    replaying = false;
}

}  // namespace picture_record
