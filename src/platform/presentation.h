// presentation.h - how the 640 x 480 picture reaches the screen: the scaling
// setting (sharp, smooth, nearest), where the picture lies in a window of any
// size and the scaling itself, done once in our own code. Pure functions, so the
// arithmetic can be checked without a display. (The SDL backend's choice between
// its accelerated renderer and the window surface is sdl/present_path.h.)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace plat {

// sharp: whole-number nearest-neighbour enlargement to the largest multiple that
// fits, then a smooth filter for the remaining fraction only; smooth: bilinear;
// nearest: nearest-neighbour to the full size.
enum class ScaleMode { Sharp, Smooth, Nearest };

// "sharp", "smooth" or "nearest" (any case); false for anything else.
bool ParseScaleMode(const char* name, ScaleMode& mode);

// The scaling setting, as a settings file gives it ("sharp", "smooth", "nearest");
// false, and nothing changed, for any other value. KORRIN_SCALE in the environment,
// when it holds one of these names, wins over it. The default is sharp.
bool SetScaleSetting(const char* name);
// The scaling in force: KORRIN_SCALE, else the setting, else sharp.
ScaleMode CurrentScaleMode();

// Where a srcW x srcH picture goes in an outW x outH output: as large as fits with
// its aspect kept, centred (black bars around it), and the whole-number factor of
// the sharp mode's first stage (1 for the other modes and below twice the size).
struct PictureLayout {
    Rect dst;
    int prescale = 1;
};
PictureLayout FitPicture(int srcW, int srcH, int outW, int outH, ScaleMode mode);

// One output pixel along one axis: source pixels a and b mixed as
// (a * (256 - weight) + b * weight) / 256; weight 0 takes a alone.
struct ScaleTap {
    int a = 0, b = 0;
    int weight = 0;
};
// The taps of every output pixel of an axis scaled from srcLen to dstLen pixels.
std::vector<ScaleTap> ScaleTaps(int srcLen, int dstLen, ScaleMode mode, int prescale);

// Scales a 32-bit 0RGB picture into a 32-bit 0RGB output of outW x outH (pitches
// in pixels), laid out by FitPicture, the bars black.
class PictureScaler {
public:
    void Scale(const uint32_t* src, int srcPitch, int srcW, int srcH, uint32_t* out, int outPitch, int outW,
               int outH, ScaleMode mode);
    const PictureLayout& Layout() const { return layout_; }

private:
    void HorizontalRow(const uint32_t* srcRow, uint32_t* line) const;
    PictureLayout layout_;
    int srcW_ = 0, srcH_ = 0, outW_ = 0, outH_ = 0;
    ScaleMode mode_ = ScaleMode::Sharp;
    std::vector<ScaleTap> xTaps_, yTaps_;
    bool xPlain_ = true;  // no horizontal mixing at all
    std::vector<uint32_t> lineA_, lineB_;
};

// Replaces every byte sequence that is not valid UTF-8 by U+FFFD, so that a text
// from a library (an SDL error) can be shown in a box or a title.
std::string ValidUtf8(const char* text);

}  // namespace plat
