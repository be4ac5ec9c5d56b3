// session_engine.cpp - an open session over ENet with its service thread: the
// host's player table, join and player requests, answers to enumerations; the
// member's requests to its host (see session_engine.h).
#include "platform/net/session_engine.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <mutex>
#include <random>

#include <sodium.h>

#include "platform/backend.h"

namespace plat::net {
namespace {

// The engine whose host is being serviced on this thread: ENet's intercept hook
// has no pointer of its own.
thread_local SessionEngine* servicing = nullptr;
constexpr uint32_t kCookieBucketMs = 30000;

// The count is cut to 32 bits and wraps after about 49.7 days. Callers must therefore compare
// times only by unsigned subtraction, which survives the wrap: a start of 4294967290 and a now of
// 4 give 10 ms.
uint32_t SteadyMs() {
    // Network waits are real time, also under the headless backend's virtual clock.
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ENet wants the host part in network byte order but the port in host byte order, so neither is
// converted here.
ENetAddress Address(uint32_t hostNetworkOrder, uint16_t port) {
    ENetAddress a{};
    a.host = hostNetworkOrder;
    a.port = port;
    return a;
}

uint32_t Ipv4(const char* text) {
    in_addr a{};
    return inet_pton(AF_INET, text, &a) == 1 ? a.s_addr : 0;
}

// These codes travel in the join refusal, so host and member must agree on their values.
constexpr uint8_t kRefusedOtherSession = 1;
constexpr uint8_t kRefusedFull = 2;

// A connect that ENet has answered but that never completes its handshake holds
// a peer slot until ENet's own time-out: a burst of forged connects would keep
// real guests out all that time. Such half-open peers are let go after the
// settings' halfOpenMs; a real guest completes the handshake in one round trip,
// or a few over a lossy link.
// Peers of one address (any state) that ENet takes at once: a member or two per
// machine, and a few connects still under way. A flood from one address takes
// no more slots than that, and the host has slots to spare for other guests.
constexpr size_t kPeersPerAddressBeyondPlayers = 4;
constexpr size_t kSpareSlots = 32;

// Lines about dropped packets: at most this many per second, then a count of
// those not shown, so that a flood cannot fill the log.
constexpr int kDropLinesPerSecond = 20;

// Game messages waiting to be taken. A game takes them every frame; a peer that
// floods beyond this loses the excess (and the game notices the gap).
constexpr size_t kMaxGameInbox = 4096;

bool IsZero(const Guid& g) { return g == Guid{}; }

}  // namespace

void NetLog(const std::string& line) { plat::DebugOut(("net: " + line + "\n").c_str()); }

namespace {

// Has its own lock because lines are dropped while a session's lock is held, and sessions in one
// process share this one budget.
struct DropLog {
    std::mutex lock;
    uint32_t windowStart = 0;
    int shown = 0, held = 0;
};
// Created on first use and never deleted, so it can still be used while other static objects are
// being destroyed.
DropLog& Drops() {
    static DropLog* d = new DropLog;
    return *d;
}

// Starts a new second when the last has passed, telling how many lines it held back.
void RollDropWindow(DropLog& d, std::unique_lock<std::mutex>& g) {
    // The caller holds the lock and gets it back held, but it is released around the log call. The
    // counters are reset before that, so a thread slipping in meanwhile already counts in the new
    // second.
    const uint32_t now = SteadyMs();
    if (now - d.windowStart < 1000) return;
    const int notShown = d.held;
    d.windowStart = now;
    d.shown = d.held = 0;
    if (notShown == 0) return;
    g.unlock();
    NetLog(std::to_string(notShown) + " more packets dropped in a second, not shown one by one");
    g.lock();
}

}  // namespace

void NetLogDropped(const std::string& line) {
    DropLog& d = Drops();
    std::unique_lock<std::mutex> g(d.lock);
    RollDropWindow(d, g);
    // With a limit of 20, the 21st line of a second is only counted; if 55 come, 20 are shown and
    // the next roll reports 35.
    if (d.shown >= kDropLinesPerSecond) {
        ++d.held;
        return;
    }
    ++d.shown;
    g.unlock();
    NetLog(line);
}

// Without a regular call, the count held back by a flood that has ended would wait for the next
// dropped packet to be told.
void NetFlushDropped() {
    DropLog& d = Drops();
    std::unique_lock<std::mutex> g(d.lock);
    RollDropWindow(d, g);
}

std::string AddressText(const ENetAddress& a) {
    char ip[INET_ADDRSTRLEN] = "?";
    in_addr in{};
    in.s_addr = a.host;
    inet_ntop(AF_INET, &in, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(a.port);
}

// Fills in where to bind and where to broadcast. It fails on a malformed address, when the
// interfaces cannot be read, or when no suitable interface has the wanted address.
bool ResolveServiceAddresses(ServiceKind kind, const TransportSettings& settings,
                             ServiceAddresses& out) {
    out = ServiceAddresses{};
    if (kind == ServiceKind::ThisComputer) {
        // Loopback only: nothing of it can be reached from another machine.
        out.sessionBind = Address(Ipv4("127.0.0.1"), settings.sessionPort);
        // Bound to the very address that enumerations are sent to below, so a broadcast on the
        // loopback network arrives here.
        out.discoveryBind = Address(Ipv4("127.255.255.255"), settings.discoveryPort);
        // Port 0 lets the system pick a free port, so several members can run on one machine.
        out.clientBind = Address(Ipv4("127.0.0.1"), 0);
        out.broadcastTargets = {Ipv4("127.255.255.255")};
        return true;
    }
    // From here on 0 means that no particular interface was asked for.
    const uint32_t wanted = settings.lanAddress.empty() ? 0 : Ipv4(settings.lanAddress.c_str());
    if (!settings.lanAddress.empty() && wanted == 0) {
        NetLog("not an IPv4 address: " + settings.lanAddress);
        return false;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        // Enumerations go out by broadcast, so an interface without a broadcast address is of no
        // use even if its address is the wanted one.
        if (!(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr) continue;
        const uint32_t addr = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
        const uint32_t bcast = reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr;
        // With a wanted address the loop stops at its interface and leaves one target; without one
        // it gathers the broadcast address of each usable interface.
        if (wanted != 0 && addr != wanted) continue;
        out.broadcastTargets.push_back(bcast);
        if (wanted != 0) {
            out.sessionBind = Address(addr, settings.sessionPort);
            out.discoveryBind = Address(bcast, settings.discoveryPort);
            out.clientBind = Address(addr, 0);
            found = true;
            break;
        }
    }
    freeifaddrs(list);
    if (wanted != 0) {
        if (!found) NetLog("no broadcast interface has the address " + settings.lanAddress);
        return found;
    }
    out.sessionBind = Address(ENET_HOST_ANY, settings.sessionPort);
    out.discoveryBind = Address(ENET_HOST_ANY, settings.discoveryPort);
    out.clientBind = Address(ENET_HOST_ANY, 0);
    // Tells Join to give ENet no bind address at all, rather than the one in clientBind.
    out.clientBindAny = true;
    return true;
}

std::unique_ptr<SessionEngine> SessionEngine::Host(const ServiceAddresses& where,
                                                   const TransportSettings& settings,
                                                   const SessionDesc& desc) {
    std::unique_ptr<SessionEngine> s(new SessionEngine);
    s->hosting = true;
    s->settings = settings;
    s->desc = desc;
    // Room for every member, joins still under way (so that one can be refused in
    // words) and spare slots, of which one address can take only a few.
    const size_t perAddress = desc.maxPlayers + kPeersPerAddressBeyondPlayers;
    s->host = enet_host_create(&where.sessionBind, perAddress + desc.maxPlayers + kSpareSlots, wire::kChannels, 0, 0);
    if (!s->host) {
        NetLog("cannot listen on " + AddressText(where.sessionBind));
        return nullptr;
    }
    s->host->maximumPacketSize = wire::kMaxPacket;
    s->host->duplicatePeers = perAddress;
    s->host->intercept = &SessionEngine::Intercept;
    randombytes_buf(s->cookieKey.data(), s->cookieKey.size());
    ENetAddress actual{};
    enet_socket_get_address(s->host->socket, &actual);
    s->hostAddress = AddressText(actual);

    // Every host of the machine shares the discovery port, so it is bound for reuse;
    // a broadcast reaches each of them.
    s->discovery = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s->discovery == ENET_SOCKET_NULL ||
        enet_socket_set_option(s->discovery, ENET_SOCKOPT_REUSEADDR, 1) != 0 ||
        enet_socket_set_option(s->discovery, ENET_SOCKOPT_NONBLOCK, 1) != 0 ||
        enet_socket_bind(s->discovery, &where.discoveryBind) != 0) {
        NetLog("cannot listen for enumerations on " + AddressText(where.discoveryBind));
        return nullptr;
    }
    s->Start();
    return s;
}

std::unique_ptr<SessionEngine> SessionEngine::Join(const ServiceAddresses& where,
                                                   const TransportSettings& settings,
                                                   const ENetAddress& hostAddr,
                                                   const SessionDesc& desc, bool* refused,
                                                   const std::atomic<bool>* cancel) {
    std::unique_ptr<SessionEngine> s(new SessionEngine);
    s->settings = settings;
    s->desc = desc;
    s->hostAddress = AddressText(hostAddr);
    s->host = enet_host_create(where.clientBindAny ? nullptr : &where.clientBind, 1, wire::kChannels, 0, 0);
    if (!s->host) {
        NetLog("cannot open a socket to join " + s->hostAddress);
        return nullptr;
    }
    s->host->maximumPacketSize = wire::kMaxPacket;
    // Our half of the key exchange, fresh for this connection.
    crypto_kx_keypair(s->memberPublic.data(), s->memberSecret);
    s->host->intercept = &SessionEngine::Intercept;
    s->hostAt = hostAddr;
    // The first connect has no cookie yet: the host answers it with one.
    s->server = enet_host_connect(s->host, &hostAddr, wire::kChannels, wire::kConnectData);
    if (!s->server) return nullptr;
    // The handshake itself gets ENet's usual limits; the session's come with it (Configure).
    enet_host_flush(s->host);
    s->Start();

    std::unique_lock<std::mutex> g(s->lock);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(settings.connectTimeoutMs + settings.replyTimeoutMs);
    const auto over = [&] { return s->joinAnswered || s->lost.load() || (cancel && cancel->load()); };
    // In short slices, so that a player who gives up is not kept waiting.
    while (!over() && std::chrono::steady_clock::now() < deadline)
        s->changed.wait_until(g, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)),
                              over);
    const bool joined = s->joinAnswered && s->joinAccepted && !s->lost.load();
    if (refused) *refused = s->refused;
    if (!s->connected) NetLog("no answer from " + s->hostAddress);
    else if (!s->joinAnswered) NetLog("the host at " + s->hostAddress + " did not answer the join");
    g.unlock();
    if (!joined) return nullptr;  // the destructor stops the thread and lets go of the host
    return s;
}

SessionEngine::~SessionEngine() {
    Stop();
    sodium_memzero(memberSecret, sizeof memberSecret);
    sodium_memzero(&memberKeys, sizeof memberKeys);
    for (auto& p : peers) sodium_memzero(&p.second.keys, sizeof p.second.keys);
}

void SessionEngine::Start() {
    thread = std::thread([this] { Run(); });
}

void SessionEngine::Stop() {
    stop.store(true);
    if (thread.joinable()) thread.join();
    if (host) {
        // Say goodbye, so that the others drop our players at once rather than
        // after a time-out; but only once they have what we sent: a datagram of
        // a race's last steps lost on the way is sent again meanwhile, instead
        // of the other side waiting for steps that left with us.
        const auto gone = [](const ENetPeer* p) {
            return p->state == ENET_PEER_STATE_DISCONNECTED || p->state == ENET_PEER_STATE_ZOMBIE;
        };
        std::vector<ENetPeer*> leaving;
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* p = &host->peers[i];
            if (p->state != ENET_PEER_STATE_CONNECTED) continue;
            enet_peer_disconnect_later(p, wire::kGoodbye);
            leaving.push_back(p);
        }
        const uint32_t start = SteadyMs();
        while (!std::all_of(leaving.begin(), leaving.end(), gone) && SteadyMs() - start < settings.leaveTimeoutMs) {
            ENetEvent e;
            if (enet_host_service(host, &e, 10) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        }
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* p = &host->peers[i];
            if (!gone(p)) enet_peer_disconnect_now(p, 0);
        }
        enet_host_flush(host);
        enet_host_destroy(host);
        host = nullptr;
    }
    if (discovery != ENET_SOCKET_NULL) {
        enet_socket_destroy(discovery);
        discovery = ENET_SOCKET_NULL;
    }
}

