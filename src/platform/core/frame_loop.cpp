// frame_loop.cpp - the frame loop's points, answered by the backend (frame_loop.h).
#include "platform/frame_loop.h"

#include "platform/core/seam.h"

namespace plat {

// Passes the frame loop's notices and questions straight to whichever backend core::Active()
// returns at the time of the call. Nothing is stored or checked here, so pass numbers, timing and
// the use of the stop callback are entirely the backend's affair.
void FrameLoopStarts(uint64_t gameWaitsExpected) { core::Active().FrameLoopStarts(gameWaitsExpected); }
void FramePassBegins(uint64_t pass) { core::Active().FramePassBegins(pass); }
void FramePassReleased(uint64_t pass, uint64_t gameWaitsExpected) {
    core::Active().FramePassReleased(pass, gameWaitsExpected);
}
void NoteGameThreadRunning(bool running) { core::Active().NoteGameThreadRunning(running); }
void NoteGameFrameWait() { core::Active().NoteGameFrameWait(); }
int DisplayRefreshRate() { return core::Active().RefreshRate(); }
bool AwaitInBetweenPicture(uint32_t dueMs, const std::function<bool()>& stop) {
    return core::Active().AwaitInBetween(dueMs, stop);
}

}  // namespace plat
