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

namespace plat {
namespace {

// The carriage return counts as blank because std::getline splits only at '\n', so a file with
// CRLF line ends would otherwise leave '\r' at the end of its values. Text made only of blanks
// must return early, since substr throws when it is given npos as its start.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which the bytes of UTF-8 text are wherever char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Writes out only when the word is accepted, so a caller can pass the live setting and a bad value
// leaves it as it was. Blanks are not trimmed here: " true" is refused.
bool ParseSettingBool(const std::string& v, bool& out) {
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

// Signs, blanks and points are refused along with empty text, and out stays untouched then. The
// length limit also keeps atoi within int, which holds for a maxDigits of up to 9. With a limit of
// 4, "0060" gives 60 and "00060" is refused.
bool ParseSettingDigits(const std::string& v, size_t maxDigits, int& out) {
    if (v.empty() || v.size() > maxDigits || v.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::atoi(v.c_str());
    return true;
}

namespace {

// The parsed mode serves only as a check. What is stored is the word itself in lower case.
bool ParseScale(const std::string& v, std::string& out) {
    ScaleMode mode;
    if (!ParseScaleMode(v.c_str(), mode)) return false;
    out = Lower(v);
    return true;
}

}  // namespace

// Trims for itself, unlike ParseSettingBool, so a value from the environment or from inside quotes
// may have blanks around it. An unknown name leaves mode unchanged.
bool ParseVideoMode(const std::string& name, VideoMode& mode) {
    const std::string l = Lower(Trim(name));
    if (l == "classic") mode = VideoMode::Classic;
    else if (l == "modern") mode = VideoMode::Modern;
    else return false;
    return true;
}

// Accepts 0 and 20 to 1000, so "19" and "1001" are refused and fps keeps its earlier value.
bool ParseMaxFps(const std::string& value, int& fps) {
    int n = 0;
    if (!ParseSettingDigits(value, 4, n)) return false;
    // Below the game's own 20 steps a second a cap would drop steps' pictures.
    if (n != 0 && (n < 20 || n > 1000)) return false;
    fps = n;
    return true;
}

namespace {

// A value or key quoted in a problem: escaped and short, so that a file of any
// content makes a readable line of bounded length.
std::string Quoted(const std::string& s) { return "\"" + LogText(s, 64) + "\""; }

// The line without its comment: a '#' at the start or after a blank begins one,
// unless it is inside a double-quoted value.
std::string WithoutComment(const std::string& line) {
    // Each quote flips the state, so an unclosed one keeps the rest of the line, '#' included, and
    // the quote check in ReadSettingsText then reports it. `a = "x # y" # z` is cut at the second
    // '#', while `a = x#y` is kept whole because no blank precedes the '#'.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == '#' && !quoted && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

}  // namespace

Settings DefaultSettings() { return Settings{}; }

// Changes settings line by line: a refused line leaves the value from before, and of two good
// lines with the same key the later one wins. Problems are appended, so entries already in the
// vector count towards the limit.
void ReadSettingsText(const std::string& text, Settings& settings, std::vector<std::string>& problems,
                      const OtherSettings& others) {
    // Editors on some systems begin a UTF-8 file with a byte order mark.
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::istringstream in(bom ? text.substr(3) : text);
    std::string raw;
    int number = 0;
    size_t unlisted = 0;
    while (std::getline(in, raw)) {
        ++number;
        // Once the list is full, further problems are only counted, which bounds the report for a
        // file of any content.
        auto problem = [&](const std::string& why) {
            if (problems.size() < kMaxSettingsProblems)
                problems.push_back("line " + std::to_string(number) + ": " + why + ", ignored");
            else
                ++unlisted;
        };
        const std::string whole = Trim(raw);
        // A ';' begins a comment only as the first character of a line; further on it is part of
        // the value.
        if (!whole.empty() && whole[0] == ';') continue;
        const std::string line = Trim(WithoutComment(whole));
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') continue;  // sections carry no meaning here
        // Only the first '=' separates, so a value may itself contain '='.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem("not a \"key = value\" line");
            continue;
        }
        const std::string key = Lower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        if (!value.empty() && value.front() == '"') {
            // The closing quote must be the last character and the only quote after the first. The
            // size test catches a value that is a single '"', where front and back are the same
            // character. Blanks inside the quotes survive, since the value is not trimmed again.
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
            if (!ParseSettingBool(value, settings.fullscreen)) problem(bad + " (true or false)");
        } else if (key == "scale") {
            if (!ParseScale(value, settings.scale)) problem(bad + " (sharp, smooth or nearest)");
        } else if (key == "video") {
            if (!ParseVideoMode(value, settings.video)) problem(bad + " (classic or modern)");
        } else if (key == "max_fps") {
            if (!ParseMaxFps(value, settings.maxFps)) problem(bad + " (0 for the display's refresh, or 20 to 1000)");
        } else if (key == "log") {
            if (!ParseSettingBool(value, settings.log)) problem(bad + " (true or false)");
        } else if (key == "language") {
            if (IsLanguageSetting(Lower(value))) settings.language = Lower(value);
            else problem(bad + " (" + LanguageSettingValues() + ")");
        } else {
            std::string expected;
            // A key not known here goes to the callback in lower case, with the quotes already
            // taken off the value. The callback fills expected for the message of a refused value;
            // without a callback the key is unknown.
            const SettingLine read = others ? others(key, value, expected) : SettingLine::Unknown;
            if (read == SettingLine::Unknown) problem("unknown setting " + Quoted(key));
            else if (read == SettingLine::Refused) problem(bad + " (" + expected + ")");
        }
    }
    // Added past the limit on purpose of the count, so the list can end up one entry longer than
    // kMaxSettingsProblems.
    if (unlisted > 0) problems.push_back(std::to_string(unlisted) + " more lines ignored");
}

// A variable that is unset or holds an unaccepted value leaves its setting alone. KORRIN_WINDOWED
// has the opposite sense of fullscreen, so "1" turns fullscreen off; anything but exactly "1" or
// "0" is passed over without a log line.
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
    // Built on first use from the defaults and the environment, so code that asks before
    // LoadSettingsFile has run already sees the environment's choices.
    static Settings current = [] {
        Settings s = DefaultSettings();
        ApplySettingsEnvironment(s);
        return s;
    }();
    return current;
}

const Settings& CurrentSettings() { return MutableSettings(); }

// Starts from the defaults rather than the current settings, so a key taken out of the file falls
// back to its default on the next load. A missing file or an unknown home folder adds nothing to
// the report.
std::vector<std::string> LoadSettingsFile(const OtherSettings& others) {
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
            ReadSettingsText(text, s, problems, others);
            for (const std::string& p : problems) report.push_back(LogText(path) + ": " + p + "\n");
        }
    }
    // Must come after the file is read, so that the environment wins over it.
    ApplySettingsEnvironment(s);
    // Assigns into the one static object, so references handed out by CurrentSettings stay valid
    // and show the new values.
    MutableSettings() = s;
    return report;
}

// Answers 0 for an empty or unknown name, which KeyNameOfVirtualKey in turn treats as no key.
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
        // When several keys share a virtual key, the name of the lowest scan code is given.
        if (VirtualKeyFromName(name) == virtualKey) return name;
    }
    return std::string();
}

}  // namespace plat