void SessionEngine::Run() {
    while (!stop.load()) {
        ENetSocketSet set;
        ENET_SOCKETSET_EMPTY(set);
        ENET_SOCKETSET_ADD(set, host->socket);
        ENetSocket highest = host->socket;
        if (discovery != ENET_SOCKET_NULL) {
            ENET_SOCKETSET_ADD(set, discovery);
            highest = std::max(highest, discovery);
        }
        // Short enough for ENet's own timers (resends, keep-alive pings).
        enet_socketset_select(highest, &set, nullptr, 10);
        ServiceOnce();
    }
}

void SessionEngine::ServiceOnce() {
    {
        std::lock_guard<std::mutex> g(lock);
        ENetEvent e;
        int guard = 0;
        servicing = this;
        while (guard++ < 256 && enet_host_service(host, &e, 0) > 0) HandleEvent(e);
        servicing = nullptr;
        // The host's cookie came: connect again, carrying it.
        if (!hosting && cookie != 0 && cookie != cookieInUse && server && !connected) {
            enet_peer_reset(server);
            cookieInUse = cookie;
            server = enet_host_connect(host, &hostAt, wire::kChannels, cookie);
            enet_host_flush(host);
        }
        if (hosting) {
            DrainDiscovery();
            Housekeeping();
        }
    }
    changed.notify_all();
}

