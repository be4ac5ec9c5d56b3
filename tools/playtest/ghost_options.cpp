// --ghost on|off: the ghost of the best race in one-player races, as the game's
// own --ghost. The records are those of XDG_DATA_HOME, as in the game.
#include "app/game_settings.h"
#include "playtest_options.h"

namespace {

PlaytestOptionRegistrar ghostOption({"--ghost", true,
    "on|off  race the ghost of the best record in one-player races (default on; records under XDG_DATA_HOME)",
    [](const std::string& v, std::string& error) {
        if (v != "on" && v != "off") {
            error = "expected on or off, not \"" + v + "\"";
            return false;
        }
        MutableGameSettings().ghost = v == "on";
        return true;
    }});

}  // namespace
