// --lose-display: the display connection is lost at a frame pass, as when the X
// server ends under a running game; the program then ends itself (exit 1).
#include <cstdint>

#include "platform/frame_loop.h"
#include "platform/window.h"
#include "playtest_options.h"

namespace {

PlaytestOptionRegistrar loseDisplayOption({"--lose-display", true,
    "N  lose the display connection after frame pass N (the program ends itself, exit 1)",
    [](const std::string& v, std::string& error) {
        int pass = 0;
        if (!ParseOptionInt(v, pass) || pass <= 0) {
            error = "expected a positive frame pass, not \"" + v + "\"";
            return false;
        }
        plat::headless::AddFramePassHook(plat::PassPoint::AfterFrame, [pass](uint64_t p) {
            if (p == static_cast<uint64_t>(pass)) plat::headless::LoseDisplayConnection();
        });
        return true;
    }});

}  // namespace
