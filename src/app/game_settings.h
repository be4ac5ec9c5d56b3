// game_settings.h - the game's own settings in korrin.conf: each player's keys,
// the ghost and its key, the music and effects volumes. They are read from the
// same file as the platform's (platform/settings.h), in the same pass: the
// platform's reader hands this one every line it does not know itself.
#pragma once
#include <string>
#include <vector>

#include "platform/settings.h"

// Keys of one player, as Windows virtual-key codes (the game's numbers for keys).
// Menus read the same keys: left and right steer, throttle confirms, brake cancels.
struct PlayerKeys {
    int left = 0, right = 0, up = 0, down = 0, throttle = 0, brake = 0;
    int view[4] = {0, 0, 0, 0};  // chase views 1 to 4
    bool operator==(const PlayerKeys&) const = default;
};

struct GameSettings {
    int musicVolume = 100;   // 0..100, over the music's own volume
    int effectsVolume = 100; // 0..100, over every sound effect's own volume
    bool ghost = true;       // the best race's ghost in one-player races
    int ghostKey = 0;        // shows and hides the ghost during a race
    PlayerKeys keys[2];      // player 1, player 2
    bool operator==(const GameSettings&) const = default;
};

// The game's own controls and choices.
GameSettings DefaultGameSettings();

// One line of the settings file, if it is one of the game's (key in lower case,
// value without its quotes): what plat::ReadSettingsText is handed for the lines
// it does not know.
plat::SettingLine ReadGameSetting(const std::string& key, const std::string& value, GameSettings& settings,
                                  std::string& expected);

// Settings text read into both: the platform's lines and the game's, one pass,
// the problems of either in the order of the lines (plat::ReadSettingsText).
void ReadSettingsText(const std::string& text, plat::Settings& platform, GameSettings& game,
                      std::vector<std::string>& problems);

// The game's settings in force: the defaults until LoadSettings has run.
const GameSettings& CurrentGameSettings();
GameSettings& MutableGameSettings();  // start-up, the command line and tests only

// Reads korrin.conf into the platform's settings (with the environment on top)
// and the game's; the file's problems as plat::LoadSettingsFile gives them.
std::vector<std::string> LoadSettings();
