// net_session.cpp - the connection, start mode and session choosers, session and
// player creation and the player list (see net_session.h).
#include "net/net_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/diagnostics.h"
#include "display/display.h"
#include "platform/gfx2d/text_renderer.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "platform/child_windows.h"
#include "platform/window.h"

NetSession netSession;

// 3f1c9a52-7d4e-4b8a-9e61-2c0f5b7a8d13: only sessions of this identifier are listed.
const plat::net::Guid NetSession::kApplicationId = {{0x3f, 0x1c, 0x9a, 0x52, 0x7d, 0x4e, 0x4b, 0x8a,
                                                     0x9e, 0x61, 0x2c, 0x0f, 0x5b, 0x7a, 0x8d, 0x13}};

namespace {

constexpr int kListBoxId = 1;
constexpr int kCaptionHeight = 32;
const char* const kCancelEntry = plat::TrNoop("net", "ｷｬﾝｾﾙ");

// The caption and the list over the main window while a chooser waits.
class ChooserWindows {
public:
    ChooserWindows(const char* caption, const std::vector<std::string>& texts) {
        int l, t, r, b;
        plat::GetClientRectOnScreen(l, t, r, b);
        const int width = r - l, height = b - t;
        std::vector<std::string> items = texts;
        items.emplace_back(plat::Tr("net", kCancelEntry));
        captionWindow = plat::CreateStaticWindow(caption, 0, 0, width, kCaptionHeight);
        listWindow = plat::CreateListBoxWindow(kListBoxId, 0, kCaptionHeight, width, height, items);
    }
    ~ChooserWindows() {
        plat::DestroyChildWindow(listWindow);
        plat::DestroyChildWindow(captionWindow);
        Show(true);  // the picture without them again
    }
    ChooserWindows(const ChooserWindows&) = delete;
    ChooserWindows& operator=(const ChooserWindows&) = delete;

    // Waits for a double click (or Return) on an entry: its index, or -1 when the
    // quit message ended the wait. The quit message is posted again, so that the
    // loop around the chooser ends too.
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
            }
            // The window may have gone (closed) without a quit message yet.
            if (!plat::MainWindowExists()) return -1;
            Show(false);
            plat::WaitForChildWindowInput();
        }
    }

private:
    static void Show(bool force) {
        if (!plat::MainWindowExists()) return;
        if (display->IsReady()) {
            std::lock_guard<std::mutex> g(display->FrontLock());
            plat::ShowChildWindows(display->FrontSurface(), force);
        } else {
            plat::ShowChildWindows(nullptr, force);
        }
    }

    plat::ChildWindow captionWindow = 0, listWindow = 0;
};

}  // namespace

// On the platform the game was designed on, this object also started and ended
// the system's component runtime for the program. Linux has none, so its
// construction and destruction do nothing more than set up and close the session.
NetSession::NetSession() = default;

NetSession::~NetSession() {
    CloseSession();
    dp.reset();
}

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
    if (sessionCount == 0) {
        ShowError("%s", plat::Tr("error", "セッションが見つかりません"));
        return 0;
    }
    int result = 0;
    {
        ChooserWindows windows(plat::Tr("net", "セッションを選択して下さい。"),
                               std::vector<std::string>(sessionLabels.begin(),
                                                        sessionLabels.begin() + sessionCount));
        for (;;) {
            const int choice = windows.WaitForChoice();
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
    std::memset(playerIds, 0, sizeof playerIds);
    std::memset(playerNames, 0, sizeof playerNames);
    playerCount = 0;
    const bool ok = dp && dp->EnumPlayers([this](const plat::net::PlayerInfo& p) {
        if (playerCount >= kMaxPlayers) {
            DebugLog("プレイヤー数が%dを超えました\n", kMaxPlayers);
            return false;
        }
        playerIds[playerCount] = p.id;
        std::snprintf(playerNames[playerCount], sizeof playerNames[playerCount], "%s",
                      p.shortName.c_str());
        ++playerCount;
        return true;
    });
    if (!ok) {
        DebugLog("プレイヤーの列挙に失敗しました\n");
        return 0;
    }
    return 1;
}
