// in_between.h - the modern display's pictures between two 20 Hz steps: each
// frame of the scene drawn where it would be part of the way from its place at
// the last step to its place at this one (camera, cars, title shells alike),
// with the 2D of the step drawn over it again. The steps themselves never see
// any of it: every transform is put back exactly as it was.
#pragma once
#include <cstdint>
#include <functional>

// The rest of this frame's pictures, each at its time from frameStartMs (the
// clock when the frame began) until nextFrameReleased() says the next step may
// run. The frame's own picture, drawn by its renders, was the first of them.
// Game thread, once a frame, after the frame's picture has gone to the window.
void DrawInBetweenPictures(uint32_t frameStartMs, const std::function<bool()>& nextFrameReleased);

// The view jumps this step (a replay's next shot, another chase view): the
// pictures up to it are not drawn part of the way from the last one.
void MarkSceneCut();

namespace scene_detail {
// RenderScene's part: notes this render's transforms (the step's places) and,
// when the frame is one of several pictures a step, turns the scene to the
// first of them before it is drawn; RestoreAfterRender puts it back.
void NoteRender();
void RestoreAfterRender();
}  // namespace scene_detail