uint32_t SessionEngine::CookieFor(const ENetAddress& a, uint32_t bucket) const {
    uint8_t what[10];
    std::memcpy(what, &a.host, 4);
    std::memcpy(what + 4, &a.port, 2);
    std::memcpy(what + 6, &bucket, 4);
    uint8_t mac[crypto_auth_BYTES];
    crypto_auth(mac, what, sizeof what, cookieKey.data());
    uint32_t c;
    std::memcpy(&c, mac, 4);
    // Never the plain connect data of a first connect.
    return c == 0 || c == wire::kConnectData ? c ^ 0x5A5A5A5Au : c;
}

int SessionEngine::Intercept(ENetHost* host, ENetEvent*) {
    SessionEngine* s = servicing;
    if (!s || s->host != host) return 0;
    return s->hosting ? s->InterceptHost() : s->InterceptMember();
}

int SessionEngine::InterceptHost() {
    const uint8_t* d = host->receivedData;
    const size_t n = host->receivedDataLength;
    if (n < sizeof(enet_uint16)) return 0;
    enet_uint16 peerWord;
    std::memcpy(&peerWord, d, 2);
    peerWord = ENET_NET_TO_HOST_16(peerWord);
    const enet_uint16 flags = peerWord & ENET_PROTOCOL_HEADER_FLAG_MASK;
    const enet_uint16 peerId = peerWord & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    // Only a connect (sent to no peer yet) is looked at; ENet reads everything else.
    if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID || (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)) return 0;
    const size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    if (n < at + sizeof(ENetProtocolConnect)) return 0;
    ENetProtocolConnect connect;
    std::memcpy(&connect, d + at, sizeof connect);
    if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return 0;
    const uint32_t data = ENET_NET_TO_HOST_32(connect.data);
    const uint32_t bucket = SteadyMs() / kCookieBucketMs;
    const ENetAddress& from = host->receivedAddress;
    if (data == CookieFor(from, bucket) || data == CookieFor(from, bucket - 1)) return 0;
    // No cookie (or an old one): the answer is the cookie, and nothing is kept.
    const std::vector<uint8_t> reply = wire::EncodeCookie(CookieFor(from, bucket));
    ENetBuffer b{};
    b.data = const_cast<uint8_t*>(reply.data());
    b.dataLength = reply.size();
    enet_socket_send(host->socket, &from, &b, 1);
    ++cookiesSent;
    return 1;
}

