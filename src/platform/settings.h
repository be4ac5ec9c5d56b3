// settings.h - the player's settings: built-in defaults, then the settings file
// ($XDG_CONFIG_HOME/korrin/korrin.conf), then the environment, then the command
// line. Every layer may leave any setting alone. Read once at start-up, before
// any thread but the main one runs, and only read afterwards.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Keys of one player, as Windows virtual-key codes (the game's numbers for keys).
// Menus read the same keys: left and right steer, throttle confirms, brake cancels.
struct PlayerKeys {
    int left = 0, right = 0, up = 0, down = 0, throttle = 0, brake = 0;
    int view[4] = {0, 0, 0, 0};  // chase views 1 to 4
    bool operator==(const PlayerKeys&) const = default;
};

// classic: the 640 x 480 picture of old, scaled to the screen; modern: the 3D at
// the window's own size and shape, text drawn at that scale, motion interpolated
// between the game's 20 steps a second.
enum class VideoMode : uint8_t { Classic, Modern };

struct Settings {
    bool fullscreen = true;
    VideoMode video = VideoMode::Classic;
    int maxFps = 0;          // modern: pictures a second at most; 0: the display's refresh
    std::string scale;       // "sharp", "smooth" or "nearest"; empty: the display's default
    int musicVolume = 100;   // 0..100, over the music's own volume
    int effectsVolume = 100; // 0..100, over every sound effect's own volume
    bool log = false;        // also write the debug output to the log file
    bool ghost = true;       // the best race's ghost in one-player races
    int ghostKey = 0;        // shows and hides the ghost during a race
    std::string language = "auto";  // "auto" (the locale), "ja" or a catalogue (platform/language.h)
    PlayerKeys keys[2];      // player 1, player 2
    bool operator==(const Settings&) const = default;
};

// The game's own controls and choices.
Settings DefaultSettings();

// Reads settings text (ini style: "key = value" lines, ';' comment lines, a '#'
// comment at a line's start or after a blank, a value in double quotes taken as it
// stands, "[section]" lines and a leading UTF-8 BOM ignored) on top of `settings`. A line that cannot be used
// leaves the settings as they were and adds one message to `problems`
// ("line 3: ..."); nothing is ever fatal. Past kMaxSettingsProblems such
// messages, one last one counts the rest ("N more lines ignored").
constexpr size_t kMaxSettingsProblems = 50;
void ReadSettingsText(const std::string& text, Settings& settings, std::vector<std::string>& problems);

// "classic" or "modern" (any case); false for anything else.
bool ParseVideoMode(const std::string& name, VideoMode& mode);
// The picture cap of max_fps: 0 (none beyond the display's refresh) or 20 to 1000.
bool ParseMaxFps(const std::string& value, int& fps);

// Applies the environment (KORRIN_WINDOWED, KORRIN_SCALE, KORRIN_LANGUAGE,
// KORRIN_VIDEO) on top of `settings`.
void ApplySettingsEnvironment(Settings& settings);

// The settings in force: the defaults with the environment until
// LoadSettingsFile has run.
const Settings& CurrentSettings();
Settings& MutableSettings();  // start-up and tests only
// Reads the settings file, when there is one (a regular file of at most
// kMaxSettingsFileBytes; anything else is refused and logged), over the defaults, and applies the
// environment on top. Returns the file's problems as lines for the debug output
// ("PATH: line 3: ..."), for the caller to log once the log file is open.
std::vector<std::string> LoadSettingsFile();

// A key by its SDL name ("Space", "Left", "B", "Keypad 5", ...), as a virtual-key
// code; 0 for a name SDL does not know or a key the game has no code for.
int VirtualKeyFromName(const std::string& name);
// The SDL name of a virtual-key code; empty when it has none.
std::string KeyNameOfVirtualKey(int virtualKey);

}  // namespace plat
