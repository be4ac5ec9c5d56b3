// frame_pacing.cpp - frame lengths, catch-up and measured rate of the frame loop.
#include "app/frame_pacing.h"

void FramePacer::Start(uint32_t now) {
    scheduled_ = now;
    measureStart_ = now;
    measureCount_ = 0;
    remainderCount_ = 0;
}

uint32_t FramePacer::Pace(uint32_t now, uint32_t frameRate, float& measuredFrameRate) {
    if (frameRate < 2) frameRate = 2;
    const uint32_t period = 1000 / frameRate;
    const uint32_t extra = (1000 % frameRate) / 10;
    // Signed: a pass that reads the clock before its scheduled time (a sleep that
    // came back early) is early, and sleeps out the rest, instead of counting as
    // four frames late as the unsigned difference would.
    const int32_t elapsed = static_cast<int32_t>(now - scheduled_);

    // Measured rate, about twice a second. ">=" so that a rate lowered while the
    // loop runs, with the counter already past its new target, still measures.
    if (++measureCount_ >= frameRate / 2) {
        const int32_t span = static_cast<int32_t>(now - measureStart_);
        if (span > 0)
            measuredFrameRate = static_cast<float>(frameRate) * 500.0f / static_cast<float>(span);
        measureStart_ = now;
        measureCount_ = 0;
    }

    // The remainder of 1000 / frameRate is added once every frameRate / 10 frames;
    // below 10 frames per second there is no such frame.
    uint32_t length = period;
    const uint32_t remainderTarget = frameRate / 10;
    if (remainderTarget > 0 && ++remainderCount_ >= remainderTarget) {
        length = period + extra;
        remainderCount_ = 0;
    }

    const int32_t len = static_cast<int32_t>(length);
    if (elapsed < len) {
        scheduled_ += length;
        return static_cast<uint32_t>(len - elapsed);
    }
    if (elapsed < 4 * len) {
        scheduled_ += length;  // late: run back to back until caught up
        return 0;
    }
    scheduled_ = now - length;  // four frames or more behind: drop the backlog
    return 0;
}