int SessionEngine::InterceptMember() {
    const ENetAddress& from = host->receivedAddress;
    if (from.host != hostAt.host || from.port != hostAt.port) return 0;
    wire::Message m;
    std::string why;
    if (host->receivedDataLength != wire::kHeaderSize + 4 ||
        !wire::Decode(host->receivedData, host->receivedDataLength, m, why) || m.type != wire::Type::Cookie)
        return 0;
    cookie = m.requestId;
    return 1;
}

void SessionEngine::Send(ENetPeer* peer, const std::vector<uint8_t>& bytes, bool datagram) {
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                       datagram ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
    if (!p) return;
    if (enet_peer_send(peer, datagram ? wire::kChannelDatagram : wire::kChannelReliable, p) != 0)
        enet_packet_destroy(p);
    enet_host_flush(host);
}

bool SessionEngine::Accept(Keys& keys, const wire::Message& m, uint8_t channel, const uint8_t* data, size_t size,
                           const std::string& from) {
    if (!keys.ready) {
        NetLogDropped("dropped game data from " + from + ": not joined");
        return false;
    }
    if (m.channel != channel || !wire::GameDataAuthentic(data, size, keys.rx)) {
        ++forged;
        NetLogDropped("dropped game data from " + from + ": not authentic (" + std::to_string(forged.load()) +
                      " so far)");
        return false;
    }
    bool seen = false;
    const uint64_t n = m.sequence;
    if (channel == wire::kChannelReliable) {
        seen = n <= keys.lastReliable;
        if (!seen) keys.lastReliable = n;
    } else if (n > keys.highestDatagram) {
        const uint64_t shift = n - keys.highestDatagram;
        if (keys.highestDatagram == 0) keys.seenBelow = 0;
        else keys.seenBelow = shift > 64 ? 0 : ((shift == 64 ? 0 : keys.seenBelow << shift) | (1ULL << (shift - 1)));
        keys.highestDatagram = n;
    } else {
        const uint64_t back = keys.highestDatagram - n;
        const uint64_t bit = back == 0 || back > 64 ? 0 : 1ULL << (back - 1);
        seen = bit == 0 || (keys.seenBelow & bit) != 0;
        if (!seen) keys.seenBelow |= bit;
    }
    if (seen) {
        ++replayed;
        NetLogDropped("dropped game data from " + from + ": a replay, or too old (" + std::to_string(replayed.load()) +
                      " so far)");
        return false;
    }
    return true;
}

