// session_transport.h - the session transport of the platform, on ENet: the
// connection services (the LAN over UDP, or this computer only), sessions found by
// a broadcast enumeration, joined or created, players with short and long names,
// and their list. The game library's NetSession is its only user.
//
// Everything a peer sends is untrusted: every packet is checked against the
// limits below before anything of it is used, and a packet that fails is dropped
// with a line in the debug output.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::net {

struct Guid {
    uint8_t bytes[16] = {};
    bool operator==(const Guid&) const = default;
};

constexpr int kSessionNameMax = 31;  // bytes of a session name, without its NUL
constexpr int kPlayerNameMax = 31;   // bytes of a short or long player name
constexpr int kMaxPlayersLimit = 32;
constexpr size_t kMaxGameDataBytes = 2048;  // one game message

// A link that goes silent for up to this long (an outage, a partition) is
// waited for: a race holds and then resumes where it stood. Longer, and both
// sides end what they were doing with the connection-lost message.
constexpr uint32_t kOutageLimitMs = 10000;
// ENet itself gives up on a silent peer only this much later, so that the game
// is the one that tells of an outage, in its own words.
constexpr uint32_t kPeerTimeoutGraceMs = 5000;

// A session description, 80 bytes, laid out as it travels (little-endian).
struct SessionDesc {
    uint32_t size = 80;
    uint32_t flags = 0;
    Guid instance;     // chosen by the session's host when it creates it
    Guid application;  // the program's own identifier
    uint32_t maxPlayers = 0;
    uint32_t currentPlayers = 0;
    char name[kSessionNameMax + 1] = {};
};
static_assert(sizeof(SessionDesc) == 80);

constexpr uint32_t kSessionMigrateHost = 0x04;
constexpr uint32_t kSessionKeepAlive = 0x40;

enum class ServiceKind : uint8_t { Lan, ThisComputer };

// The "connection data" of a service: what InitializeConnection needs.
struct ConnectionData {
    ServiceKind kind = ServiceKind::ThisComputer;
};

// Where the transport listens and how long it waits. The program keeps the
// defaults; tests and the netsession tool choose ports and shorter waits.
struct TransportSettings {
    uint16_t discoveryPort = 28763;  // UDP port that hosts answer enumerations on
    uint16_t sessionPort = 0;        // a host's own port; 0 = any free one
    std::string lanAddress;          // LAN interface (IPv4) to use; empty = every one
    uint32_t enumTimeoutMs = 1500;   // "the default time-out" of an enumeration
    // One attempt to join: the connect and the join answer must come within
    // these. ENet resends its connect at 0.5, 1.5 and 3.5 s, so a join gets
    // three tries at a lossy link before the member starts over.
    uint32_t connectTimeoutMs = 4000;
    uint32_t replyTimeoutMs = 2000;  // the host's answer to a join, once connected
    // A request to the host of a joined session (a player made, the list): room
    // for ENet's doubling resends over a link that loses one datagram in five
    // each way (two losses in a row already take some 2 s at a 250 ms round trip).
    // A link found lost ends the wait at once.
    uint32_t requestTimeoutMs = 8000;
    // A join without an answer, or refused as full, is tried again, so often:
    // together longer than peerTimeoutMs beyond the limit, so that a member
    // gone without its goodbye has been let go by the last try.
    int joinAttempts = 5;
    // How long the host keeps a connect whose handshake has not completed: room
    // for ENet's resends of its answer over a link that loses one datagram in five.
    uint32_t halfOpenMs = 6000;
    // ENet's own limit for a peer that stopped answering (see kOutageLimitMs).
    uint32_t peerTimeoutMs = kOutageLimitMs + kPeerTimeoutGraceMs;
    // Leaving waits at most this long for the others to acknowledge what we sent
    // (a member that no longer answers holds the exit up no longer).
    uint32_t leaveTimeoutMs = 1500;
};
void SetTransportSettings(const TransportSettings& settings);
TransportSettings GetTransportSettings();

enum class OpenMode { Join, Create };

struct PlayerInfo {
    uint32_t id = 0;
    std::string shortName, longName;
};

class SessionEngine;

// One transport object, as the library's session object holds one: made by
// Create, released by destroying it (which closes an open session).
class Transport {
public:
    // Null when the network layer cannot start.
    static std::unique_ptr<Transport> Create();
    ~Transport();

