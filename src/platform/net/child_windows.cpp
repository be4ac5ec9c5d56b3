// child_windows.cpp - the caption line and the list box over the main window:
// their drawing over the shown picture, the list box's mouse and keys, and the
// headless script that makes choices in it (see child_windows.h).
#include "platform/net/child_windows.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "platform/backend.h"
#include "platform/gfx2d/text_renderer.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "platform/vkeys.h"

namespace plat {
namespace {

// Keeps simple child windows as plain records in one shared state and draws them into a single
// picture the size of the client area. Input comes in through ChildWindowsHandleMessage, which
// changes the selection or the scroll position of the newest list box and marks the state dirty;
// the next ShowChildWindows then draws everything anew. A final choice leaves as a Command message
// to the main window. In a headless run WaitForChildWindowInput posts scripted input instead of
// waiting, and that input takes the same way through the message handler.
constexpr int kRowHeight = 20;
constexpr int kScrollBarWidth = 16;
constexpr int kWheelRows = 3;
constexpr int kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24;

constexpr COLORREF kFace = RGBColour(240, 240, 240);
constexpr COLORREF kText = RGBColour(0, 0, 0);
constexpr COLORREF kBorder = RGBColour(130, 135, 144);
constexpr COLORREF kWindow = RGBColour(255, 255, 255);
constexpr COLORREF kHighlight = RGBColour(0, 120, 215);
constexpr COLORREF kHighlightText = RGBColour(255, 255, 255);
constexpr COLORREF kTrack = RGBColour(225, 225, 225);
constexpr COLORREF kThumb = RGBColour(170, 170, 170);

// One caption line or list box. The right and bottom edges of rect are exclusive, and a selection
// of -1 means that no entry is chosen yet.
struct Child {
    ChildWindow handle = 0;
    bool listBox = false;
    int controlId = 0;
    Rect rect;
    std::string text;
    std::vector<std::string> items;
    int selection = -1;
    int top = 0;  // first entry shown
};

// Whatever changes what is seen must set dirty, or ShowChildWindows skips the drawing. The
// children stay in the order of their creation, which decides both who is drawn on top and who
// gets the input.
struct State {
    std::vector<Child> children;
    ChildWindow nextHandle = 1;
    bool dirty = true;
    std::deque<headless::ListChoice> script;
    std::vector<headless::ShownList> log;
    std::unique_ptr<Surface> picture;
};

State& S() {
    static State* s = new State;  // never destroyed: the window may outlive statics
    return *s;
}

int ClientWidth() {
    int l, t, r, b;
    GetClientRectOnScreen(l, t, r, b);
    return r - l;
}
int ClientHeight() {
    int l, t, r, b;
    GetClientRectOnScreen(l, t, r, b);
    return b - t;
}

// The part of the list box inside the client area, where its entries show.
Rect VisibleRect(const Child& c) {
    // Worked out from the client size at each call, so a resized window changes the visible rows
    // without any update of the child.
    Rect r = c.rect;
    r.right = std::min(r.right, ClientWidth());
    r.bottom = std::min(r.bottom, ClientHeight());
    return r;
}
// Counts whole rows between the one pixel borders: a height of 100 gives 98 / 20 = 4, and the 18
// pixels left show a cut fifth row. At least 1, so that paging still moves in a very low box.
int VisibleRows(const Child& c) {
    const Rect r = VisibleRect(c);
    return std::max(1, (r.bottom - r.top - 2) / kRowHeight);
}
int Count(const Child& c) { return static_cast<int>(c.items.size()); }
bool HasScrollBar(const Child& c) { return Count(c) > VisibleRows(c); }
int MaxTop(const Child& c) { return std::max(0, Count(c) - VisibleRows(c)); }

// Scrolls no further than needed: with 4 rows, top 2 and selection 7, top becomes 7 - 4 + 1 = 4
// and the selection is the lowest row. Without a selection the position stays.
void ScrollIntoView(Child& c) {
    if (c.selection < 0) return;
    if (c.selection < c.top) c.top = c.selection;
    if (c.selection >= c.top + VisibleRows(c)) c.top = c.selection - VisibleRows(c) + 1;
    c.top = std::clamp(c.top, 0, MaxTop(c));
}

// The entry under a point of the client area, -1 for none (or the scroll bar).
int EntryAt(const Child& c, int x, int y) {
    const Rect r = VisibleRect(c);
    if (x < r.left || x >= r.right || y < r.top + 1 || y >= r.bottom - 1) return -1;
    if (HasScrollBar(c) && x >= r.right - 1 - kScrollBarWidth) return -1;
    // The division undoes the row layout of DrawListBox: with top 2, a point 71 below the upper
    // edge gives 2 + 70 / 20 = 5. A row cut off at the bottom can be hit too.
    const int row = c.top + (y - r.top - 1) / kRowHeight;
    return row < Count(c) ? row : -1;
}
bool Inside(const Child& c, int x, int y) {
    const Rect r = VisibleRect(c);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Searches from the newest child back, so a list box opened over another takes the input. The
// pointer is good only until a child is created or destroyed, as both can move the vector's
// elements.
Child* ListBox() {
    for (auto it = S().children.rbegin(); it != S().children.rend(); ++it)
        if (it->listBox) return &*it;
    return nullptr;
}

// Return, Escape and a double click all report through here, with the notification code in the
// high word and the control id in the low. Callers must not touch c afterwards: a handler that
// destroys the list box removes the element c refers to.
void NotifyChosen(const Child& c) {
    const uintptr_t wParam = (kListBoxDoubleClick << 16) | (static_cast<uintptr_t>(c.controlId) & 0xFFFF);
    SendWindowMessage(msg::Command, wParam, 0);
}

bool HandleKey(Child& c, int key) {
    const int last = Count(c) - 1;
    int sel = c.selection;
    switch (key) {
    // With no selection yet, an arrow or page key goes to the first entry instead of moving from
    // -1.
    case vk::Up: sel = sel < 0 ? 0 : sel - 1; break;
    case vk::Down: sel = sel < 0 ? 0 : sel + 1; break;
    case kPrior: sel = sel < 0 ? 0 : sel - VisibleRows(c); break;
    case kNext: sel = sel < 0 ? 0 : sel + VisibleRows(c); break;
    case kHome: sel = 0; break;
    case kEnd: sel = last; break;
    case vk::Return:
        if (c.selection >= 0) NotifyChosen(c);
        return true;
    case vk::Escape:
        // The last entry cancels, so Escape chooses it, as a player expects.
        c.selection = last;
        ScrollIntoView(c);
        S().dirty = true;
        NotifyChosen(c);
        return true;
    default: return false;
    }
    // Moves past either end stop there: Page Down from entry 1 of 5 with 4 rows gives 5, cut to 4.
    // The upper limit is held at 0 because clamp needs ordered bounds; the next line puts an empty
    // list back to -1.
    c.selection = std::clamp(sel, 0, std::max(0, last));
    if (last < 0) c.selection = -1;
    ScrollIntoView(c);
    S().dirty = true;
    return true;
}

void DrawStatic(Surface& target, const Child& c) {
    target.FillRect(c.rect, target.ColourToPixel(kFace));
    TextStyle style;
    style.colour = kText;
    style.faceName = "標準ゴシック";
    DrawText(target, c.rect.left + 8, c.rect.top + (c.rect.bottom - c.rect.top - 16) / 2,
             c.text.c_str(), style, c.rect);
}

void DrawListBox(Surface& target, const Child& c) {
    const Rect r = VisibleRect(c);
    target.FillRect(r, target.ColourToPixel(kBorder));
    Rect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    target.FillRect(inner, target.ColourToPixel(kWindow));
    const bool bar = HasScrollBar(c);
    Rect rows = inner;
    if (bar) rows.right -= kScrollBarWidth;
    TextStyle style;
    style.faceName = "標準ゴシック";
    for (int i = c.top; i < Count(c); ++i) {
        const int y = rows.top + (i - c.top) * kRowHeight;
        // Stops at the first row wholly below the box; one that is only partly inside is still
        // drawn, cut to the space left.
        if (y >= rows.bottom) break;
        Rect row{rows.left, y, rows.right, std::min(y + kRowHeight, rows.bottom)};
        const bool selected = i == c.selection;
        if (selected) target.FillRect(row, target.ColourToPixel(kHighlight));
        style.colour = selected ? kHighlightText : kText;
        DrawText(target, row.left + 6, y + (kRowHeight - 16) / 2, c.items[size_t(i)].c_str(), style, row);
    }
    if (bar) {
        Rect track{inner.right - kScrollBarWidth, inner.top, inner.right, inner.bottom};
        target.FillRect(track, target.ColourToPixel(kTrack));
        const int h = track.bottom - track.top;
        // The thumb's share of the track is the share of entries in view: 98 pixels, 4 rows and 16
        // entries give 24. The minimum of 12 keeps it visible in long lists.
        const int thumbH = std::max(12, h * VisibleRows(c) / Count(c));
        // Spreads the scroll range over the free track: with 98 - 24 = 74 pixels free and a
        // highest top of 12, top 6 puts the thumb 37 down, and top 12 puts it flush with the end.
        const int thumbY = track.top + (h - thumbH) * c.top / std::max(1, MaxTop(c));
        target.FillRect({track.left + 2, thumbY, track.right - 2, thumbY + thumbH},
                        target.ColourToPixel(kThumb));
    }
}

void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    PostWindowMessage(message, wParam, lParam);
}
intptr_t PointParam(int x, int y) { return (intptr_t(y & 0xFFFF) << 16) | (x & 0xFFFF); }

void DebugLine(const std::string& text) { DebugOut((text + "\n").c_str()); }

// Posts the input that makes the scripted choice in the list box.
void PlayScriptedChoice(Child& c) {
    State& s = S();
    headless::ListChoice choice;
    if (s.script.empty()) {
        DebugLine("headless: no scripted choice left, the last entry (cancel) is chosen");
        choice.pick = headless::ListChoice::Pick::Cancel;
    } else {
        choice = s.script.front();
        s.script.pop_front();
    }
    // The last entry stands for cancel, and remains the choice when an index or a text finds
    // nothing.
    int index = Count(c) - 1;
    switch (choice.pick) {
    case headless::ListChoice::Pick::Quit: PostQuitMessage(0); return;
    case headless::ListChoice::Pick::Cancel: break;
    case headless::ListChoice::Pick::Index:
        if (choice.index >= 0 && choice.index < Count(c)) index = choice.index;
        else DebugLine("headless: no entry " + std::to_string(choice.index) + ", cancel is chosen");
        break;
    case headless::ListChoice::Pick::Text: {
        const auto it = std::find_if(c.items.begin(), c.items.end(), [&](const std::string& item) {
            // An entry matches when it begins with the text, byte for byte; of several the first
            // is taken.
            return item.compare(0, choice.text.size(), choice.text) == 0;
        });
        if (it != c.items.end()) index = static_cast<int>(it - c.items.begin());
        else DebugLine("headless: no entry begins with \"" + choice.text + "\", cancel is chosen");
        break;
    }
    }
    // A row out of view cannot be clicked, so the keys below make that choice, scrolling as they
    // go.
    if (choice.byMouse && index >= c.top && index < c.top + VisibleRows(c)) {
        const Rect r = VisibleRect(c);
        const int x = r.left + 20;
        const int y = r.top + 1 + (index - c.top) * kRowHeight + kRowHeight / 2;
        Post(msg::LButtonDown, 0, PointParam(x, y));
        Post(msg::LButtonUp, 0, PointParam(x, y));
        // The first click only selects the entry; this message is what makes
        // ChildWindowsHandleMessage report the choice.
        Post(msg::LButtonDblClk, 0, PointParam(x, y));
        Post(msg::LButtonUp, 0, PointParam(x, y));
        return;
    }
    // Home sets the selection to 0 whatever it was, so exactly index Down keys reach the entry
    // before Return reports it.
    Post(msg::KeyDown, kHome, 0);
    for (int i = 0; i < index; ++i) Post(msg::KeyDown, vk::Down, 0);
    Post(msg::KeyDown, vk::Return, 0);
}

}  // namespace

ChildWindow CreateStaticWindow(const char* text, int x, int y, int width, int height) {
    Child c;
    // Handles count up from 1 and are not started over by ResetChildWindows, so an old handle
    // cannot name a newer window.
    c.handle = S().nextHandle++;
    c.rect = {x, y, x + width, y + height};
    c.text = text ? text : "";
    S().children.push_back(std::move(c));
    S().dirty = true;
    return S().children.back().handle;
}

ChildWindow CreateListBoxWindow(int controlId, int x, int y, int width, int height,
                                const std::vector<std::string>& items) {
    Child c;
    c.handle = S().nextHandle++;
    c.listBox = true;
    c.controlId = controlId;
    c.rect = {x, y, x + width, y + height};
    c.items = items;
    S().children.push_back(std::move(c));
    S().dirty = true;
    return S().children.back().handle;
}

void DestroyChildWindow(ChildWindow window) {
    auto& v = S().children;
    // A handle that matches no child removes nothing.
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Child& c) { return c.handle == window; }),
            v.end());
    S().dirty = true;
}

