// session_engine.h - one open session over ENet, as host or as a joined member,
// with its service thread. Local to platform/net: Transport owns one while a
// session is open.
//
// The host keeps the player table and answers enumerations on the discovery
// socket; a member asks the host for everything (create a player, the list). A
// peer that has not joined may only send its join request; anything else it
// sends is dropped, and a peer that does not join in time is disconnected.
// Game data is taken from the host and from admitted members only, and queued up
// to a bound.
//
// A connect takes a peer slot only when its connect data is the host's cookie
// for the sender's address (a MAC of the address under a secret of the host's,
// changing every 30 s): a connect without it is answered with the cookie, in
// one datagram no larger than the connect, and takes nothing. A sender whose
// address is forged never sees its cookie, so a flood of forged connects
// cannot take the slots a real guest needs; the member side connects again
// with the cookie it was sent.
#pragma once
#include <enet/enet.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/session_transport.h"
#include "platform/net/wire.h"

namespace plat::net {

// Addresses of a service: where a host's session socket, its discovery socket
// and an enumerator's socket are bound, and where enumerations are sent.
struct ServiceAddresses {
    ENetAddress sessionBind{};    // host: its session socket
    ENetAddress discoveryBind{};  // host: the broadcast address of the interface
    ENetAddress clientBind{};     // enumerator and member: their own socket
    bool clientBindAny = false;   // member: let ENet choose (no fixed interface)
    std::vector<uint32_t> broadcastTargets;  // network byte order
};
// False when the LAN interface asked for is none of this machine's.
bool ResolveServiceAddresses(ServiceKind kind, const TransportSettings& settings,
                             ServiceAddresses& out);
std::string AddressText(const ENetAddress& a);
void NetLog(const std::string& line);
// A line about a packet dropped or refused: outside input, so rate-limited.
void NetLogDropped(const std::string& line);
// Tells how many such lines the last second held back, once it has passed.
void NetFlushDropped();

class SessionEngine {
public:
    // A new session hosted here; null (after a log line) when a socket cannot be bound.
    static std::unique_ptr<SessionEngine> Host(const ServiceAddresses& where,
                                               const TransportSettings& settings,
                                               const SessionDesc& desc);
    // Joins the session at host; null when it cannot be reached, refuses, or
    // cancel (when given) was set meanwhile.
    static std::unique_ptr<SessionEngine> Join(const ServiceAddresses& where,
                                               const TransportSettings& settings,
                                               const ENetAddress& host, const SessionDesc& desc,
                                               bool* refused, const std::atomic<bool>* cancel = nullptr);
    ~SessionEngine();

    bool CreatePlayer(uint32_t* id, const std::string& shortName, const std::string& longName);
    bool ListPlayers(std::vector<PlayerInfo>& out);
    SessionDesc Description();
    std::string HostAddress() const { return hostAddress; }
    bool Lost() const { return lost.load(); }

    // The game's own messages (see Transport::SendGameData and what follows it).
    bool SendGameData(const std::vector<uint8_t>& payload, bool datagram);
    bool ReceiveGameData(std::vector<uint8_t>& out, uint32_t member);
    uint32_t Member() const;
    bool PeerGone(uint32_t member) const;
    bool PeerSilent() const { return silent.load(); }
    void DropMembers(uint32_t member);
    bool MeasureRoundTrip(int samples, uint32_t timeoutMs, Transport::RoundTrip& out);
    uint64_t Forged() const { return forged.load(); }
    uint64_t Replayed() const { return replayed.load(); }

private:
    SessionEngine() = default;
    // What one side of a joined connection keeps of the other: the keys derived
    // at the join, our sequence numbers, and theirs seen (for replays).
    struct Keys {
        wire::SessionKey tx{}, rx{};
        bool ready = false;
        uint64_t sent[wire::kChannels] = {};
        uint64_t lastReliable = 0;     // theirs come in order, each once
        uint64_t highestDatagram = 0;  // theirs may come late: a window of the 64 below
        uint64_t seenBelow = 0;        // bit i: highestDatagram - 1 - i arrived
    };
    struct PeerState {
        bool admitted = false;
        uint32_t connectedAt = 0;
        uint32_t member = 0;  // its number once admitted
        Keys keys;
    };
    struct Received {
        uint32_t member = 0;
        std::vector<uint8_t> bytes;
    };
    struct Reply {
        bool arrived = false;
        wire::Message message;
    };