void SessionEngine::Configure(ENetPeer* peer) {
    // ENet's default gives up on a silent peer after 5 s or less (its resends
    // double): an outage the race means to survive would end the session first.
    enet_peer_timeout(peer, 0, settings.peerTimeoutMs, settings.peerTimeoutMs);
    // Nor may ENet's congestion guess drop our datagrams after a loss: the game
    // sends a few small ones a frame and repeats what is not acknowledged.
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
}

void SessionEngine::Deliver(uint32_t member, const std::vector<uint8_t>& payload, const std::string& from) {
    if (gameInbox.size() >= kMaxGameInbox) {
        NetLogDropped("dropped game data from " + from + ": too much waiting");
        return;
    }
    gameInbox.push_back(Received{member, payload});
}

void SessionEngine::HandleEvent(ENetEvent& e) {
    const std::string from = AddressText(e.peer->address);
    switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT:
        if (hosting) {
            // Its cookie was checked before ENet took it (InterceptHost).
            PeerState fresh;  // not admitted, no member number, no keys yet
            fresh.connectedAt = SteadyMs();
            peers[e.peer] = fresh;
            Configure(e.peer);
        } else if (e.peer == server) {
            connected = true;
            Configure(server);
            Send(server, wire::EncodeJoinRequest(desc.application, desc.instance, memberPublic));
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE: {
        wire::Message m;
        std::string why;
        if (!wire::Decode(e.packet->data, e.packet->dataLength, m, why)) {
            NetLogDropped("dropped a packet from " + from + ": " + why);
        } else if (m.type == wire::Type::GameData && (hosting ? peers.count(e.peer) != 0 : e.peer == server) &&
                   !Accept(hosting ? peers[e.peer].keys : memberKeys, m, e.channelID, e.packet->data,
                           e.packet->dataLength, from)) {
            // told and counted by Accept
        } else if (hosting) {
            HandleHostPacket(e.peer, m);
        } else if (e.peer == server) {
            HandleMemberPacket(m);
        } else {
            NetLogDropped("ignored a packet from " + from + ": not the session's host");
        }
        enet_packet_destroy(e.packet);
        break;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
        if (hosting) {
            const auto it = peers.find(e.peer);
            if (it == peers.end()) break;
            const bool wasAdmitted = it->second.admitted;
            peers.erase(it);
            RemovePlayersOf(e.peer);
            if (wasAdmitted) silent.store(e.data != wire::kGoodbye);
            NetLog("member " + from + (e.data == wire::kGoodbye ? " left the session" : " went silent and was let go"));
        } else if (e.peer == server) {
            silent.store(e.data != wire::kGoodbye);
            lost.store(true);
            server = nullptr;
            NetLog("the session's host " + from + (e.data == wire::kGoodbye ? " is gone" : " went silent"));
        }
        break;
    default: break;
    }
}

void SessionEngine::HandleHostPacket(ENetPeer* peer, const wire::Message& m) {
    const std::string from = AddressText(peer->address);
    const auto it = peers.find(peer);
    if (it == peers.end()) {
        NetLogDropped("ignored a packet from " + from + ": not in the session");
        return;
    }
    PeerState& state = it->second;
    if (!state.admitted) {
        if (m.type != wire::Type::JoinRequest) {
            NetLogDropped("ignored a packet from " + from + ": not in the session");
            return;
        }
        // An all-zero instance comes from a join by address: the address names the session.
        if (!(m.application == desc.application) || !(m.instance == desc.instance || IsZero(m.instance))) {
            NetLog("refused a join from " + from + ": another session");
            Send(peer, wire::EncodeJoinRefused(kRefusedOtherSession));
            return;
        }
        const auto members = std::count_if(peers.begin(), peers.end(),
                                           [](const auto& p) { return p.second.admitted; });
        if (players.size() >= desc.maxPlayers || members >= static_cast<long>(desc.maxPlayers)) {
            NetLog("refused a join from " + from + ": the session is full");
            Send(peer, wire::EncodeJoinRefused(kRefusedFull));
            return;
        }
        // Our half of the key exchange for this member; the secret half is
        // needed only for this one derivation.
        wire::PublicKey ours{};
        uint8_t secret[wire::kKeyBytes];
        crypto_kx_keypair(ours.data(), secret);
        const int derived = crypto_kx_server_session_keys(state.keys.rx.data(), state.keys.tx.data(), ours.data(),
                                                          secret, m.publicKey.data());
        sodium_memzero(secret, sizeof secret);
        if (derived != 0) {
            NetLog("refused a join from " + from + ": its public key is unusable");
            Send(peer, wire::EncodeJoinRefused(kRefusedOtherSession));
            return;
        }
        state.keys.ready = true;
        state.admitted = true;
        state.member = ++lastMember;
        silent.store(false);
        Send(peer, wire::EncodeJoinAccept(CurrentDesc(), ours));
        NetLog("member " + from + " joined the session");
        return;
    }
    switch (m.type) {
    case wire::Type::CreatePlayerRequest: {
        if (players.size() >= desc.maxPlayers) {
            Send(peer, wire::EncodeCreatePlayerReply(m.requestId, false, 0));
            return;
        }
        const uint32_t id = NewPlayerId();
        players.push_back({id, m.player.shortName, m.player.longName});
        owner[id] = peer;
        Send(peer, wire::EncodeCreatePlayerReply(m.requestId, true, id));
        return;
    }
    case wire::Type::PlayerListRequest:
        Send(peer, wire::EncodePlayerListReply(m.requestId, players));
        return;
    case wire::Type::GameData: Deliver(state.member, m.payload, from); return;
    case wire::Type::Pong: {
        const auto out = pingsOut.find(m.requestId);
        if (out == pingsOut.end()) return;  // late, or not one of ours
        roundTrips.push_back(SteadyMs() - out->second);
        pingsOut.erase(out);
        return;
    }
    default:
        NetLogDropped("ignored a packet from " + from + ": not a request to the host");
        return;
    }
}

void SessionEngine::HandleMemberPacket(const wire::Message& m) {
    switch (m.type) {
    case wire::Type::JoinAccept:
        if (joinAnswered) break;
        if (!(m.desc.application == desc.application) ||
            !(m.desc.instance == desc.instance || IsZero(desc.instance))) {
            NetLog("the host answered for another session");
            joinAnswered = true;
            return;
        }
        joinAnswered = true;
        if (crypto_kx_client_session_keys(memberKeys.rx.data(), memberKeys.tx.data(), memberPublic.data(),
                                          memberSecret, m.publicKey.data()) != 0) {
            NetLog("the host's public key is unusable");
            return;
        }
        sodium_memzero(memberSecret, sizeof memberSecret);
        memberKeys.ready = true;
        desc = m.desc;
        joinAccepted = true;
        return;
    case wire::Type::JoinRefused:
        if (joinAnswered) break;
        NetLog(m.reason == kRefusedFull ? "the host refused the join: the session is full"
                                        : "the host refused the join");
        // A full session may have room soon (a member that left without its
        // goodbye is let go when ENet gives up on it): that one is tried again.
        joinAnswered = true;
        refused = m.reason != kRefusedFull;
        return;
    case wire::Type::CreatePlayerReply:
    case wire::Type::PlayerListReply: {
        const auto r = replies.find(m.requestId);
        if (r == replies.end() || r->second.arrived) break;
        r->second.arrived = true;
        r->second.message = m;
        return;
    }
    case wire::Type::GameData:
        if (!joinAccepted) break;
        Deliver(1, m.payload, "the host");
        return;
    case wire::Type::Ping:
        if (!joinAccepted) break;
        Send(server, wire::EncodePong(m.requestId), true);
        return;
    default: break;
    }
    NetLog("ignored an unexpected packet from the host");
}

void SessionEngine::DrainDiscovery() {
    uint8_t buffer[wire::kMaxPacket];
    // The cap of 64 datagrams per pass keeps a burst of enumerations from holding the lock; the
    // rest wait in the socket for the next pass.
    for (int n = 0; n < 64; ++n) {
        ENetAddress from{};
        ENetBuffer b{};
        b.data = buffer;
        b.dataLength = sizeof buffer;
        const int got = enet_socket_receive(discovery, &from, &b, 1);
        if (got == 0) return;  // nothing waits
        // Failed reads use up the count as well, so a lasting error cannot trap the loop.
        if (got < 0) continue;  // an error or an oversized datagram: it is gone
        wire::Message m;
        std::string why;
        if (!wire::Decode(buffer, static_cast<size_t>(got), m, why)) {
            NetLogDropped("dropped an enumeration packet from " + AddressText(from) + ": " + why);
            continue;
        }
        if (m.type != wire::Type::EnumRequest) {
            NetLogDropped("dropped an enumeration packet from " + AddressText(from) + ": not a request");
            continue;
        }
        // Dropped without a log line, because hosts of different programs may share the port and
        // this is ordinary traffic.
        if (!(m.application == desc.application)) continue;  // another program's enumeration
        // Answered from the session socket, so that the answer names where to join.
        const std::vector<uint8_t> reply = wire::EncodeEnumReply(m.requestId, CurrentDesc());
        ENetBuffer rb{};
        rb.data = const_cast<uint8_t*>(reply.data());
        rb.dataLength = reply.size();
        enet_socket_send(host->socket, &from, &rb, 1);
    }
}

void SessionEngine::Housekeeping() {
    const uint32_t now = SteadyMs();
    // Half-open peers: answered by ENet, handshake not completed. A slot is known
    // by its connect id, so that a slot taken again starts its own time.
    for (size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* p = &host->peers[i];
        const bool halfOpen =
            p->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p->state == ENET_PEER_STATE_CONNECTION_PENDING;
        if (!halfOpen) {
            halfOpenSince.erase(p);
            continue;
        }
        auto [it, fresh] = halfOpenSince.try_emplace(p, HalfOpen{p->connectID, now});
        if (!fresh && it->second.connectId != p->connectID) it->second = HalfOpen{p->connectID, now};
        if (now - it->second.since >= settings.halfOpenMs) {
            ++halfOpenCut;
            enet_peer_reset(p);  // silently: nobody is there to tell
            halfOpenSince.erase(it);
        }
    }
    NetFlushDropped();
    if (cookiesSent != cookiesReported && now - cookiesReportedAt >= 1000) {
        NetLog("answered " + std::to_string(cookiesSent - cookiesReported) +
               " connects without a cookie with one, and kept nothing of them");
        cookiesReported = cookiesSent;
        cookiesReportedAt = now;
    }
    if (halfOpenCut > 0 && now - halfOpenReportedAt >= 1000) {
        NetLog("let go of " + std::to_string(halfOpenCut) + " connections that never completed");
        halfOpenCut = 0;
        halfOpenReportedAt = now;
    }
    for (auto it = peers.begin(); it != peers.end();) {
        if (!it->second.admitted && now - it->second.connectedAt > settings.connectTimeoutMs) {
            NetLog("disconnected " + AddressText(it->first->address) + ": it did not join in time");
            enet_peer_disconnect_now(it->first, 0);
            it = peers.erase(it);
        } else {
            ++it;
        }
    }
}

// Draws until the id is neither 0, which goes with a refused request, nor in use by a player of a
// member or of the host. Needs the session lock, as it reads the owner table.
uint32_t SessionEngine::NewPlayerId() {
    static std::mt19937 random{std::random_device{}()};
    for (;;) {
        const uint32_t id = random();
        if (id != 0 && owner.find(id) == owner.end()) return id;
    }
}

// For callers without the lock. Code already holding it must use CurrentDesc, since a std::mutex
// cannot be taken twice by one thread.
SessionDesc SessionEngine::Description() {
    std::lock_guard<std::mutex> g(lock);
    return CurrentDesc();
}

SessionDesc SessionEngine::CurrentDesc() const {
    SessionDesc d = desc;
    // Only the host knows the live count, so it is filled in at each call; a member returns the
    // description as it stands.
    if (hosting) d.currentPlayers = static_cast<uint32_t>(players.size());
    return d;
}

bool SessionEngine::Request(const std::vector<uint8_t>& bytes, uint32_t requestId,
                            wire::Message& reply) {
    std::unique_lock<std::mutex> g(lock);
    if (!server || lost.load()) return false;
    replies[requestId] = Reply{};
    Send(server, bytes);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.requestTimeoutMs);
    changed.wait_until(g, deadline, [&] { return replies[requestId].arrived || lost.load(); });
    const Reply r = replies[requestId];
    replies.erase(requestId);
    if (!r.arrived) NetLog("no answer from the session's host");
    reply = r.message;
    return r.arrived;
}