int ListBoxCurrentSelection(int controlId) {
    // Searches from the oldest child, unlike ListBox; with two list boxes of the same id the first
    // one created answers.
    for (const Child& c : S().children)
        if (c.listBox && c.controlId == controlId) return c.selection;
    return -1;
}

bool ChildWindowsHandleMessage(const WindowMessage& m) {
    Child* c = ListBox();
    if (!c) return false;
    // The cast to 16 bits brings back the sign: 0xFFFF reads as -1, a point left of the client
    // area, and not as 65535.
    const int x = static_cast<int>(static_cast<int16_t>(m.lParam & 0xFFFF));
    const int y = static_cast<int>(static_cast<int16_t>((m.lParam >> 16) & 0xFFFF));
    switch (m.message) {
    case msg::KeyDown: return HandleKey(*c, static_cast<int>(m.wParam & 0xFFFF));
    case msg::LButtonDown: {
        if (!Inside(*c, x, y)) return false;
        const int entry = EntryAt(*c, x, y);
        if (entry >= 0) {
            c->selection = entry;
        } else if (HasScrollBar(*c) && x >= VisibleRect(*c).right - 1 - kScrollBarWidth) {
            // A click on the track pages toward it.
            const Rect r = VisibleRect(*c);
            // The middle of the box decides the direction, not the place of the thumb: in a box
            // from 100 to 300 a click at 250 pages down. The selection stays as it is and may go
            // out of view.
            const int half = (r.top + r.bottom) / 2;
            c->top = std::clamp(c->top + (y < half ? -VisibleRows(*c) : VisibleRows(*c)), 0, MaxTop(*c));
        }
        S().dirty = true;
        return true;
    }
    case msg::LButtonDblClk: {
        if (!Inside(*c, x, y)) return false;
        const int entry = EntryAt(*c, x, y);
        // Only a double click on an entry chooses; empty space below them does nothing.
        if (entry >= 0) {
            c->selection = entry;
            S().dirty = true;
            NotifyChosen(*c);
        }
        return true;
    }
    case msg::LButtonUp: return Inside(*c, x, y);
    case msg::MouseWheel: {
        const int delta = static_cast<int16_t>((m.wParam >> 16) & 0xFFFF);
        // One notch scrolls three rows, and a positive delta goes toward the start: -240 is -2
        // notches and adds 6 to top. The division drops any part of a notch.
        const int notches = delta / 120;
        c->top = std::clamp(c->top - notches * kWheelRows, 0, MaxTop(*c));
        S().dirty = true;
        return true;
    }
    default: return false;
    }
}

