// net_session.cpp - the connection, start mode and session choosers, session and
// player creation and the player list (see net_session.h).
#include "net/net_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/diagnostics.h"
#include "display/display.h"
#include "platform/gfx2d/text_renderer.h"
#include "platform/language.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/child_windows.h"
#include "platform/net/host_address.h"
#include "platform/window.h"

// Takes a program from no network to a numbered player in a session by asking the user at each
// fork and passing the answers to the transport in dp. ChooseConnection creates that transport, so
// it has to succeed before JoinSession, CreateSession, CreatePlayer or EnumPlayers can; without dp
// these report failure and return 0. Each chooser blocks its caller in a message loop of its own,
// and the selection comes back through listSelection, which the main window's procedure sets while
// that loop dispatches. sessionOpen records whether there is a session to close before the next
// one is joined or created.
NetSession netSession;

// 3f1c9a52-7d4e-4b8a-9e61-2c0f5b7a8d13: only sessions of this identifier are listed.
const plat::net::Guid NetSession::kApplicationId = {{0x3f, 0x1c, 0x9a, 0x52, 0x7d, 0x4e, 0x4b, 0x8a,
                                                     0x9e, 0x61, 0x2c, 0x0f, 0x5b, 0x7a, 0x8d, 0x13}};

namespace {

constexpr int kListBoxId = 1;
constexpr int kEditId = 2;
constexpr int kCaptionHeight = 32;
constexpr int kRowHeight = 28;
constexpr size_t kAddressMaxBytes = 255;  // a DNS name, a port, brackets
// A name server that does not answer is given up on after this long.
constexpr uint32_t kLookupTimeoutMs = 10000;
// Where hosts of this game listen when the address names no port (kNetPlayPort).
constexpr uint16_t kGamePort = 28764;
const char* const kCancelEntry = plat::TrNoop("net", "ｷｬﾝｾﾙ");

// Answers the main window's messages while busy() holds, looking 50 times a
// second (real time: what is waited for is the system's and the network's).
// Each message goes to take, which returns false to stop the wait; idle runs
// between looks. False when stopped, the window gone, or the quit message came
// (posted again, so that the loop around ends too; then quit is set).
bool AnswerMessagesWhile(const std::function<bool()>& busy,
                         const std::function<bool(const plat::WindowMessage&)>& take,
                         const std::function<void()>& idle, bool& quit) {
    while (busy()) {
        plat::WindowMessage m;
        while (plat::PeekWindowMessage(m)) {
            if (m.message == msg::Quit) {
                plat::PostQuitMessage(static_cast<int>(m.wParam));
                quit = true;
                return false;
            }
            if (!take(m)) return false;
        }
        if (!plat::MainWindowExists()) {
            quit = true;
            return false;
        }
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The caption and the list over the main window while a chooser waits; the
// session chooser also has a field for a host's address, and a status line.
class ChooserWindows {
public:
    static constexpr int kAddressEntered = -2;  // WaitForChoice: Return in the address field

    ChooserWindows(const char* caption, const std::vector<std::string>& texts, bool withAddress = false) {
        int l, t, r, b;
        plat::GetClientRectOnScreen(l, t, r, b);
        const int width = r - l, height = b - t;
        std::vector<std::string> items = texts;
        items.emplace_back(plat::Tr("net", kCancelEntry));
        captionWindow = plat::CreateStaticWindow(caption, 0, 0, width, kCaptionHeight);
        int listTop = kCaptionHeight;
        if (withAddress) {
            const char* label = plat::Tr("net", "アドレス (ホスト[:ポート]):");
            plat::TextStyle style;
            style.faceName = "標準ゴシック";
            const int labelWidth = std::clamp(plat::TextWidth(label, style) + 16, 80, width / 2);
            labelWindow = plat::CreateStaticWindow(label, 0, listTop, labelWidth, kRowHeight);
            editWindow = plat::CreateEditWindow(kEditId, labelWidth, listTop + 2, width - labelWidth - 8,
                                                kRowHeight - 4, kAddressMaxBytes);
            statusWindow = plat::CreateStaticWindow("", 0, listTop + kRowHeight, width, kRowHeight);
            listTop += 2 * kRowHeight;
        }
        listWindow = plat::CreateListBoxWindow(kListBoxId, 0, listTop, width, height - listTop + kCaptionHeight,
                                               items);
    }
    ~ChooserWindows() {
        plat::DestroyChildWindow(listWindow);
        if (editWindow) {
            plat::DestroyChildWindow(statusWindow);
            plat::DestroyChildWindow(editWindow);
            plat::DestroyChildWindow(labelWindow);
        }
        plat::DestroyChildWindow(captionWindow);
        Show(true);  // the picture without them again
    }
    ChooserWindows(const ChooserWindows&) = delete;
    ChooserWindows& operator=(const ChooserWindows&) = delete;

    // Waits for a double click (or Return) on an entry: its index; Return in the
    // address field: kAddressEntered; -1 when the quit message ended the wait.
    // The quit message is posted again, so that the loop around the chooser ends too.
    int WaitForChoice() {
        netSession.listSelection.store(-1);
        if (!plat::MainWindowExists()) {
            DebugLog("NetSession: no main window to choose in\n");
            return -1;
        }
        Show(true);
        for (;;) {
            plat::WindowMessage m;
            while (plat::PeekWindowMessage(m)) {
                if (m.message == msg::Quit) {
                    plat::PostQuitMessage(static_cast<int>(m.wParam));
                    return -1;
                }
                if (!plat::ChildWindowsHandleMessage(m)) plat::DispatchWindowMessage(m);
                if (netSession.listSelection.load() != -1) return netSession.listSelection.load();
                if (editWindow && plat::TakeEditEntered(kEditId)) return kAddressEntered;
            }
            // The window may have gone (closed) without a quit message yet.
            if (!plat::MainWindowExists()) return -1;
            Show(false);
            plat::WaitForChildWindowInput();
        }
    }

    // Keeps the windows answering (keys, mouse, the picture) while busy() holds,
    // looking at it 50 times a second. Gives up when the player chooses anything
    // in the list (Escape chooses cancel) or the program is asked to end
    // (the quit message posted again): then false.
    bool AnswerWhile(const std::function<bool()>& busy) {
        netSession.listSelection.store(-1);
        return AnswerMessagesWhile(
            busy,
            [](const plat::WindowMessage& m) {
                if (!plat::ChildWindowsHandleMessage(m)) plat::DispatchWindowMessage(m);
                plat::TakeEditEntered(kEditId);  // Return again while busy: nothing more to do
                if (netSession.listSelection.load() == -1) return true;
                netSession.listSelection.store(-1);
                return false;
            },
            [] { Show(false); }, quit);
    }

    void SetStatus(const std::string& text) {
        if (statusWindow) plat::SetStaticText(statusWindow, text.c_str());
    }
    bool QuitSeen() const { return quit; }

private:
    static void Show(bool force) {
        if (!plat::MainWindowExists()) return;
        if (display->IsReady()) {
            // Held from fetching the front surface until the windows are drawn on it, so that
            // holders of the same lock on other threads cannot interfere in between.
            std::lock_guard<std::mutex> g(display->FrontLock());
            plat::ShowChildWindows(display->FrontSurface(), force);
        } else {
            plat::ShowChildWindows(nullptr, force);
        }
    }

    plat::ChildWindow captionWindow = 0, listWindow = 0;
    plat::ChildWindow labelWindow = 0, editWindow = 0, statusWindow = 0;
    bool quit = false;
};

std::string Format(const char* format, const std::string& a) {
    char text[512];
    std::snprintf(text, sizeof text, format, a.c_str());
    return text;
}

}  // namespace

// What the player typed, read and looked up while answerWhile keeps the window
// answering: "A.B.C.D:PORT" to join, or empty with the reason told to status.
std::string NetSession::LookUpHost(const std::string& typed, uint16_t defaultPort,
                                   const std::function<bool(const std::function<bool()>&)>& answerWhile,
                                   const std::function<void(const std::string&)>& status) {
    struct Windows {
        const std::function<bool(const std::function<bool()>&)>& answer;
        const std::function<void(const std::string&)>& say;
        bool AnswerWhile(const std::function<bool()>& busy) const { return answer(busy); }
        void SetStatus(const std::string& text) const { say(text); }
    } windows{answerWhile, status};
    plat::net::HostAddress address;
    switch (plat::net::ParseHostAddress(typed, defaultPort, address)) {
    case plat::net::HostAddressError::None: break;
    case plat::net::HostAddressError::Empty: windows.SetStatus(plat::Tr("net", "アドレスを入力して下さい")); return {};
    case plat::net::HostAddressError::BadForm:
        windows.SetStatus(Format(plat::Tr("net", "「%s」はアドレスではありません"), typed));
        return {};
    case plat::net::HostAddressError::BadPort:
        windows.SetStatus(plat::Tr("net", "ポート番号は 1 から 65535 までです"));
        return {};
    }
    if (address.kind == plat::net::HostKind::Ipv6) {
        windows.SetStatus(plat::Tr("net", "IPv6 のアドレスには接続できません (このゲームの通信は IPv4 のみです)"));
        return {};
    }
    windows.SetStatus(Format(plat::Tr("net", "%s を探しています…"), address.host));
    plat::net::HostLookup lookup(address, kLookupTimeoutMs);
    plat::net::LookupState state = lookup.Poll();
    if (!windows.AnswerWhile([&] { return (state = lookup.Poll()) == plat::net::LookupState::Pending; })) {
        windows.SetStatus(plat::Tr("net", "中止しました"));
        return {};
    }
    switch (state) {
    case plat::net::LookupState::Found: return lookup.Ipv4AndPort();
    case plat::net::LookupState::NotFound:
        windows.SetStatus(Format(plat::Tr("net", "ホスト「%s」が見つかりません"), address.host));
        break;
    case plat::net::LookupState::Ipv6Only:
        windows.SetStatus(
            Format(plat::Tr("net", "「%s」には IPv6 のアドレスしかありません (このゲームの通信は IPv4 のみです)"),
                   address.host));
        break;
    case plat::net::LookupState::TimedOut:
        windows.SetStatus(Format(plat::Tr("net", "「%s」の名前の解決が時間内に終わりませんでした"), address.host));
        break;
    default:
        windows.SetStatus(Format(plat::Tr("net", "「%s」の名前を解決できませんでした"), address.host));
        break;
    }
    DebugLog("NetSession: %s: no IPv4 address to join\n", plat::LogText(typed).c_str());
    return {};
}

std::string NetSession::LookUpHost(const std::string& typed, uint16_t defaultPort, std::string& why) {
    why.clear();
    bool ending = false;
    return LookUpHost(
        typed, defaultPort,
        [&ending](const std::function<bool()>& busy) {
            // The window keeps answering; only the program's end stops the wait.
            return AnswerMessagesWhile(
                busy,
                [](const plat::WindowMessage& m) {
                    plat::DispatchWindowMessage(m);
                    return true;
                },
                [] {}, ending);
        },
        [&](const std::string& text) { why = ending ? std::string() : text; });
}

namespace {

// Joins the host the player typed, the chooser answering all the while, the
// tries told on the status line; Escape gives up. True when joined.
bool JoinTypedAddress(ChooserWindows& windows, std::unique_ptr<plat::net::Transport>& dp) {
    const std::string typed = plat::EditText(kEditId);
    const plat::net::TransportSettings settings = plat::net::GetTransportSettings();
    const std::string at = NetSession::LookUpHost(
        typed, settings.sessionPort ? settings.sessionPort : kGamePort,
        [&](const std::function<bool()>& busy) { return windows.AnswerWhile(busy); },
        [&](const std::string& text) { windows.SetStatus(text); });
    if (at.empty()) return false;
    if (!dp) dp = plat::net::Transport::Create();
    if (!dp) {
        windows.SetStatus(Format(plat::Tr("net", "%s に接続できませんでした"), typed));
        return false;
    }
    // The join runs on a thread of its own; this one only looks at its progress.
    std::atomic<int> attempt{0}, attempts{0};
    std::atomic<bool> cancel{false}, done{false}, joined{false};
    plat::net::Transport* transport = dp.get();
    std::thread join([&] {
        joined = transport->OpenAt(at, NetSession::kApplicationId,
                                   [&](int n, int of) {
                                       attempts = of;
                                       attempt = n;
                                   },
                                   &cancel);
        done = true;
    });
    int shown = -1;
    const bool waited = windows.AnswerWhile([&] {
        if (attempt.load() != shown) {
            shown = attempt.load();
            char tries[32];
            std::snprintf(tries, sizeof tries, " (%d/%d)", std::max(1, shown), std::max(1, attempts.load()));
            windows.SetStatus(Format(plat::Tr("net", "%s に接続しています"), at) + tries);
        }
        return !done.load();
    });
    cancel = true;
    join.join();
    if (!waited) {
        if (joined) dp->Close();
        windows.SetStatus(plat::Tr("net", "中止しました"));
        return false;
    }
    if (!joined) {
        windows.SetStatus(Format(plat::Tr("net", "%s に接続できませんでした"), typed));
        DebugLog("NetSession: %s did not answer\n", plat::LogText(at).c_str());
        return false;
    }
    DebugLog("Session[%s]\n", plat::LogText(at).c_str());
    return true;
}

}  // namespace

// On the platform the game was designed on, this object also started and ended
// the system's component runtime for the program. Linux has none, so its
// construction and destruction do nothing more than set up and close the session.
NetSession::NetSession() = default;

NetSession::~NetSession() {
    CloseSession();
    dp.reset();
}

// Can be called at any time and repeatedly: without an open session it just leaves the flag at 0.
void NetSession::CloseSession() {
    if (sessionOpen && dp) dp->Close();
    sessionOpen = 0;
}

void NetSession::ClearConnections() {
    for (auto& c : connections) c.reset();
    for (auto& n : connectionNames) n.clear();
    connectionCount = 0;
}

void NetSession::ClearSessions() {
    for (auto& s : sessions) s.reset();
    for (auto& l : sessionLabels) l.clear();
    sessionCount = 0;
}

int NetSession::ChooseConnection() {
    CloseSession();
    dp.reset();
    dp = plat::net::Transport::Create();
    if (!dp) {
        ShowError("%s", plat::Tr("error", "DirectPlayの構築に失敗しました"));
        return 0;
    }
    ClearConnections();
    dp->EnumConnections([this](const plat::net::ConnectionData& data, const char* name) {
        if (connectionCount >= kMaxConnections) {
            DebugLog("接続サービス数が%dを超えました\n", kMaxConnections);
            return false;
        }
        connections[size_t(connectionCount)] = std::make_unique<plat::net::ConnectionData>(data);
        connectionNames[size_t(connectionCount)] = name;
        ++connectionCount;
        return true;
    });
    if (connectionCount == 0) {
        ShowError("%s", plat::Tr("error", "接続サービスが見つかりません"));
        return 0;
    }
    int result = 0;
    {
        ChooserWindows windows(plat::Tr("net", "接続方法を選択して下さい。"),
                               std::vector<std::string>(connectionNames.begin(),
                                                        connectionNames.begin() + connectionCount));
        for (;;) {
            const int choice = windows.WaitForChoice();
            if (choice < 0 || choice >= connectionCount) break;  // cancel entry or quit
            if (dp->InitializeConnection(*connections[size_t(choice)])) {
                DebugLog("Connection[%s]\n", connectionNames[size_t(choice)].c_str());
                result = 1;
                break;
            }
            if (AskConfirm(plat::Tr("net", "接続に失敗しました。\n別の方法で接続しますか？")) != kIdYes) break;
        }
    }
    ClearConnections();
    return result;
}

int NetSession::ChooseStartMode() {
    ChooserWindows windows(plat::Tr("net", "セッションの開始方法を選択して下さい。"),
                           {plat::Tr("net", "既存のセッションに参加する"), plat::Tr("net", "新規にセッションを作成する")});
    return windows.WaitForChoice();
}

int NetSession::JoinSession() {
    CloseSession();
    ClearSessions();
    plat::net::SessionDesc filter;
    filter.application = kApplicationId;
    const bool enumerated = dp && dp->EnumSessions(filter, 0, [this](const plat::net::SessionDesc* desc,
                                                                     bool timedOut) {
        if (timedOut) {
            DebugLog("タイムアウトしました\n");
            return false;
        }
        if (sessionCount >= kMaxSessions) {
            DebugLog("セッション数が%dを超えました\n", kMaxSessions);
            return false;
        }
        sessions[size_t(sessionCount)] = std::make_unique<plat::net::SessionDesc>(*desc);
        char label[80];
        std::snprintf(label, sizeof label, "%s %d/%d", desc->name,
                      static_cast<int>(desc->currentPlayers), static_cast<int>(desc->maxPlayers));
        sessionLabels[size_t(sessionCount)] = label;
        ++sessionCount;
        return true;
    });
    if (!enumerated) DebugLog("NetSession: the sessions could not be enumerated\n");
    int result = 0;
    {
        ChooserWindows windows(plat::Tr("net", "セッションを選択して下さい。"),
                               std::vector<std::string>(sessionLabels.begin(),
                                                        sessionLabels.begin() + sessionCount),
                               true);
        // None on the LAN: said on the status line, as a host may still be joined by its address.
        if (sessionCount == 0) windows.SetStatus(plat::Tr("error", "セッションが見つかりません"));
        for (;;) {
            const int choice = windows.WaitForChoice();
            if (choice == ChooserWindows::kAddressEntered) {
                if (JoinTypedAddress(windows, dp)) {
                    result = 1;
                    break;
                }
                if (windows.QuitSeen()) break;
                continue;
            }
            if (choice < 0 || choice >= sessionCount) break;
            if (dp->Open(*sessions[size_t(choice)], plat::net::OpenMode::Join)) {
                DebugLog("Session[%s]\n", sessionLabels[size_t(choice)].c_str());
                result = 1;
                break;
            }
            if (AskConfirm(plat::Tr("net", "接続に失敗しました。\n別のセッションを選択しますか？")) != kIdYes) break;
        }
    }
    ClearSessions();
    // Open only when joined: a cancelled or failed choice leaves nothing open.
    sessionOpen = result;
    return result;
}

int NetSession::CreateSession(const char* name, int maxPlayers) {
    CloseSession();
    if (maxPlayers < 1 || maxPlayers > kMaxPlayers) maxPlayers = kMaxPlayers;
    plat::net::SessionDesc desc;
    desc.flags = plat::net::kSessionMigrateHost | plat::net::kSessionKeepAlive;
    desc.application = kApplicationId;
    desc.maxPlayers = static_cast<uint32_t>(maxPlayers);
    // The description holds 31 bytes of the name; cut it between characters.
    const char* text = name ? name : "";
    const size_t cut = plat::Utf8SafeLength(text, std::min(std::strlen(text), sizeof desc.name - 1));
    std::memcpy(desc.name, text, cut);
    if (!dp || !dp->Open(desc, plat::net::OpenMode::Create)) {
        ShowError("%s", plat::Tr("error", "セッションの作成に失敗しました"));
        return 0;
    }
    sessionOpen = 1;
    DebugLog("Session[%s]\n", name ? name : "");
    return 1;
}

int NetSession::CreatePlayer(const char* name) {
    uint32_t id = 0;
    if (!dp || !dp->CreatePlayer(&id, name, name)) {
        ShowError("%s", plat::Tr("error", "プレイヤーの作成に失敗しました"));
        return 0;
    }
    localPlayer = id;
    return 1;
}

int NetSession::EnumPlayers() {
    // Cleared first, so that no player of an earlier, longer list remains behind the new entries.
    std::memset(playerIds, 0, sizeof playerIds);
    std::memset(playerNames, 0, sizeof playerNames);
    playerCount = 0;
    const bool ok = dp && dp->EnumPlayers([this](const plat::net::PlayerInfo& p) {
        if (playerCount >= kMaxPlayers) {
            DebugLog("プレイヤー数が%dを超えました\n", kMaxPlayers);
            return false;
        }
        playerIds[playerCount] = p.id;
        // Cuts the name to 31 bytes and a terminator; the "%s" keeps percent signs in a player's
        // name from being read as formatting.
        std::snprintf(playerNames[playerCount], sizeof playerNames[playerCount], "%s",
                      p.shortName.c_str());
        ++playerCount;
        return true;
    });
    // Entries stored before a failure remain in the arrays, so the result has to be checked as
    // well as playerCount. A successful enumeration that finds nobody returns 1 with a count of 0.
    if (!ok) {
        DebugLog("プレイヤーの列挙に失敗しました\n");
        return 0;
    }
    return 1;
}
