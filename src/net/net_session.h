// net_session.h - the library's network session object: the connection, start
// mode and session choosers laid over the main window, session creation, the
// local player and the player list, over the platform's session transport.
// The game itself never opens a session; the netsession tool does.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/session_transport.h"

class NetSession {
public:
    static constexpr int kMaxConnections = 16;
    static constexpr int kMaxSessions = 100;
    static constexpr int kMaxPlayers = 32;

    NetSession();
    ~NetSession();
    NetSession(const NetSession&) = delete;
    NetSession& operator=(const NetSession&) = delete;

    // 1 = connection initialised, 0 = failed or cancelled.
    int ChooseConnection();
    // 0 = join, 1 = create, 2 = cancel, -1 = ended by the quit message.
    int ChooseStartMode();
    // 1 = joined, 0 = failed or cancelled.
    int JoinSession();
    int CreateSession(const char* name, int maxPlayers);
    int CreatePlayer(const char* name);
    int EnumPlayers();

    // A host as a player types it ("HOST", "HOST:PORT", "[IPV6]:PORT"), its name
    // looked up on a thread of its own while answerWhile(busy) keeps the window
    // answering (false: given up). "A.B.C.D:PORT" to join, or empty with the
    // reason told to status (the progress too).
    static std::string LookUpHost(const std::string& typed, uint16_t defaultPort,
                                  const std::function<bool(const std::function<bool()>&)>& answerWhile,
                                  const std::function<void(const std::string&)>& status);
    // The same with the main window's messages pumped meanwhile; why: the reason
    // when it gives none (empty when the program is ending).
    static std::string LookUpHost(const std::string& typed, uint16_t defaultPort, std::string& why);

    // The game's own application identifier, the same in every copy.
    static const plat::net::Guid kApplicationId;

    // Fields, as the choosers fill them.
    std::unique_ptr<plat::net::Transport> dp;
    int sessionOpen = 0;
    std::array<std::unique_ptr<plat::net::ConnectionData>, kMaxConnections> connections;
    std::array<std::string, kMaxConnections> connectionNames;
    int connectionCount = 0;
    std::array<std::unique_ptr<plat::net::SessionDesc>, kMaxSessions> sessions;
    std::array<std::string, kMaxSessions> sessionLabels;
    int sessionCount = 0;
    uint32_t localPlayer = 0;
    uint32_t playerIds[kMaxPlayers] = {};
    char playerNames[kMaxPlayers][32] = {};
    int playerCount = 0;
    // The entry of the session chooser's list box double-clicked (or chosen with
    // Return), -1 while none is. Written by the main window's procedure, which
    // runs on whichever thread pumps the chooser's messages; read by the chooser.
    std::atomic<int> listSelection{0};

private:
    void CloseSession();
    void ClearConnections();
    void ClearSessions();
};

extern NetSession netSession;
