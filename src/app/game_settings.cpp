// game_settings.cpp - the game's lines of the settings file: keys by their SDL
// names (the platform's key-name table), volumes, the ghost.
#include "app/game_settings.h"


#include "platform/vkeys.h"

namespace {

// Writes out only on success, so a refused volume leaves the setting as it was; 100 is taken, 101
// is refused.
bool ParseVolume(const std::string& v, int& out) {
    int n = 0;
    if (!plat::ParseSettingDigits(v, 3, n) || n > 100) return false;
    out = n;
    return true;
}

// The key settings: "p1_" or "p2_" and one of these.
struct KeyField {
    const char* name;
    // A pointer to member, so one table serves both players: KeySlot applies it to whichever
    // PlayerKeys the prefix selected.
    int PlayerKeys::*field;
};
const KeyField kKeyFields[] = {
    {"left", &PlayerKeys::left},         {"right", &PlayerKeys::right}, {"up", &PlayerKeys::up},
    {"down", &PlayerKeys::down},         {"throttle", &PlayerKeys::throttle},
    {"brake", &PlayerKeys::brake},
};

// Finds the field a key name stands for and returns a pointer into s, or null when the name is not
// a key setting. For example "p2_view3" gives keys[1].view[2].
int* KeySlot(GameSettings& s, const std::string& key) {
    if (key == "ghost_key") return &s.ghostKey;
    // The length test comes first: it makes the three prefix characters safe to index and
    // guarantees a non-empty name after them.
    if (key.size() < 4 || key[0] != 'p' || (key[1] != '1' && key[1] != '2') || key[2] != '_') return nullptr;
    PlayerKeys& keys = s.keys[key[1] - '1'];
    const std::string what = key.substr(3);
    for (const KeyField& f : kKeyFields)
        if (what == f.name) return &(keys.*f.field);
    // The exact length keeps out names such as "view12"; the digit range keeps the index within
    // view[0..3].
    if (what.size() == 5 && what.compare(0, 4, "view") == 0 && what[4] >= '1' && what[4] <= '4')
        return &keys.view[what[4] - '1'];
    return nullptr;
}

}  // namespace

GameSettings DefaultGameSettings() {
    GameSettings s;
    PlayerKeys& p1 = s.keys[0];
    p1.left = vk::Left;
    p1.right = vk::Right;
    p1.up = vk::Up;
    p1.down = vk::Down;
    p1.throttle = vk::Space;
    p1.brake = 'B';
    s.ghostKey = 'G';
    PlayerKeys& p2 = s.keys[1];
    // Virtual-key codes of digits and capital letters equal their ASCII characters, so literals
    // serve here; a lower-case letter would mean another key.
    p2.left = '1';
    p2.right = 'W';
    p2.up = '2';
    p2.down = 'Q';
    p2.throttle = 'Z';
    p2.brake = 'X';
    for (int v = 0; v < 4; ++v) {
        // Function-key codes are consecutive: player 1 gets F1 to F4, player 2 F5 to F8.
        p1.view[v] = vk::F1 + v;
        p2.view[v] = vk::F1 + 4 + v;
    }
    return s;
}

plat::SettingLine ReadGameSetting(const std::string& key, const std::string& value, GameSettings& settings,
                                  std::string& expected) {
    using plat::SettingLine;
    auto refused = [&](const char* what) {
        expected = what;
        return SettingLine::Refused;
    };
    if (key == "music_volume")
        return ParseVolume(value, settings.musicVolume) ? SettingLine::Taken : refused("0 to 100");
    if (key == "effects_volume")
        return ParseVolume(value, settings.effectsVolume) ? SettingLine::Taken : refused("0 to 100");
    if (key == "ghost")
        return plat::ParseSettingBool(value, settings.ghost) ? SettingLine::Taken : refused("true or false");
    int* slot = KeySlot(settings, key);
    // Decided before the value is looked at, so an unrecognised name is Unknown even if its value
    // is bad too.
    if (slot == nullptr) return SettingLine::Unknown;
    const int vkey = plat::VirtualKeyFromName(value);
    if (vkey == 0) return refused("an SDL key name such as Space, Left, B or Keypad 5");
    // Both refusals return before the slot is written, so the control keeps its earlier key.
    // Nothing here stops two controls sharing one key.
    if (vkey == vk::Escape) return refused("Escape ends the game");
    *slot = vkey;
    return SettingLine::Taken;
}

void ReadSettingsText(const std::string& text, plat::Settings& platform, GameSettings& game,
                      std::vector<std::string>& problems) {
    plat::ReadSettingsText(text, platform, problems,
                           [&game](const std::string& key, const std::string& value, std::string& expected) {
                               return ReadGameSetting(key, value, game, expected);
                           });
}

GameSettings& MutableGameSettings() {
    static GameSettings current = DefaultGameSettings();
    return current;
}

const GameSettings& CurrentGameSettings() { return MutableGameSettings(); }

std::vector<std::string> LoadSettings() {
    // Starts from the defaults, not the settings in force, so a repeated load discards changes
    // made through MutableGameSettings; overrides must come after this call.
    GameSettings game = DefaultGameSettings();
    std::vector<std::string> report =
        plat::LoadSettingsFile([&game](const std::string& key, const std::string& value, std::string& expected) {
            return ReadGameSetting(key, value, game, expected);
        });
    // Assigned in place, so references from CurrentGameSettings stay valid and show the new
    // values.
    MutableGameSettings() = game;
    return report;
}