void ShowChildWindows(const Surface* backdrop, bool force) {
    State& s = S();
    // A caller with a new backdrop needs force, since a change of the backdrop does not set dirty.
    if (!s.dirty && !force) return;
    s.dirty = false;
    const int w = ClientWidth(), h = ClientHeight();
    // The picture is kept from one drawing to the next and made anew only when the client size has
    // changed.
    if (!s.picture || s.picture->Width() != w || s.picture->Height() != h)
        s.picture = std::make_unique<Surface>(w, h, PixelFormat::Xrgb8888);
    Surface& p = *s.picture;
    // Clears what the last drawing left, so that areas without backdrop or child are black.
    p.Fill(0);
    if (backdrop) p.Blit(0, 0, *backdrop);
    for (const Child& c : s.children) {
        if (c.listBox) DrawListBox(p, c);
        else DrawStatic(p, c);
    }
    ShowPicture(p);
}

void WaitForChildWindowInput() {
    Child* c = ListBox();
    if (!IsHeadless() || !c) {
        WaitWindowMessage();
        return;
    }
    headless::ShownList shown;
    // With several caption lines the newest one is logged; with none the caption stays empty.
    for (const Child& k : S().children)
        if (!k.listBox) shown.caption = k.text;
    shown.items = c->items;
    S().log.push_back(std::move(shown));
    PlayScriptedChoice(*c);
}

