// picture_record.h - what a frame drew over each of its 3D renders, kept so that
// the modern display can draw the frame again between two steps: per render (a
// pass) the 2D calls made over it and how it was presented.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace picture_record {

enum class Shown : uint8_t { None, Whole, LeftHalf, RightHalf };

struct Pass {
    std::vector<std::function<void()>> draws;
    Shown shown = Shown::None;
};

// Whether frames are kept at all (a modern display with pictures between its
// steps). Game thread, like every call here.
void SetEnabled(bool on);
bool Enabled();
// A 3D render begins a pass; the 2D calls after it are added to it, and its
// presentation closes it. Nothing is added while a pass is drawn again.
void BeginPass();
void Add(std::function<void()> draw);
void Presented(Shown how);
// This frame's passes, and a new frame.
const std::vector<Pass>& Passes();
void Clear();
// Draws a pass's 2D calls again over the back buffer and presents it as it was.
void Replay(const Pass& pass);

}  // namespace picture_record
