// child_windows.cpp - the caption line and the list box over the main window:
// their drawing over the shown picture and the list box's mouse and keys, shared
// by both backends (see child_windows.h). The wait for a choice is the backend's:
// the player's, or the headless script's (headless/headless_choosers.cpp).
#include "platform/child_windows.h"

#include <algorithm>
#include <memory>

#include "platform/core/core_local.h"
#include "platform/core/seam.h"
#include "platform/gfx2d/text_renderer.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "platform/vkeys.h"

namespace plat {
namespace {

// Pixels per entry. Drawing, hit testing and paging all work from this one value, and
// CurrentListBox passes it on, so a row is found where it was drawn.
constexpr int kRowHeight = 20;
constexpr int kScrollBarWidth = 16;
constexpr int kWheelRows = 3;
// Virtual-key codes of Page Up, Page Down, End and Home.
constexpr int kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24;

constexpr COLORREF kFace = RGBColour(240, 240, 240);
constexpr COLORREF kText = RGBColour(0, 0, 0);
constexpr COLORREF kBorder = RGBColour(130, 135, 144);
constexpr COLORREF kWindow = RGBColour(255, 255, 255);
constexpr COLORREF kHighlight = RGBColour(0, 120, 215);
constexpr COLORREF kHighlightText = RGBColour(255, 255, 255);
constexpr COLORREF kTrack = RGBColour(225, 225, 225);
constexpr COLORREF kThumb = RGBColour(170, 170, 170);

// One record serves all three kinds of window. The listBox and edit flags decide how it is drawn
// and which messages it takes; fields of the other kinds keep their defaults.
struct Child {
    ChildWindow handle = 0;
    bool listBox = false;
    bool edit = false;  // the text field (neither: a static line)
    int controlId = 0;
    Rect rect;
    std::string text;
    std::vector<std::string> items;
    int selection = -1;
    // Kept between 0 and MaxTop by the code that scrolls.
    int top = 0;  // first entry shown
    size_t maxBytes = 0;   // the text field's room
    bool focused = false;  // the text field has the keys
    bool entered = false;  // Return was pressed in it, not yet taken
};

// Children stay in order of creation, which is also the order of drawing: a later one covers an
// earlier one where they overlap.
struct State {
    std::vector<Child> children;
    // Starts at 1 because 0 means no window. It only counts up, even across a reset, so a stale
    // handle does not come to name a newer window.
    ChildWindow nextHandle = 1;
    // Set by whatever changes the look of a child, cleared by ShowChildWindows. It starts true so
    // that the first show draws.
    bool dirty = true;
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
    Rect r = c.rect;
    r.right = std::min(r.right, ClientWidth());
    r.bottom = std::min(r.bottom, ClientHeight());
    return r;
}
// Whole rows only, after taking off the one-pixel border above and below: a box 200 high has (200
// - 2) / 20 = 9. At least 1, so that paging still moves and a scroll bar implies a list that is
// not empty.
int VisibleRows(const Child& c) {
    const Rect r = VisibleRect(c);
    return std::max(1, (r.bottom - r.top - 2) / kRowHeight);
}
int Count(const Child& c) { return static_cast<int>(c.items.size()); }
bool HasScrollBar(const Child& c) { return Count(c) > VisibleRows(c); }
// The largest top that still fills the box: 30 entries with 9 visible rows give 21, and a list
// that fits gives 0.
int MaxTop(const Child& c) { return std::max(0, Count(c) - VisibleRows(c)); }

// Moves the list no further than needed. With 9 rows and top 0, selecting entry 12 sets top to 4,
// so that entry becomes the last whole row. Without a selection the position stays.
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
    // The 1 skips the border. With the box at 100 and top 4, a click at y 145 gives 4 + 44 / 20 =
    // entry 6. A row cut off by the bottom edge can be hit too, as it is also drawn.
    const int row = c.top + (y - r.top - 1) / kRowHeight;
    return row < Count(c) ? row : -1;
}
bool Inside(const Child& c, int x, int y) {
    const Rect r = VisibleRect(c);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Searches from the newest, so when several list boxes exist the last one made takes the input.
Child* ListBox() {
    for (auto it = S().children.rbegin(); it != S().children.rend(); ++it)
        if (it->listBox) return &*it;
    return nullptr;
}

Child* Edit() {
    for (Child& c : S().children)
        if (c.edit) return &c;
    return nullptr;
}
Child* EditById(int controlId) {
    for (Child& c : S().children)
        if (c.edit && c.controlId == controlId) return &c;
    return nullptr;
}

// Does not check the code point; TypeInto turns away surrogates and values beyond Unicode first.
// U+3042, for example, becomes E3 81 82.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A typed character into the field: control characters and what would not fit
// are left out; a surrogate or a code point beyond Unicode is no character.
void TypeInto(Child& e, uint32_t cp) {
    e.focused = true;
    S().dirty = true;
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF)
        return;
    std::string bytes;
    AppendUtf8(bytes, cp);
    // A character goes in whole or not at all: with two bytes of room left, a three-byte character
    // is dropped and the text stays valid UTF-8.
    if (e.text.size() + bytes.size() <= e.maxBytes) e.text += bytes;
}

void BackspaceIn(Child& e) {
    e.focused = true;
    S().dirty = true;
    // Steps back over continuation bytes to the lead byte, then cuts there. For 61 E3 81 82, n
    // goes from 4 to 2 and resize(1) leaves the 61. An empty text stays empty.
    size_t n = e.text.size();
    while (n > 0 && (static_cast<unsigned char>(e.text[n - 1]) & 0xC0) == 0x80) --n;  // continuation bytes
    e.text.resize(n > 0 ? n - 1 : 0);
}

// Callers set the selection and the dirty flag before this call, since the receiver reads the
// selection, and do not touch the Child after it: a receiver that creates or destroys child
// windows would move or erase the elements of the vector.
void NotifyChosen(const Child& c) {
    // Notification in the high word, control id in the low one: id 5 gives 0x20005.
    const uintptr_t wParam = (kListBoxDoubleClick << 16) | (static_cast<uintptr_t>(c.controlId) & 0xFFFF);
    SendWindowMessage(msg::Command, wParam, 0);
}

// The keys only work out a wished-for index, which may lie outside the list; the clamp below
// brings it back. With nothing selected, the arrows and page keys start at the first entry.
bool HandleKey(Child& c, int key) {
    const int last = Count(c) - 1;
    int sel = c.selection;
    switch (key) {
    case vk::Up: sel = sel < 0 ? 0 : sel - 1; break;
    case vk::Down: sel = sel < 0 ? 0 : sel + 1; break;
    case kPrior: sel = sel < 0 ? 0 : sel - VisibleRows(c); break;
    case kNext: sel = sel < 0 ? 0 : sel + VisibleRows(c); break;
    case kHome: sel = 0; break;
    case kEnd: sel = last; break;
    case vk::Return:
        // Return with no selection is still taken, but sends nothing.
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
    // The upper bound is held at 0 or more because std::clamp needs low <= high; an empty list
    // then gets its -1 back on the next line. Page Up from entry 3 with 9 rows gives -6, clamped
    // to 0.
    c.selection = std::clamp(sel, 0, std::max(0, last));
    if (last < 0) c.selection = -1;
    ScrollIntoView(c);
    S().dirty = true;
    return true;
}

void DrawEdit(Surface& target, const Child& c) {
    // The border is what remains of this fill once the inner rectangle is painted over it.
    target.FillRect(c.rect, target.ColourToPixel(c.focused ? kHighlight : kBorder));
    const Rect inner{c.rect.left + 1, c.rect.top + 1, c.rect.right - 1, c.rect.bottom - 1};
    target.FillRect(inner, target.ColourToPixel(kWindow));
    TextStyle style;
    style.colour = kText;
    style.faceName = "標準ゴシック";
    // The 12 covers the 5 pixels before the text, the gap of 1 and the caret of 2 after it, and 4
    // to spare.
    const int room = inner.right - inner.left - 12;
    // The end of a text too long for the field shows, as the caret is there.
    const char* shown = c.text.c_str();
    // Drops one character at a time from the front until the rest fits. The max(1, ...) makes each
    // pass advance, so the loop ends even if decoding reports no length.
    while (*shown && TextWidth(shown, style) > room) {
        uint32_t cp = 0;
        shown += std::max(1, DecodeUtf8(shown, &cp));
    }
    const int y = inner.top + (inner.bottom - inner.top - 16) / 2;
    DrawText(target, inner.left + 5, y, shown, style, inner);
    if (c.focused) {
        const int x = inner.left + 5 + TextWidth(shown, style) + 1;
        target.FillRect({x, y, x + 2, y + 16}, target.ColourToPixel(kText));
    }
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
    // Runs past VisibleRows on purpose: a last row that only partly fits is drawn, cut off at the
    // bottom edge.
    for (int i = c.top; i < Count(c); ++i) {
        const int y = rows.top + (i - c.top) * kRowHeight;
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
        // The thumb's share of the track is the share of entries visible: 198 pixels, 9 rows and
        // 30 entries give 59. It never falls below 12 pixels.
        const int thumbH = std::max(12, h * VisibleRows(c) / Count(c));
        // Spreads top over the travel left beside the thumb: with 139 pixels of travel and MaxTop
        // 21, top 21 puts the thumb exactly at the bottom.
        const int thumbY = track.top + (h - thumbH) * c.top / std::max(1, MaxTop(c));
        target.FillRect({track.left + 2, thumbY, track.right - 2, thumbY + thumbH},
                        target.ColourToPixel(kThumb));
    }
}

}  // namespace

// A child window made: its handle and place given, kept, and shown next time.
ChildWindow AddChild(Child c, int x, int y, int width, int height) {
    c.handle = S().nextHandle++;
    c.rect = {x, y, x + width, y + height};
    // May move the whole vector, so a Child pointer obtained earlier must not be used after a
    // window is added.
    S().children.push_back(std::move(c));
    S().dirty = true;
    return S().children.back().handle;
}

ChildWindow CreateStaticWindow(const char* text, int x, int y, int width, int height) {
    Child c;
    c.text = text ? text : "";
    return AddChild(std::move(c), x, y, width, height);
}

ChildWindow CreateListBoxWindow(int controlId, int x, int y, int width, int height,
                                const std::vector<std::string>& items) {
    Child c;
    c.listBox = true;
    c.controlId = controlId;
    c.items = items;
    return AddChild(std::move(c), x, y, width, height);
}

ChildWindow CreateEditWindow(int controlId, int x, int y, int width, int height, size_t maxBytes) {
    Child c;
    c.edit = true;
    c.controlId = controlId;
    c.maxBytes = maxBytes;
    // A new field has the keys at once, without a click.
    c.focused = true;
    return AddChild(std::move(c), x, y, width, height);
}

std::string EditText(int controlId) {
    const Child* e = EditById(controlId);
    return e ? e->text : std::string();
}

// Cuts the text to the field's room and leaves the focus and a pending Return as they are. An
// unknown control id changes nothing.
void SetEditText(int controlId, const std::string& text) {
    if (Child* e = EditById(controlId)) {
        e->text = text.substr(0, Utf8SafeLength(text.c_str(), std::min(text.size(), e->maxBytes)));
        S().dirty = true;
    }
}

// Reading the flag clears it, so several Returns before one call count as one.
bool TakeEditEntered(int controlId) {
    Child* e = EditById(controlId);
    if (!e || !e->entered) return false;
    e->entered = false;
    return true;
}

// Reaches static lines only; the handle of a list box or text field is passed over. Null text
// becomes empty.
void SetStaticText(ChildWindow window, const char* text) {
    for (Child& c : S().children)
        if (c.handle == window && !c.listBox && !c.edit) {
            c.text = text ? text : "";
            S().dirty = true;
        }
}

void DestroyChildWindow(ChildWindow window) {
    auto& v = S().children;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Child& c) { return c.handle == window; }),
            v.end());
    S().dirty = true;
}