    // Calls back once for each service with its data and short name; the callback
    // returns false to stop.
    bool EnumConnections(const std::function<bool(const ConnectionData&, const char*)>& callback);
    // Chooses the service for everything after. False when it cannot be used
    // (the LAN interface asked for is not one of this machine's).
    bool InitializeConnection(const ConnectionData& data);

    // Asks every host of the chosen service for its sessions of filter.application
    // and calls back for each one answering, in the order the answers come; at the
    // end of timeoutMs (0 = the default) it calls back once with timedOut set and a
    // null description. The callback returns false to stop. False when no
    // connection is initialised or no request could be sent.
    bool EnumSessions(const SessionDesc& filter, uint32_t timeoutMs,
                      const std::function<bool(const SessionDesc*, bool timedOut)>& callback);

    // Join: a session seen by the last enumeration (by its instance); Create: a new
    // session hosted here, with desc's flags, application, maximum and name.
    bool Open(const SessionDesc& desc, OpenMode mode);
    bool Close();
    bool IsOpen() const;
    // The description of the open session (the host's view when joined).
    SessionDesc OpenDescription() const;

    bool CreatePlayer(uint32_t* id, const char* shortName, const char* longName);
    bool EnumPlayers(const std::function<bool(const PlayerInfo&)>& callback);

    // Where the open session's host listens ("127.0.0.1:40123"); empty when closed.
    std::string HostAddress() const;

    // Joins the session hosted at "HOST:PORT" (an IPv4 address or a name, and the
    // host's session port) without an enumeration, for hosts a broadcast cannot
    // reach. Needs no chosen service. A join that gets no answer is tried again
    // (joinAttempts); attempt, when given, hears of each try (1-based) before it
    // is made. False when no such session answers, the host refuses, or cancel
    // (when given; any thread may set it) was set meanwhile.
    bool OpenAt(const std::string& hostAndPort, const Guid& application,
                const std::function<void(int attempt, int attempts)>& attempt = {},
                const std::atomic<bool>* cancel = nullptr);

    // The game's own messages, carried reliably and in order and never read by
    // the transport: a member's go to the host, the host's to every member.
    // False when no session is open, nobody would receive it, or it is empty or
    // longer than kMaxGameDataBytes.
    bool SendGameData(const std::vector<uint8_t>& payload);
    // A game datagram: sent once, unsequenced, on its own channel, so that a
    // lost one holds nothing else up; it may arrive late, twice, or never.
    bool SendGameDatagram(const std::vector<uint8_t>& payload);
    // The oldest message or datagram received from member (see Member) and not
    // yet taken; false when none waits. Member 0 takes anyone's.
    bool ReceiveGameData(std::vector<uint8_t>& out, uint32_t member = 0);
    // Who the other side is: on the host a number given to each member as it
    // joins (0 while none is there), on a member 1 while joined. A game keeps
    // what it agreed with one member under that member's number.
    uint32_t Member() const;
    // The other side has gone: for a member the host, for the host the member
    // with that number (0: the latest). Also true when no session is open.
    bool PeerGone(uint32_t member = 0) const;
    // It went without a goodbye: its link went silent beyond ENet's limit.
    bool PeerSilent() const;
    // Host: lets go of the member with that number (0: every member), one whose
    // link failed, so that a guest may join again at once.
    void DropMembers(uint32_t member = 0);
    // Host: measures the round trip to the current member with up to samples
    // small datagrams, answered by the member's service thread, within
    // timeoutMs. False when no answer came; else the mean and the largest
    // distance from it.
    struct RoundTrip {
        uint32_t meanMs = 0, jitterMs = 0;
        int samples = 0;
    };
    bool MeasureRoundTrip(int samples, uint32_t timeoutMs, RoundTrip& out);
    // Game data dropped so far because its MAC was wrong (forged, or changed on
    // the way) or because it came before (a replay).
    uint64_t ForgedDropped() const;
    uint64_t ReplaysDropped() const;

private:
    Transport() = default;
    struct Seen;
    bool initialised = false;
    ConnectionData connection;
    TransportSettings settings;
    std::unique_ptr<SessionEngine> session;
    std::unique_ptr<Seen> seen;  // sessions of the last enumeration and their hosts
};

// A fresh random identifier (session instances).
Guid RandomGuid();

}  // namespace plat::net