// The host changes its own tables directly; a member asks the host and waits, so there the call
// can take up to replyTimeoutMs.
bool SessionEngine::CreatePlayer(uint32_t* id, const std::string& shortName,
                                 const std::string& longName) {
    if (hosting) {
        std::lock_guard<std::mutex> g(lock);
        if (players.size() >= desc.maxPlayers) return false;
        const uint32_t newId = NewPlayerId();
        players.push_back({newId, shortName, longName});
        // A null peer marks the player as the host's own, so no member's departure removes it.
        owner[newId] = nullptr;
        if (id) *id = newId;
        return true;
    }
    uint32_t requestId;
    {
        std::lock_guard<std::mutex> g(lock);
        // The lock is held only to take a number, because Request takes it again itself.
        requestId = nextRequest++;
    }
    wire::Message reply;
    if (!Request(wire::EncodeCreatePlayerRequest(requestId, shortName, longName), requestId, reply))
        return false;
    // Answers are matched by id alone, so the type is checked here before its fields are used.
    if (reply.type != wire::Type::CreatePlayerReply || !reply.ok) return false;
    if (id) *id = reply.playerId;
    return true;
}

// A member keeps no player table of its own; each call fetches the host's list as it stands when
// the host answers. On failure the output is left as it was.
bool SessionEngine::ListPlayers(std::vector<PlayerInfo>& out) {
    if (hosting) {
        std::lock_guard<std::mutex> g(lock);
        out = players;
        return true;
    }
    uint32_t requestId;
    {
        std::lock_guard<std::mutex> g(lock);
        requestId = nextRequest++;
    }
    wire::Message reply;
    if (!Request(wire::EncodePlayerListRequest(requestId), requestId, reply)) return false;
    if (reply.type != wire::Type::PlayerListReply) return false;
    out = reply.players;
    return true;
}