namespace headless {

ListChoice ParseListChoice(const std::string& text) {
    ListChoice c;
    std::string t = text;
    if (t.rfind("m:", 0) == 0) {
        c.byMouse = true;
        t = t.substr(2);
    }
    if (t == "cancel") {
        c.pick = ListChoice::Pick::Cancel;
    } else if (t == "quit") {
        c.pick = ListChoice::Pick::Quit;
    } else if (!t.empty() && t.size() < 6 && std::all_of(t.begin(), t.end(), ::isdigit)) {
        // The limit of five digits keeps stoi within an int, so a longer number is looked for as
        // text.
        c.pick = ListChoice::Pick::Index;
        c.index = std::stoi(t);
    } else {
        c.pick = ListChoice::Pick::Text;
        c.text = t;
    }
    return c;
}

void ScriptListChoices(const std::vector<ListChoice>& choices) {
    S().script.insert(S().script.end(), choices.begin(), choices.end());
}
size_t ScriptedChoicesLeft() { return S().script.size(); }
std::vector<ShownList> ListBoxLog() { return S().log; }
void ResetChildWindows() {
    State& s = S();
    s.children.clear();
    s.script.clear();
    s.log.clear();
    s.dirty = true;
    s.picture.reset();
}
const Surface* ChildWindowPicture() { return S().picture.get(); }

}  // namespace headless
}  // namespace plat
