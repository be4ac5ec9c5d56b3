// headless_choosers.cpp - the headless backend's chooser windows: when a modal
// loop waits on the list box, the next scripted choice is made in it with the
// input a player would give (keys, or a double click), and what was shown is
// logged (see child_windows.h).
#include <algorithm>
#include <cctype>
#include <deque>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/child_windows.h"
#include "platform/core/core_local.h"
#include "platform/gfx2d/text_renderer.h"
#include "platform/headless/headless_local.h"
#include "platform/messages.h"
#include "platform/vkeys.h"

namespace plat {
namespace {

// Turns a wait for input into the input itself: when WaitForChooserInput finds a list box, it logs
// the caption and entries, takes one scripted choice and posts the keys or clicks that make it.
// The selection is not set directly; it comes from the handling of the posted messages. Choices
// are used up in order, and script and log stay in one shared object until ResetChildWindows
// empties them.
constexpr int kHome = 0x24;

struct Script {
    std::deque<headless::ListChoice> choices;
    std::vector<headless::ShownList> log;
};
Script& S() {
    static Script* s = new Script;  // never destroyed: the window may outlive statics
    return *s;
}

// Packs a point as mouse messages carry it, y in the high word and x in the low; the masks keep a
// negative x from spilling into y. The point (20, 31) gives 0x1F0014.
intptr_t PointParam(int x, int y) { return (intptr_t(y & 0xFFFF) << 16) | (x & 0xFFFF); }

void DebugLine(const std::string& text) { DebugOut((text + "\n").c_str()); }

// Posts the input that makes the scripted choice in the list box.
void PlayScriptedChoice(const core::ListBoxView& c) {
    Script& s = S();
    headless::ListChoice choice;
    if (s.choices.empty()) {
        DebugLine("headless: no scripted choice left, the last entry (cancel) is chosen");
        choice.pick = headless::ListChoice::Pick::Cancel;
    } else {
        choice = s.choices.front();
        s.choices.pop_front();
    }
    const int count = static_cast<int>(c.items.size());
    int index = count - 1;
    switch (choice.pick) {
    case headless::ListChoice::Pick::Quit: PostQuitMessage(0); return;
    case headless::ListChoice::Pick::Type: {
        if (!c.hasEdit) {
            DebugLine("headless: no text field to type \"" + choice.text + "\" into, cancel is chosen");
            break;
        }
        // As a player would: the old text off, the new typed, Return.
        for (size_t i = 0; i < c.edit.size(); ++i) PostWindowMessage(msg::KeyDown, vk::Back, 0);
        for (const char* t = choice.text.c_str(); *t;) {
            uint32_t cp = 0;
            t += DecodeUtf8(t, &cp);
            PostWindowMessage(msg::KeyDown, 0x41, 0);  // some key of it; the field keeps it from the window
            PostWindowMessage(msg::Char, cp, 0);
        }
        PostWindowMessage(msg::KeyDown, vk::Return, 0);
        return;
    }
    case headless::ListChoice::Pick::Cancel: break;
    case headless::ListChoice::Pick::Index:
        if (choice.index >= 0 && choice.index < count) index = choice.index;
        else DebugLine("headless: no entry " + std::to_string(choice.index) + ", cancel is chosen");
        break;
    case headless::ListChoice::Pick::Text: {
        const auto it = std::find_if(c.items.begin(), c.items.end(), [&](const std::string& item) {
            return item.compare(0, choice.text.size(), choice.text) == 0;
        });
        if (it != c.items.end()) index = static_cast<int>(it - c.items.begin());
        else DebugLine("headless: no entry begins with \"" + choice.text + "\", cancel is chosen");
        break;
    }
    }
    if (choice.byMouse && index >= c.top && index < c.top + c.visibleRows) {
        const Rect& r = c.visible;
        const int x = r.left + 20;
        const int y = r.top + 1 + (index - c.top) * c.rowHeight + c.rowHeight / 2;
        PostWindowMessage(msg::LButtonDown, 0, PointParam(x, y));
        PostWindowMessage(msg::LButtonUp, 0, PointParam(x, y));
        PostWindowMessage(msg::LButtonDblClk, 0, PointParam(x, y));
        PostWindowMessage(msg::LButtonUp, 0, PointParam(x, y));
        return;
    }
    if (c.hasEdit) PostWindowMessage(msg::KeyDown, vk::Down, 0);  // from the text field to the list
    PostWindowMessage(msg::KeyDown, kHome, 0);
    for (int i = 0; i < index; ++i) PostWindowMessage(msg::KeyDown, vk::Down, 0);
    PostWindowMessage(msg::KeyDown, vk::Return, 0);
}

}  // namespace

namespace core {

void HeadlessBackend::WaitForChooserInput() {
    ListBoxView view;
    if (!CurrentListBox(view)) {
        WaitWindowMessage();
        return;
    }
    S().log.push_back({view.caption, view.items, view.lines, view.edit});
    PlayScriptedChoice(view);
}

}  // namespace core

namespace headless {

ListChoice ParseListChoice(const std::string& text) {
    ListChoice c;
    std::string t = text;
    if (t.rfind("m:", 0) == 0) {
        c.byMouse = true;
        t = t.substr(2);
    }
    if (t.rfind("t:", 0) == 0) {
        c.pick = ListChoice::Pick::Type;
        c.text = t.substr(2);
    } else if (t == "cancel") {
        c.pick = ListChoice::Pick::Cancel;
    } else if (t == "quit") {
        c.pick = ListChoice::Pick::Quit;
    } else if (!t.empty() && t.size() < 6 && std::all_of(t.begin(), t.end(), ::isdigit)) {
        c.pick = ListChoice::Pick::Index;
        c.index = std::stoi(t);
    } else {
        c.pick = ListChoice::Pick::Text;
        c.text = t;
    }
    return c;
}

void ScriptListChoices(const std::vector<ListChoice>& choices) {
    S().choices.insert(S().choices.end(), choices.begin(), choices.end());
}
size_t ScriptedChoicesLeft() { return S().choices.size(); }
std::vector<ShownList> ListBoxLog() { return S().log; }
void ResetChildWindows() {
    core::ResetChildWindowState();
    S().choices.clear();
    S().log.clear();
}

}  // namespace headless
}  // namespace plat
