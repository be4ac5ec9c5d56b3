// settings.h - the player's settings of the platform (window, video, scale, log,
// language): built-in defaults, then the settings file
// ($XDG_CONFIG_HOME/korrin/korrin.conf), then the environment, then the command
// line. Every layer may leave any setting alone. Read once at start-up, before
// any thread but the main one runs, and only read afterwards. The game's own
// settings (keys, volumes, the ghost) are read from the same file by the game's
// reader (app/game_settings.h), which the file reader hands every other line.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// classic: the 640 x 480 picture of old, scaled to the screen; modern: the 3D at
// the window's own size and shape, text drawn at that scale, motion interpolated
// between the game's 20 steps a second.
enum class VideoMode : uint8_t { Classic, Modern };

struct Settings {
    bool fullscreen = true;
    VideoMode video = VideoMode::Classic;
    int maxFps = 0;          // modern: pictures a second at most; 0: the display's refresh
    std::string scale;       // "sharp", "smooth" or "nearest"; empty: the display's default
    bool log = false;        // also write the debug output to the log file
    std::string language = "auto";  // "auto" (the locale), "ja" or a catalogue (platform/language.h)
    bool operator==(const Settings&) const = default;
};

Settings DefaultSettings();

// What a reader of the lines the platform does not know (the game's) made of one.
// key: in lower case; value: without its quotes. Refused: `expected` says what
// the value may be ("0 to 100"), for the problem's text.
enum class SettingLine { Unknown, Taken, Refused };
using OtherSettings = std::function<SettingLine(const std::string& key, const std::string& value, std::string& expected)>;

// Reads settings text (ini style: "key = value" lines, ';' comment lines, a '#'
// comment at a line's start or after a blank, a value in double quotes taken as it
// stands, "[section]" lines and a leading UTF-8 BOM ignored) on top of `settings`. A line that cannot be used
// leaves the settings as they were and adds one message to `problems`
// ("line 3: ..."); nothing is ever fatal. Past kMaxSettingsProblems such
// messages, one last one counts the rest ("N more lines ignored"). A key the
// platform does not know goes to `others`; unknown to them too, it is a problem.
constexpr size_t kMaxSettingsProblems = 50;
void ReadSettingsText(const std::string& text, Settings& settings, std::vector<std::string>& problems,
                      const OtherSettings& others = {});

// A yes/no value: true, yes, on, 1 or false, no, off, 0 (any case); false for anything else.
bool ParseSettingBool(const std::string& value, bool& out);
// A whole number of 1 to maxDigits decimal digits (no sign, no blanks); false for anything else.
bool ParseSettingDigits(const std::string& value, size_t maxDigits, int& out);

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
// ("PATH: line 3: ..."), for the caller to log once the log file is open. The
// lines the platform does not know go to `others`.
std::vector<std::string> LoadSettingsFile(const OtherSettings& others = {});

// A key by its SDL name ("Space", "Left", "B", "Keypad 5", ...), as a virtual-key
// code; 0 for a name SDL does not know or a key the game has no code for.
int VirtualKeyFromName(const std::string& name);
// The SDL name of a virtual-key code; empty when it has none.
std::string KeyNameOfVirtualKey(int virtualKey);

}  // namespace plat
