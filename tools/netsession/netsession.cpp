// netsession - runs the network session choosers of the library (NetSession) in
// a window of its own, or headless with a script of choices, and prints what was
// chosen, created, joined and listed. Two copies on one machine (or two machines
// of a LAN) find each other: one creates a session, the other joins it, both
// create a player and list the players.
//
//   netsession [--headless --choose C1,C2,...] [--name NAME] [--max N] [--player NAME]
//              [--discovery-port P] [--interface ADDR] [--timeout MS]
//              [--stay SECONDS] [--until-players N] [--shot PIC.png]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/app_state.h"
#include "app/engine.h"
#include "app/main_window.h"
#include "net/net_session.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/child_windows.h"
#include "platform/net/session_transport.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace {

// Walks the global netSession through a whole run: connection, start mode, creating or joining a
// session, making a player and listing the players. main reads the command line into an Options,
// hands the network settings to the transport, makes the window and queues the scripted choices
// before the first chooser opens. A step that fails prints a line and leaves through the shared
// finish step in main. When all have worked, Stay keeps handling window messages and asks for the
// players again and again. PlayerList and ShowSession do no network work themselves; they format
// what netSession holds, so EnumPlayers has to run before them.
const char* kUsage =
    "usage: netsession [--headless --choose C1,C2,...] [--name NAME] [--max N] [--player NAME]\n"
    "                  [--discovery-port P] [--interface ADDR] [--timeout MS]\n"
    "                  [--stay SECONDS] [--until-players N] [--shot PIC.png]\n"
    "  --choose         headless choices for the lists, in order: an index, \"cancel\", \"quit\",\n"
    "                   \"m:N\" (a double click on entry N) or the beginning of an entry's text\n"
    "  --name, --max    the session to create (default \"test\" for 4 players)\n"
    "  --player         the local player's name (default \"player\")\n"
    "  --interface      LAN interface (IPv4 address) for TCP/IP; default every one\n"
    "  --stay           keep the session open this long, listing its players (default 10)\n"
    "  --until-players  leave a second after this many players are listed\n"
    "  --shot           headless: write the last chooser picture to this PNG\n";

// The initial values stand for options that are not given. An untilPlayers of 0 means no early
// leave, and an empty shot means no picture.
struct Options {
    bool headless = false;
    std::vector<std::string> choices;
    std::string name = "test";
    int maxPlayers = 4;
    std::string player = "player";
    double staySeconds = 10;
    int untilPlayers = 0;
    std::string shot;
    plat::net::TransportSettings settings;
};

