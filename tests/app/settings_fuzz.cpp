// settings_fuzz.cpp - libFuzzer target: arbitrary text through the settings
// reader. Any crash or sanitizer report is a fault; so is a setting left outside
// what the game accepts (a volume above 100, Escape bound to a control, an
// unknown scale), a refused line that is not reported, or a report that
// passes control characters or a whole long value to the log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/game_settings.h"
#include "platform/settings.h"
#include "platform/vkeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    plat::Settings s = plat::DefaultSettings();
    GameSettings g = DefaultGameSettings();
    std::vector<std::string> problems;
    ReadSettingsText(text, s, g, problems);
    if (g.musicVolume < 0 || g.musicVolume > 100 || g.effectsVolume < 0 || g.effectsVolume > 100) __builtin_trap();
    if (!s.scale.empty() && s.scale != "sharp" && s.scale != "smooth" && s.scale != "nearest") __builtin_trap();
    if (g.ghostKey == vk::Escape || g.ghostKey <= 0) __builtin_trap();
    for (const PlayerKeys& k : g.keys) {
        for (int key : {k.left, k.right, k.up, k.down, k.throttle, k.brake, k.view[0], k.view[1], k.view[2], k.view[3]})
            if (key == vk::Escape || key <= 0) __builtin_trap();
    }
    // At most the cap of line messages, then one that counts the rest.
    if (problems.size() > plat::kMaxSettingsProblems + 1) __builtin_trap();
    for (size_t i = 0; i < problems.size(); ++i) {
        const bool counted = i == plat::kMaxSettingsProblems;
        if (problems[i].compare(0, 5, "line ") != 0 && !counted) __builtin_trap();
        if (counted && problems[i].find(" more lines ignored") == std::string::npos) __builtin_trap();
        for (char c : problems[i])
            if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();  // nothing raw reaches the log
        if (problems[i].size() > 400) __builtin_trap();
    }
    // Reading the same text again over the result changes nothing.
    plat::Settings twice = s;
    GameSettings twiceGame = g;
    std::vector<std::string> more;
    ReadSettingsText(text, twice, twiceGame, more);
    if (!(twice == s) || !(twiceGame == g) || more != problems) __builtin_trap();
    return 0;
}
