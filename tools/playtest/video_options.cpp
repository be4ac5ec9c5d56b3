// video_options.cpp - playtest's display options: the display mode and the size
// of the (headless) window's drawable, for pictures as a modern screen shows them.
#include <string>

#include "platform/settings.h"
#include "platform/window.h"
#include "playtest_options.h"

namespace {

// Applies the display options at once, while each is parsed, with no start hook: one writes the
// mode into the platform settings, the other sets the headless output size. A bad value makes the
// handler return false with an error text that quotes it.
PlaytestOptionRegistrar videoOption({"--video", true,
    "classic|modern  the display mode (classic: 640 x 480 pictures; modern: at the --window size)",
    [](const std::string& v, std::string& error) {
        if (!plat::ParseVideoMode(v, plat::MutableSettings().video)) {
            error = "expected classic or modern, not \"" + v + "\"";
            return false;
        }
        return true;
    }});

PlaytestOptionRegistrar windowOption({"--window", true,
    "WxH  the window's pixel size (e.g. 1920x1080); the modern display draws at it",
    [](const std::string& v, std::string& error) {
        const size_t x = v.find('x');
        int w = 0, h = 0;
        // "1920x1080" splits at index 4 into 1920 and 1080. Both limits are inclusive, and a
        // leading sign is refused even where the number would fit.
        if (x == std::string::npos || !ParseOptionInt(v.substr(0, x), w) || !ParseOptionInt(v.substr(x + 1), h) ||
            v[0] == '-' || v[0] == '+' || w < 64 || h < 48 || w > 8192 || h > 8192) {
            error = "expected WIDTHxHEIGHT from 64x48 to 8192x8192, not \"" + v + "\"";
            return false;
        }
        plat::headless::SetOutputSize(w, h);
        return true;
    }});

}  // namespace