// Succeeds only when the whole text is a number within lo to hi, and leaves *out alone otherwise:
// "12x" stops at the x and is refused. A number too big for long comes back from strtol as the
// largest or smallest long, which the callers' narrow ranges then reject.
bool ParseInt(const char* s, long lo, long hi, long* out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Keeps empty pieces, so each choice keeps its place: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty piece.
std::vector<std::string> SplitCommas(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        // For the last piece comma is npos, so the length is far too large, and substr cuts it at
        // the end of the text.
        out.push_back(s.substr(start, comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

// Returns -1 when the program should go on, otherwise the exit code: 0 after the help, 2 after a
// bad option. Options handled before a bad one have already changed o.
int ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        long n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
            continue;
        } else if (!v) {
            std::fprintf(stderr, "netsession: %s needs a value\n%s", a.c_str(), kUsage);
            return 2;
        } else if (a == "--choose") {
            o.choices = SplitCommas(v);
        } else if (a == "--name") {
            o.name = v;
        } else if (a == "--max" && ParseInt(v, -1000, 1000, &n)) {
            // Zero and negative limits are accepted too and reach CreateSession unchanged.
            o.maxPlayers = static_cast<int>(n);
        } else if (a == "--player") {
            o.player = v;
        } else if (a == "--discovery-port" && ParseInt(v, 1, 65535, &n)) {
            o.settings.discoveryPort = static_cast<uint16_t>(n);
        } else if (a == "--interface") {
            o.settings.lanAddress = v;
        } else if (a == "--timeout" && ParseInt(v, 1, 60000, &n)) {
            o.settings.enumTimeoutMs = static_cast<uint32_t>(n);
        } else if (a == "--stay" && ParseInt(v, 0, 3600, &n)) {
            o.staySeconds = static_cast<double>(n);
        } else if (a == "--until-players" && ParseInt(v, 1, 32, &n)) {
            o.untilPlayers = static_cast<int>(n);
        } else if (a == "--shot") {
            o.shot = v;
        } else {
            // A known option also lands here when its number is refused, because ParseInt is part
            // of the conditions above: "--stay 5000" fails the 3600 limit and falls through to
            // this message.
            std::fprintf(stderr, "netsession: bad option or value: %s %s\n%s", a.c_str(), v, kUsage);
            return 2;
        }
        // Steps over the value just used; --headless has none and continues before this point.
        ++i;
    }
    return -1;
}

// Gives the count and then the names, such as "2: ann, bob", or just "0" for an empty list. Stay
// compares these texts to notice a change.
std::string PlayerList() {
    std::string s = std::to_string(netSession.playerCount);
    for (int i = 0; i < netSession.playerCount; ++i)
        s += std::string(i ? ", " : ": ") + netSession.playerNames[i];
    return s;
}

// Flushes every line, because stdout into a pipe or file is buffered in blocks and a script
// waiting for a line would see it late.
void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Shows the session and its players in the window while the session stays open.
void ShowSession(const std::string& caption) {
    // The handles outlive the call so that the next one can remove the old pair before making new
    // windows; 0 means none made yet.
    static plat::ChildWindow captionWindow = 0, listWindow = 0;
    if (captionWindow) plat::DestroyChildWindow(captionWindow);
    if (listWindow) plat::DestroyChildWindow(listWindow);
    int l, t, r, b;
    plat::GetClientRectOnScreen(l, t, r, b);
    std::vector<std::string> names;
    for (int i = 0; i < netSession.playerCount; ++i) names.emplace_back(netSession.playerNames[i]);
    captionWindow = plat::CreateStaticWindow(caption.c_str(), 0, 0, r - l, 32);
    listWindow = plat::CreateListBoxWindow(2, 0, 32, r - l, b - t, names);
    plat::ShowChildWindows(nullptr);
}

// Keeps the window alive and lists the players until the stay ends.
void Stay(const Options& o, const std::string& what) {
    using clock = std::chrono::steady_clock;
    // Not const, because a full player list pulls it in to one second ahead. Every later poll
    // proposes a later moment, and taking the minimum keeps the first, so the linger is not
    // extended. With --stay 0 the loop body does not run at all.
    auto end = clock::now() + std::chrono::milliseconds(static_cast<long>(o.staySeconds * 1000));
    auto nextList = clock::now();
    std::string last = PlayerList();
    ShowSession(what + "  players " + std::to_string(netSession.playerCount));
    while (clock::now() < end) {
        plat::WindowMessage m;
        // Empties the queue on each turn. The child windows see a message first, and only what
        // they do not handle goes on to the window procedure.
        while (plat::PeekWindowMessage(m)) {
            if (m.message == msg::Quit) return;
            if (!plat::ChildWindowsHandleMessage(m)) plat::DispatchWindowMessage(m);
        }
        // A message handled just above may have destroyed the window, so this is asked before
        // anything more is drawn.
        if (!plat::MainWindowExists()) return;
        // The players are asked for at most four times a second, while messages are still handled
        // about every 20 ms.
        if (clock::now() >= nextList) {
            nextList = clock::now() + std::chrono::milliseconds(250);
            if (!netSession.EnumPlayers()) {
                Print("players: the list failed (the session is gone?)");
                return;
            }
            const std::string now = PlayerList();
            if (now != last) {
                Print("players: " + now);
                last = now;
                ShowSession(what + "  players " + std::to_string(netSession.playerCount));
            }
            // Linger a moment once the list is full, so that the peer that just
            // joined can still list the players before this host closes the session.
            if (o.untilPlayers > 0 && netSession.playerCount >= o.untilPlayers)
                end = std::min(end, clock::now() + std::chrono::seconds(1));
        }
        plat::ShowChildWindows(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

// Exits with 0 once the first player list has worked, 1 when an earlier step fails or is
// cancelled, and 2 for bad options.
int main(int argc, char** argv) {
    Options o;
    if (const int r = ParseOptions(argc, argv, o); r >= 0) return r;
    if (o.headless) plat::UseHeadlessBackend();
    // Set ahead of the first netSession call, so that port, interface and timeout apply from the
    // first chooser on.
    plat::net::SetTransportSettings(o.settings);
    BuildEngine();
    appState.Reset();
    // The shell's own window procedure, so that the list box's double click takes
    // the same route as in the game; a class name of its own, because two copies
    // must run side by side.
    const std::string className = "korrin netsession " + std::to_string(::getpid());
    if (!plat::CreateMainWindow(className.c_str(), "netsession", AppConfig::windowWidth,
                                AppConfig::windowHeight, MainWindowProc)) {
        std::fprintf(stderr, "netsession: the window cannot be made\n");
        return 1;
    }
    // One queue serves all the lists in the order they open, so a choice is matched by its
    // position, not by the list it was meant for.
    std::vector<plat::headless::ListChoice> script;
    for (const std::string& c : o.choices) script.push_back(plat::headless::ParseListChoice(c));
    plat::headless::ScriptListChoices(script);

    // Starts as failure, so each early return reports 1 without setting anything. finish captures
    // it by reference and therefore sees the 0 stored near the end.
    int exitCode = 1;
    auto finish = [&] {
        if (!o.shot.empty()) {
            // Fetched before the window is destroyed; without a chooser picture the pointer is
            // null and no file is written.
            if (const plat::Surface* p = plat::headless::ChildWindowPicture()) plat::WritePng(o.shot.c_str(), *p);
        }
        plat::DestroyMainWindow();
        return exitCode;
    };

    if (!netSession.ChooseConnection()) {
        Print("connection: none (cancelled or failed)");
        return finish();
    }
    Print("connection: initialised");
    const int mode = netSession.ChooseStartMode();
    Print("start mode: " + std::to_string(mode) +
          (mode == 0 ? " (join)" : mode == 1 ? " (create)" : mode == 2 ? " (cancel)" : " (quit)"));
    std::string what;
    if (mode == 0) {
        if (!netSession.JoinSession()) {
            Print("session: none joined");
            return finish();
        }
        // Name and limit come from the open session, not from the options, since a joined session
        // was set up by its host.
        const plat::net::SessionDesc d = netSession.dp->OpenDescription();
        what = std::string("joined \"") + d.name + "\" for " + std::to_string(d.maxPlayers) + " at " +
               netSession.dp->HostAddress();
    } else if (mode == 1) {
        if (!netSession.CreateSession(o.name.c_str(), o.maxPlayers)) {
            Print("session: not created");
            return finish();
        }
        const plat::net::SessionDesc d = netSession.dp->OpenDescription();
        what = std::string("created \"") + d.name + "\" for " + std::to_string(d.maxPlayers) + " at " +
               netSession.dp->HostAddress();
    } else {
        // Cancel and quit end here with the exit code still 1, as no session was opened.
        return finish();
    }
    Print("session: " + what);
    if (!netSession.CreatePlayer(o.player.c_str())) {
        Print("player: not created");
        return finish();
    }
    Print("player: created " + o.player + " (id " + std::to_string(netSession.localPlayer) + ")");
    if (!netSession.EnumPlayers()) {
        Print("players: the list failed");
        return finish();
    }
    Print("players: " + PlayerList());
    // Success is settled here, before the stay: if a later list fails because the session has
    // gone, Stay prints that and the exit code remains 0.
    exitCode = 0;
    Stay(o, what);
    return finish();
}
