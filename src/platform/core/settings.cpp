// settings.cpp - the settings file reader, the environment on top of it, and key
// names. The reader is a plain function over text so that every rule can be
// tried on a line of its own.
#include "platform/settings.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/backend.h"
#include "platform/core/core_local.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/presentation.h"
#include "platform/vkeys.h"

namespace plat {
namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ParseBool(const std::string& v, bool& out) {
    const std::string l = Lower(v);
    if (l == "true" || l == "yes" || l == "on" || l == "1") {
        out = true;
        return true;
    }
    if (l == "false" || l == "no" || l == "off" || l == "0") {
        out = false;
        return true;
    }
    return false;
}

bool ParseVolume(const std::string& v, int& out) {
    if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos) return false;
    const int n = std::atoi(v.c_str());
    if (n > 100) return false;
    out = n;
    return true;
}

bool ParseScale(const std::string& v, std::string& out) {
    ScaleMode mode;
    if (!ParseScaleMode(v.c_str(), mode)) return false;
    out = Lower(v);
    return true;
}

}  // namespace

bool ParseVideoMode(const std::string& name, VideoMode& mode) {
    const std::string l = Lower(Trim(name));
    if (l == "classic") mode = VideoMode::Classic;
    else if (l == "modern") mode = VideoMode::Modern;
    else return false;
    return true;
}

bool ParseMaxFps(const std::string& value, int& fps) {
    if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos) return false;
    const int n = std::atoi(value.c_str());
    // Below the game's own 20 steps a second a cap would drop steps' pictures.
    if (n != 0 && (n < 20 || n > 1000)) return false;
    fps = n;
    return true;
}

namespace {

// The key settings: "p1_" or "p2_" and one of these.
struct KeyField {
    const char* name;
    int PlayerKeys::*field;
};
const KeyField kKeyFields[] = {
    {"left", &PlayerKeys::left},         {"right", &PlayerKeys::right}, {"up", &PlayerKeys::up},
    {"down", &PlayerKeys::down},         {"throttle", &PlayerKeys::throttle},
    {"brake", &PlayerKeys::brake},
};

int* KeySlot(Settings& s, const std::string& key) {
    if (key.size() < 4 || key[0] != 'p' || (key[1] != '1' && key[1] != '2') || key[2] != '_') return nullptr;
    PlayerKeys& keys = s.keys[key[1] - '1'];
    const std::string what = key.substr(3);
    for (const KeyField& f : kKeyFields)
        if (what == f.name) return &(keys.*f.field);
    if (what.size() == 5 && what.compare(0, 4, "view") == 0 && what[4] >= '1' && what[4] <= '4')
        return &keys.view[what[4] - '1'];
    return nullptr;
}

// A value or key quoted in a problem: escaped and short, so that a file of any
// content makes a readable line of bounded length.
std::string Quoted(const std::string& s) { return "\"" + LogText(s, 64) + "\""; }

// The line without its comment: a '#' at the start or after a blank begins one,
// unless it is inside a double-quoted value.
std::string WithoutComment(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == '#' && !quoted && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

}  // namespace

Settings DefaultSettings() {
    Settings s;
    PlayerKeys& p1 = s.keys[0];
    p1.left = vk::Left;
    p1.right = vk::Right;
    p1.up = vk::Up;
    p1.down = vk::Down;
    p1.throttle = vk::Space;
    p1.brake = 'B';
    s.ghostKey = 'G';
    PlayerKeys& p2 = s.keys[1];
    p2.left = '1';
    p2.right = 'W';
    p2.up = '2';
    p2.down = 'Q';
    p2.throttle = 'Z';
    p2.brake = 'X';
    for (int v = 0; v < 4; ++v) {
        p1.view[v] = vk::F1 + v;
        p2.view[v] = vk::F1 + 4 + v;
    }
    return s;
}

void ReadSettingsText(const std::string& text, Settings& settings, std::vector<std::string>& problems) {
    // Editors on some systems begin a UTF-8 file with a byte order mark.
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::istringstream in(bom ? text.substr(3) : text);
    std::string raw;
    int number = 0;
    size_t unlisted = 0;
    while (std::getline(in, raw)) {
        ++number;
        auto problem = [&](const std::string& why) {
            if (problems.size() < kMaxSettingsProblems)
                problems.push_back("line " + std::to_string(number) + ": " + why + ", ignored");
            else
                ++unlisted;
        };
        const std::string whole = Trim(raw);
        if (!whole.empty() && whole[0] == ';') continue;
        const std::string line = Trim(WithoutComment(whole));
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') continue;  // sections carry no meaning here
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem("not a \"key = value\" line");
            continue;
        }
        const std::string key = Lower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        if (!value.empty() && value.front() == '"') {
            if (value.size() < 2 || value.back() != '"' || value.find('"', 1) != value.size() - 1) {
                problem("unclosed or stray quote in the value of " + LogText(key, 64));
                continue;
            }
            value = value.substr(1, value.size() - 2);
        }
        const std::string bad = "bad value " + Quoted(value) + " for " + LogText(key, 64);
        // The value readers look at C strings: a NUL would hide what follows it.
        if (line.find('\0') != std::string::npos) {
            problem(bad + " (a NUL byte in the line)");
            continue;
        }
        if (key == "fullscreen") {
            if (!ParseBool(value, settings.fullscreen)) problem(bad + " (true or false)");
        } else if (key == "scale") {
            if (!ParseScale(value, settings.scale)) problem(bad + " (sharp, smooth or nearest)");
        } else if (key == "video") {
            if (!ParseVideoMode(value, settings.video)) problem(bad + " (classic or modern)");
        } else if (key == "max_fps") {
            if (!ParseMaxFps(value, settings.maxFps)) problem(bad + " (0 for the display's refresh, or 20 to 1000)");
        } else if (key == "music_volume") {
            if (!ParseVolume(value, settings.musicVolume)) problem(bad + " (0 to 100)");
        } else if (key == "effects_volume") {
            if (!ParseVolume(value, settings.effectsVolume)) problem(bad + " (0 to 100)");
        } else if (key == "log") {
            if (!ParseBool(value, settings.log)) problem(bad + " (true or false)");
        } else if (key == "ghost") {
            if (!ParseBool(value, settings.ghost)) problem(bad + " (true or false)");
        } else if (key == "language") {
            if (IsLanguageSetting(Lower(value))) settings.language = Lower(value);
            else problem(bad + " (" + LanguageSettingValues() + ")");
        } else if (int* slot = key == "ghost_key" ? &settings.ghostKey : KeySlot(settings, key)) {
            const int vkey = VirtualKeyFromName(value);
            if (vkey == 0) problem(bad + " (an SDL key name such as Space, Left, B or Keypad 5)");
            else if (vkey == vk::Escape) problem(bad + " (Escape ends the game)");
            else *slot = vkey;
        } else {
            problem("unknown setting " + Quoted(key));
        }
    }
    if (unlisted > 0) problems.push_back(std::to_string(unlisted) + " more lines ignored");
}

