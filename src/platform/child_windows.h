// child_windows.h - the two child windows the session choosers lay over the main
// window's client area: a static caption line and a list box. They are drawn over
// the picture the window shows; the list box takes the mouse and the keys, and a
// double click (or Return) on an entry tells the main window with a command
// message (control id, notification 2), whose procedure then reads the selection.
// A chooser may also have a one-line text field above its list (an address).
// Main thread only, like the window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace plat {

class Surface;

using ChildWindow = int;  // 0 = none
constexpr uintptr_t kListBoxDoubleClick = 2;  // "LBN_DBLCLK"

ChildWindow CreateStaticWindow(const char* text, int x, int y, int width, int height);
ChildWindow CreateListBoxWindow(int controlId, int x, int y, int width, int height,
                                const std::vector<std::string>& items);
void DestroyChildWindow(ChildWindow window);
void SetStaticText(ChildWindow window, const char* text);

// The one-line text field: typed characters (msg::Char) go into it up to
// maxBytes of UTF-8, Backspace takes the last one off, and Return with text in
// it marks it entered (TakeEditEntered); Return with it empty, Escape and the
// arrows go on to the list box. Up, Down or a click in the list give the list
// the keys; typing, or a click in the field, gives them back. While the field
// has the keys, other keys are the field's, so that typing reaches nothing else.
ChildWindow CreateEditWindow(int controlId, int x, int y, int width, int height, size_t maxBytes);
std::string EditText(int controlId);
void SetEditText(int controlId, const std::string& text);
// True once for each Return in the field with text in it.
bool TakeEditEntered(int controlId);

// "LB_GETCURSEL" of the list box with that control id: -1 when nothing is
// selected or there is no such list box.
int ListBoxCurrentSelection(int controlId);

// Offers a message of the main thread's queue to the child windows first, as the
// system gives the mouse and the keys to the window under or with the focus.
// True when a child window took it (it must then not reach the main window).
bool ChildWindowsHandleMessage(const WindowMessage& m);

// Shows the backdrop (null: black) with the child windows over it on the main
// window, when they changed since they were last shown (or always, when forced).
void ShowChildWindows(const Surface* backdrop, bool force = false);

// The wait of a modal loop over the child windows: real backend, the window's own
// wait; headless, the next scripted choice is posted as input instead.
void WaitForChildWindowInput();

namespace headless {
// One choice for a list box, made when a modal loop waits on it.
struct ListChoice {
    enum class Pick { Index, Text, Cancel, Quit, Type } pick = Pick::Cancel;
    int index = 0;     // Pick::Index
    std::string text;  // Pick::Text: the first entry beginning with it; Pick::Type: typed
    bool byMouse = false;  // a double click on the entry rather than the keys
};
// "3", "cancel", "quit", "m:3" (by mouse), "t:TEXT" (the text field's text
// taken off with Backspace, TEXT typed, Return), anything else: an entry's beginning.
ListChoice ParseListChoice(const std::string& text);
void ScriptListChoices(const std::vector<ListChoice>& choices);  // appended
size_t ScriptedChoicesLeft();
// What a modal loop showed each time it waited for a choice: the caption and the entries.
struct ShownList {
    std::string caption;
    std::vector<std::string> items;
    std::vector<std::string> lines;  // the static lines after the caption
    std::string edit;                // the text field's text
};
std::vector<ShownList> ListBoxLog();
void ResetChildWindows();  // no windows, no script, no log
// The picture last shown with the child windows over it (null before the first).
const Surface* ChildWindowPicture();
}  // namespace headless

}  // namespace plat
