// playtest_script.cpp - key names and the parser of playtest's input scripts.
#include "playtest_script.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/vkeys.h"

namespace {

struct NamedKey {
    const char* name;
    int code;
};

// Names are in capitals because the lookup compares exactly; ParseKeyName converts its input
// first. Aliases such as ESC and ESCAPE share a code.
const NamedKey kNamedKeys[] = {
    {"BACK", 0x08},     {"BACKSPACE", 0x08}, {"TAB", 0x09},       {"RETURN", 0x0D},
    {"ENTER", 0x0D},    {"SHIFT", 0x10},     {"CONTROL", 0x11},   {"CTRL", 0x11},
    {"MENU", 0x12},     {"ALT", 0x12},       {"PAUSE", 0x13},     {"ESCAPE", 0x1B},
    {"ESC", 0x1B},      {"SPACE", 0x20},     {"PRIOR", 0x21},     {"PAGEUP", 0x21},
    {"NEXT", 0x22},     {"PAGEDOWN", 0x22},  {"END", 0x23},       {"HOME", 0x24},
    {"LEFT", 0x25},     {"UP", 0x26},        {"RIGHT", 0x27},     {"DOWN", 0x28},
    {"INSERT", 0x2D},   {"DELETE", 0x2E},    {"LWIN", 0x5B},      {"RWIN", 0x5C},
    {"MULTIPLY", 0x6A}, {"ADD", 0x6B},       {"SUBTRACT", 0x6D},  {"DECIMAL", 0x6E},
    {"DIVIDE", 0x6F},
};

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

// Tries single letters and digits, function keys, the number pad and then the table. A letter or
// digit is its own code, so "A" gives 0x41.
int VirtualKeyFromName(const std::string& name) {
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'A' && c <= 'Z') return c;
        if (c >= '0' && c <= '9') return c;
    }
    // Counts up from F1, so "F5" gives vk::F1 + 4. "F13" is out of range, falls through to the
    // table and ends as 0.
    if (name.size() >= 2 && name[0] == 'F' && AllDigits(name.substr(1))) {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12) return vk::F1 + n - 1;
    }
    // "NUMPAD7" gives 0x60 + 7 = 0x67.
    if (name.size() == 7 && name.compare(0, 6, "NUMPAD") == 0 && std::isdigit(name[6]))
        return 0x60 + (name[6] - '0');
    for (const NamedKey& k : kNamedKeys)
        if (name == k.name) return k.code;
    return 0;
}

// Accepts any letter case. It sets only the key and joystick fields, and only on success; frame
// and down stay the caller's to fill in.
bool ParseKeyName(const std::string& given, ScriptEvent& event) {
    std::string name = given;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // JOY<n>_<control>
    if (name.size() > 5 && name.compare(0, 3, "JOY") == 0 && std::isdigit(name[3]) && name[4] == '_') {
        int id = name[3] - '0';
        // A name in joystick form is settled in this branch: "JOY8_UP" fails here and is not tried
        // as a keyboard name.
        if (id > 7) return false;
        std::string control = name.substr(5);
        // 0 stands for an unknown control. "BUTTON3" becomes 0x100 + 3 = 0x103, clear of the
        // direction codes 1 to 4.
        int code = 0;
        if (control == "UP") code = 1;
        else if (control == "DOWN") code = 2;
        else if (control == "LEFT") code = 3;
        else if (control == "RIGHT") code = 4;
        else if (control.size() == 7 && control.compare(0, 6, "BUTTON") == 0 && control[6] >= '1' &&
                 control[6] <= '8')
            code = 0x100 + (control[6] - '0');
        if (code == 0) return false;
        event.virtualKey = 0;
        event.joystick = id;
        event.joyControl = code;
        return true;
    }
    int key = VirtualKeyFromName(name);
    if (key == 0) return false;
    event.virtualKey = key;
    event.joystick = -1;
    event.joyControl = 0;
    return true;
}

// Appends to events in script order without sorting by frame. On a malformed line it stops, and
// the events of earlier lines stay in the vector.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Scripts with CRLF line ends leave a '\r' that getline does not remove; it would
        // otherwise show up in the quoted error text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string frame, key, extra;
        // A blank line fails the extraction, so frame[0] is read only when there is a word.
        // Reading by words also lets a '#' line be indented.
        if (!(words >> frame) || frame[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why + ": \"" + line + "\"";
            return false;
        };
        // Twelve digits fit easily in 64 bits, so strtoull cannot overflow. Signs are refused
        // because they are not digits.
        if (!AllDigits(frame) || frame.size() > 12) return fail("the frame must be a number");
        if (!(words >> key)) return fail("expected FRAME +KEY or FRAME -KEY");
        // A trailing comment counts as extra text too, so "10 +A # jump" is an error.
        if (words >> extra) return fail("unexpected text after the key");
        if (key.size() < 2 || (key[0] != '+' && key[0] != '-'))
            return fail("the key must start with + (down) or - (up)");
        // For example, "120 +left" gives frame 120, down true and virtualKey 0x25.
        ScriptEvent e;
        e.frame = std::strtoull(frame.c_str(), nullptr, 10);
        e.down = key[0] == '+';
        if (!ParseKeyName(key.substr(1), e)) return fail("unknown key name " + key.substr(1));
        events.push_back(e);
    }
    return true;
}
