// frame_pacing.h - the timing arithmetic of the fixed-rate frame loop: frame
// lengths with the remainder spread over each tenth of a second, the catch-up
// rule and the measured frame rate. Pure arithmetic on millisecond ticks, so the
// rules can be checked without a clock.
#pragma once
#include <cstdint>

class FramePacer {
public:
    // Prepares the loop at tick now: both counters 0, schedule and measurement from now.
    void Start(uint32_t now);
    // One pass's pacing, read at tick now after the frame's work: updates the
    // measured rate when due and the schedule, and returns how many milliseconds
    // to sleep (0 when the loop is late).
    uint32_t Pace(uint32_t now, uint32_t frameRate, float& measuredFrameRate);
    uint32_t Scheduled() const { return scheduled_; }

private:
    uint32_t scheduled_ = 0;
    uint32_t measureStart_ = 0;
    uint32_t measureCount_ = 0;
    uint32_t remainderCount_ = 0;
};