bool SessionEngine::SendGameData(const std::vector<uint8_t>& payload, bool datagram) {
    if (payload.empty() || payload.size() > wire::kMaxGameData) return false;
    const uint8_t channel = datagram ? wire::kChannelDatagram : wire::kChannelReliable;
    std::lock_guard<std::mutex> g(lock);
    // Each one sealed under the key of the member it goes to.
    const auto sealed = [&](Keys& k) { return wire::EncodeGameData(payload, channel, ++k.sent[channel], k.tx); };
    if (hosting) {
        bool any = false;
        for (auto& p : peers) {
            if (!p.second.admitted) continue;
            Send(p.first, sealed(p.second.keys), datagram);
            any = true;
        }
        return any;
    }
    if (!server || lost.load() || !memberKeys.ready) return false;
    Send(server, sealed(memberKeys), datagram);
    return true;
}

bool SessionEngine::ReceiveGameData(std::vector<uint8_t>& out, uint32_t member) {
    std::lock_guard<std::mutex> g(lock);
    // What a member before this one sent is of no use to whoever asks now.
    while (!gameInbox.empty()) {
        Received& r = gameInbox.front();
        if (member == 0 || r.member == member) {
            out = std::move(r.bytes);
            gameInbox.pop_front();
            return true;
        }
        gameInbox.pop_front();
    }
    return false;
}