int ListBoxCurrentSelection(int controlId) {
    for (const Child& c : S().children)
        if (c.listBox && c.controlId == controlId) return c.selection;
    return -1;
}

// The text field sees the message first, and what it leaves falls through to the list box. Without
// a list box nothing is taken, even if a text field exists.
bool ChildWindowsHandleMessage(const WindowMessage& m) {
    Child* c = ListBox();
    if (!c) return false;
    // The coordinates are signed 16-bit halves: 0xFFFF must become -1, a point left of the client
    // area, and not 65535.
    const int x = static_cast<int>(static_cast<int16_t>(m.lParam & 0xFFFF));
    const int y = static_cast<int>(static_cast<int16_t>((m.lParam >> 16) & 0xFFFF));
    Child* e = Edit();
    if (e && m.message == msg::Char) {
        TypeInto(*e, static_cast<uint32_t>(m.wParam));
        return true;
    }
    if (e && m.message == msg::KeyDown) {
        const int key = static_cast<int>(m.wParam & 0xFFFF);
        // Like typing, Backspace works on the field even while the list has the keys, and takes
        // them back.
        if (key == vk::Back) {
            BackspaceIn(*e);
            return true;
        }
        // Taken here so that the list box does not also choose its selected entry. The text stays
        // for the caller to read with EditText.
        if (e->focused && key == vk::Return && !e->text.empty()) {
            e->entered = true;
            return true;
        }
        // No return here: the same key press goes on to HandleKey and already moves the selection.
        // Home and End are not among these keys, so a focused field keeps them from the list.
        if (key == vk::Up || key == vk::Down || key == kPrior || key == kNext) {
            e->focused = false;  // the arrows take the keys to the list
            S().dirty = true;
        } else if (e->focused && key != vk::Return && key != vk::Escape) {
            return true;  // a character's own key, or one the field has no use for
        }
    }
    // A click outside both field and list leaves the focus alone. One in the list goes on to the
    // switch below, which selects the entry.
    if (e && m.message == msg::LButtonDown) {
        const Rect& r = e->rect;
        const bool inField = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (inField || Inside(*c, x, y)) {
            e->focused = inField;
            S().dirty = true;
        }
        if (inField) return true;
    }
    switch (m.message) {
    case msg::KeyDown: return HandleKey(*c, static_cast<int>(m.wParam & 0xFFFF));
    case msg::LButtonDown: {
        if (!Inside(*c, x, y)) return false;
        const int entry = EntryAt(*c, x, y);
        if (entry >= 0) {
            // The middle of the box decides the direction, not the thumb. With 30 entries, 9 rows
            // and top 4, a click in the lower half gives 13, the next one 21, the limit. The
            // selection does not move.
            c->selection = entry;
        } else if (HasScrollBar(*c) && x >= VisibleRect(*c).right - 1 - kScrollBarWidth) {
            // A click on the track pages toward it.
            const Rect r = VisibleRect(*c);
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
    // Inside the list the release is taken as the press was, so the main window does not see half
    // a click.
    case msg::LButtonUp: return Inside(*c, x, y);
    case msg::MouseWheel: {
        const int delta = static_cast<int16_t>((m.wParam >> 16) & 0xFFFF);
        // Whole notches of 120; a positive delta scrolls toward the first entry, so 240 moves up 6
        // rows. The pointer's place is not looked at.
        const int notches = delta / 120;
        c->top = std::clamp(c->top - notches * kWheelRows, 0, MaxTop(*c));
        S().dirty = true;
        return true;
    }
    default: return false;
    }
}

// Without force, a changed backdrop alone does not cause a redraw: only the children set the dirty
// flag.
void ShowChildWindows(const Surface* backdrop, bool force) {
    State& s = S();
    if (!s.dirty && !force) return;
    s.dirty = false;
    const int w = ClientWidth(), h = ClientHeight();
    // The surface is reused while the client area keeps its size, and replaced when it changes.
    if (!s.picture || s.picture->Width() != w || s.picture->Height() != h)
        s.picture = std::make_unique<Surface>(w, h, PixelFormat::Xrgb8888);
    Surface& p = *s.picture;
    p.Fill(0);
    if (backdrop) p.Blit(0, 0, *backdrop);
    for (const Child& c : s.children) {
        if (c.listBox) DrawListBox(p, c);
        else if (c.edit) DrawEdit(p, c);
        else DrawStatic(p, c);
    }
    ShowPicture(p);
}

void WaitForChildWindowInput() { core::Active().WaitForChooserInput(); }

namespace core {

// Gives a copy of what the newest list box shows. The first static line made is the caption and
// later ones go to lines, so the order of creation matters. Without a list box, out is left
// untouched.
bool CurrentListBox(ListBoxView& out) {
    const Child* c = ListBox();
    if (!c) return false;
    out = ListBoxView{};
    bool first = true;
    for (const Child& k : S().children) {
        if (k.listBox) continue;
        if (k.edit) {
            out.hasEdit = true;
            out.edit = k.text;
        } else if (first) {
            out.caption = k.text;
            first = false;
        } else {
            out.lines.push_back(k.text);
        }
    }
    out.items = c->items;
    out.top = c->top;
    out.visibleRows = VisibleRows(*c);
    out.visible = VisibleRect(*c);
    out.rowHeight = kRowHeight;
    return true;
}

// Drops the picture as well, so ChildWindowPicture gives null until the next show.
void ResetChildWindowState() {
    State& s = S();
    s.children.clear();
    s.dirty = true;
    s.picture.reset();
}

}  // namespace core

namespace headless {
// The state keeps ownership. A later show redraws this surface in place, and a change of size or a
// reset ends its life.
const Surface* ChildWindowPicture() { return S().picture.get(); }
}  // namespace headless

}  // namespace plat