    void Run();
    // ENet's hook for every datagram received, before ENet reads it (see above).
    static int Intercept(ENetHost* host, ENetEvent* event);
    int InterceptHost();
    int InterceptMember();
    uint32_t CookieFor(const ENetAddress& a, uint32_t bucket) const;
    void ServiceOnce();
    void HandleEvent(ENetEvent& e);
    void HandleHostPacket(ENetPeer* peer, const wire::Message& m);
    void HandleMemberPacket(const wire::Message& m);
    void DrainDiscovery();
    void Housekeeping();
    void Send(ENetPeer* peer, const std::vector<uint8_t>& bytes, bool datagram = false);
    void Configure(ENetPeer* peer);
    void RemovePlayersOf(ENetPeer* peer);  // lock held
    void Deliver(uint32_t member, const std::vector<uint8_t>& payload, const std::string& from);
    // Whether a game data packet is authentic, on its channel, and no replay;
    // counts and logs it otherwise.
    bool Accept(Keys& keys, const wire::Message& m, uint8_t channel, const uint8_t* data, size_t size,
                const std::string& from);
    bool Request(const std::vector<uint8_t>& bytes, uint32_t requestId, wire::Message& reply);
    uint32_t NewPlayerId();
    SessionDesc CurrentDesc() const;  // lock held
    void Start();
    void Stop();

    bool hosting = false;
    TransportSettings settings;
    SessionDesc desc;
    std::string hostAddress;
    ENetHost* host = nullptr;
    ENetSocket discovery = ENET_SOCKET_NULL;

    mutable std::mutex lock;  // guards the ENet host and everything below
    std::condition_variable changed;
    std::vector<PlayerInfo> players;     // host: the session's players
    std::map<uint32_t, ENetPeer*> owner;  // host: player id -> member (null = the host's own)
    std::map<ENetPeer*, PeerState> peers;
    struct HalfOpen {
        uint32_t connectId = 0;
        uint32_t since = 0;
    };
    std::map<ENetPeer*, HalfOpen> halfOpenSince;  // host: handshakes under way
    uint32_t halfOpenCut = 0, halfOpenReportedAt = 0;
    ENetPeer* server = nullptr;  // member: the host
    bool connected = false, joinAnswered = false, joinAccepted = false, refused = false;
    std::map<uint32_t, Reply> replies;  // member: requests waiting for the host
    uint32_t nextRequest = 1;
    std::deque<Received> gameInbox;  // game data not yet taken, oldest first
    uint32_t lastMember = 0;         // host: the number of the latest member admitted
    std::map<uint32_t, uint32_t> pingsOut;  // host: round-trip probes under way, id -> sent at
    std::vector<uint32_t> roundTrips;       // host: the probes' answers, ms

    std::atomic<bool> stop{false};
    std::atomic<bool> lost{false};
    std::atomic<bool> silent{false};  // the other side went without a goodbye
    std::atomic<uint64_t> forged{0}, replayed{0};  // game data dropped as not authentic / seen before
    wire::SessionKey cookieKey{};  // host: the secret of its cookies
    uint64_t cookiesSent = 0, cookiesReported = 0;
    uint32_t cookiesReportedAt = 0;
    ENetAddress hostAt{};           // member: where the host is
    uint32_t cookie = 0, cookieInUse = 0;  // member: the one sent to us, the one connected with
    Keys memberKeys;                 // member: with the host
    wire::PublicKey memberPublic{};  // member: our half of the exchange
    uint8_t memberSecret[wire::kKeyBytes] = {};
    std::thread thread;
};

}  // namespace plat::net