uint32_t SessionEngine::Member() const {
    if (!hosting) return lost.load() ? 0 : 1;
    std::lock_guard<std::mutex> g(lock);
    uint32_t latest = 0;
    for (const auto& p : peers)
        if (p.second.admitted) latest = std::max(latest, p.second.member);
    return latest;
}

bool SessionEngine::PeerGone(uint32_t member) const {
    if (!hosting) return lost.load();
    std::lock_guard<std::mutex> g(lock);
    for (const auto& p : peers)
        if (p.second.admitted && (member == 0 || p.second.member == member)) return false;
    return true;
}

void SessionEngine::RemovePlayersOf(ENetPeer* peer) {
    // A member's players go with it.
    for (auto o = owner.begin(); o != owner.end();) {
        if (o->second == peer) {
            players.erase(std::remove_if(players.begin(), players.end(),
                                         [&](const PlayerInfo& p) { return p.id == o->first; }),
                          players.end());
            o = owner.erase(o);
        } else {
            ++o;
        }
    }
}

void SessionEngine::DropMembers(uint32_t member) {
    if (!hosting) return;
    std::lock_guard<std::mutex> g(lock);
    for (auto it = peers.begin(); it != peers.end();) {
        ENetPeer* peer = it->first;
        if (member != 0 && it->second.member != member) {
            ++it;
            continue;
        }
        RemovePlayersOf(peer);  // as when it leaves by itself
        NetLog("let go of member " + AddressText(peer->address));
        enet_peer_disconnect_now(peer, 0);
        it = peers.erase(it);
    }
}

bool SessionEngine::MeasureRoundTrip(int samples, uint32_t timeoutMs, Transport::RoundTrip& out) {
    if (!hosting || samples < 1) return false;
    const uint32_t start = SteadyMs();
    uint32_t nextId = 1, sentAt = 0;
    int sent = 0;
    std::unique_lock<std::mutex> g(lock);
    roundTrips.clear();
    pingsOut.clear();
    // One probe every 20 ms, each on its own, so that no probe waits behind another.
    while (static_cast<int>(roundTrips.size()) < samples && SteadyMs() - start < timeoutMs) {
        const uint32_t now = SteadyMs();
        if ((sent == 0 || now - sentAt >= 20) && sent < 4 * samples) {
            for (const auto& p : peers) {
                if (!p.second.admitted) continue;
                pingsOut[nextId] = now;
                Send(p.first, wire::EncodePing(nextId), true);
            }
            ++nextId;
            ++sent;
            sentAt = now;
        }
        changed.wait_for(g, std::chrono::milliseconds(5));
    }
    pingsOut.clear();
    const std::vector<uint32_t> got = roundTrips;
    roundTrips.clear();
    g.unlock();
    if (got.empty()) return false;
    uint64_t sum = 0;
    for (uint32_t t : got) sum += t;
    out.samples = static_cast<int>(got.size());
    out.meanMs = static_cast<uint32_t>((sum + got.size() / 2) / got.size());
    out.jitterMs = 0;
    for (uint32_t t : got) out.jitterMs = std::max(out.jitterMs, t > out.meanMs ? t - out.meanMs : out.meanMs - t);
    return true;
}

}  // namespace plat::net