void ApplySettingsEnvironment(Settings& settings) {
    if (const char* w = std::getenv("KORRIN_WINDOWED")) {
        if (std::strcmp(w, "1") == 0) settings.fullscreen = false;
        else if (std::strcmp(w, "0") == 0) settings.fullscreen = true;
    }
    if (const char* s = std::getenv("KORRIN_SCALE")) {
        if (!ParseScale(s, settings.scale)) DebugOut("KORRIN_SCALE: expected sharp, smooth or nearest; ignored\n");
    }
    if (const char* l = std::getenv("KORRIN_LANGUAGE")) {
        if (IsLanguageSetting(Lower(l))) settings.language = Lower(l);
        else DebugOut(("KORRIN_LANGUAGE: expected " + LanguageSettingValues() + "; ignored\n").c_str());
    }
    if (const char* v = std::getenv("KORRIN_VIDEO")) {
        if (!ParseVideoMode(v, settings.video)) DebugOut("KORRIN_VIDEO: expected classic or modern; ignored\n");
    }
}

Settings& MutableSettings() {
    static Settings current = [] {
        Settings s = DefaultSettings();
        ApplySettingsEnvironment(s);
        return s;
    }();
    return current;
}

const Settings& CurrentSettings() { return MutableSettings(); }

std::vector<std::string> LoadSettingsFile() {
    Settings s = DefaultSettings();
    std::vector<std::string> report;
    const std::string folder = UserFolderPath(UserFolder::Config);
    if (!folder.empty()) {
        const std::string path = folder + "/korrin.conf";
        std::string text, refusal;
        const SmallFile read = ReadSmallFile(path, kMaxSettingsFileBytes, text, refusal);
        if (read == SmallFile::Refused) report.push_back(refusal);
        if (read == SmallFile::Read) {
            std::vector<std::string> problems;
            ReadSettingsText(text, s, problems);
            for (const std::string& p : problems) report.push_back(LogText(path) + ": " + p + "\n");
        }
    }
    ApplySettingsEnvironment(s);
    MutableSettings() = s;
    return report;
}

int VirtualKeyFromName(const std::string& name) {
    if (name.empty()) return 0;
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN) return 0;
    return core::VirtualKeyFromSdl(key, SDL_GetScancodeFromName(name.c_str()));
}

std::string KeyNameOfVirtualKey(int virtualKey) {
    if (virtualKey <= 0) return std::string();
    // Every scan code's name, read back through the name lookup the file uses, so
    // that the name given is one the settings file accepts.
    for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
        const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
        if (name == nullptr || name[0] == '\0') continue;
        if (VirtualKeyFromName(name) == virtualKey) return name;
    }
    return std::string();
}

}  // namespace plat
