// transport.cpp - the transport object: its two connection services, the
// broadcast enumeration of sessions, open and close, players (see
// session_transport.h).
#include <sodium.h>

#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/language.h"
#include "platform/net/session_engine.h"
#include "platform/net/session_transport.h"
#include "platform/net/wire.h"

namespace plat::net {
namespace {

// Guards currentSettings. Both accessors copy the whole struct under this lock, so a reader never
// sees half of one setting and half of another.
std::mutex settingsLock;
TransportSettings currentSettings;

struct Service {
    ServiceKind kind;
    const char* name;
};
constexpr Service kServices[] = {
    {ServiceKind::Lan, "TCP/IP"},
    {ServiceKind::ThisComputer, TrNoop("net", "このコンピュータのみ (ループバック)")},
};

// At most this many different sessions are remembered from one enumeration; a
// flood of forged answers cannot grow the table beyond it.
constexpr size_t kMaxSeen = 1024;

// One generator serves every caller in the process. It is seeded once, on first use, and the mutex
// is needed because std::mt19937 may not be called from two threads at once.
uint32_t RandomU32() {
    static std::mutex m;
    static std::mt19937 random{std::random_device{}()};
    std::lock_guard<std::mutex> g(m);
    return random();
}

}  // namespace

void SetTransportSettings(const TransportSettings& settings) {
    std::lock_guard<std::mutex> g(settingsLock);
    currentSettings = settings;
}

TransportSettings GetTransportSettings() {
    std::lock_guard<std::mutex> g(settingsLock);
    return currentSettings;
}

// Fills the 16 bytes from four 32-bit draws, low byte first: a draw of 0x11223344 at i = 4 puts
// 0x44 in bytes[4] and 0x11 in bytes[7]. No version or variant bits are set.
Guid RandomGuid() {
    Guid g;
    for (int i = 0; i < 16; i += 4) {
        const uint32_t v = RandomU32();
        for (int k = 0; k < 4; ++k) g.bytes[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    return g;
}

// What one enumeration leaves for Open: the addresses resolved by InitializeConnection and, for
// each session that answered, its instance and the address the answer came from.
struct Transport::Seen {
    ServiceAddresses where;
    std::vector<std::pair<Guid, ENetAddress>> hosts;
};

std::unique_ptr<Transport> Transport::Create() {
    // Runs once per process, and the result is kept: after a failure every later Create returns
    // null too. sodium_init gives 1 when it was already initialised, hence the test for >= 0.
    static const bool started = enet_initialize() == 0 && sodium_init() >= 0;
    if (!started) return nullptr;
    std::unique_ptr<Transport> t(new Transport);
    // A snapshot: a later SetTransportSettings reaches only transports created after it.
    t->settings = GetTransportSettings();
    t->seen = std::make_unique<Seen>();
    return t;
}

// Ends the session first, while the transport's other members still exist, whatever order they are
// declared in.
Transport::~Transport() { session.reset(); }

bool Transport::EnumConnections(
    const std::function<bool(const ConnectionData&, const char*)>& callback) {
    for (const Service& s : kServices) {
        ConnectionData d;
        d.kind = s.kind;
        // A callback that returns false ends the listing early; the method still returns true.
        if (!callback(d, Tr("net", s.name))) break;
    }
    return true;
}

bool Transport::InitializeConnection(const ConnectionData& data) {
    // Resolved into a local first, so a failure leaves the earlier connection and its list of
    // hosts as they were.
    ServiceAddresses where;
    if (!ResolveServiceAddresses(data.kind, settings, where)) return false;
    connection = data;
    seen->where = where;
    // The remembered hosts were found through the previous service, so they must not be joined
    // through the new one.
    seen->hosts.clear();
    initialised = true;
    return true;
}

// Blocks the caller for up to timeoutMs and calls back on the same thread: (desc, false) once for
// each new session, then (nullptr, true) at the end unless the callback stopped it. Needs
// InitializeConnection first.
bool Transport::EnumSessions(const SessionDesc& filter, uint32_t timeoutMs,
                             const std::function<bool(const SessionDesc*, bool)>& callback) {
    if (!initialised) return false;
    if (timeoutMs == 0) timeoutMs = settings.enumTimeoutMs;
    // Cleared before anything can fail, so after a failed enumeration Open finds no session to
    // join.
    seen->hosts.clear();
    const ServiceAddresses& where = seen->where;

    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL) return false;
    ENetAddress bind = where.clientBind;
    // Port 0 lets the system pick a free port; the answers come back to it.
    bind.port = 0;
    // The receive loop below reads until nothing is waiting, which needs a non-blocking socket.
    // Sending to a broadcast address is refused without the broadcast option.
    if (enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1) != 0 ||
        enet_socket_set_option(s, ENET_SOCKOPT_BROADCAST, 1) != 0 ||
        enet_socket_bind(s, &bind) != 0) {
        NetLog("cannot open a socket to enumerate on " + AddressText(bind));
        enet_socket_destroy(s);
        return false;
    }
    // Hosts send this number back, so a late answer to an earlier enumeration is told apart from
    // an answer to this one.
    const uint32_t nonce = RandomU32();
    const std::vector<uint8_t> request = wire::EncodeEnumRequest(nonce, filter.application);
    // True when at least one target took the request, so one unreachable network does not fail the
    // whole enumeration.
    auto sendRequest = [&] {
        bool any = false;
        for (uint32_t target : where.broadcastTargets) {
            ENetAddress to{};
            to.host = target;
            to.port = settings.discoveryPort;
            ENetBuffer b{};
            // ENetBuffer has no const pointer; sending only reads the bytes.
            b.data = const_cast<uint8_t*>(request.data());
            b.dataLength = request.size();
            if (enet_socket_send(s, &to, &b, 1) > 0) any = true;
        }
        return any;
    };
    if (!sendRequest()) {
        NetLog("cannot send the enumeration request");
        enet_socket_destroy(s);
        return false;
    }

    // The request goes out three times over the time-out, in case one is lost.
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    int resent = 0;
    bool stopped = false;
    uint8_t buffer[wire::kMaxPacket];
    while (!stopped) {
        const auto now = clock::now();
        if (now >= deadline) break;
        // With timeoutMs = 900 the request goes out at 0, 300 and 600 ms, which leaves the last
        // third for answers to the last one.
        const auto nextSend = start + std::chrono::milliseconds(timeoutMs * (resent + 1) / 3);
        if (resent < 2 && now >= nextSend) {
            // Unlike the first send, a failed resend is not an error: answers to an earlier one
            // may still come.
            sendRequest();
            ++resent;
            continue;
        }
        const auto until = resent < 2 ? std::min(nextSend, deadline) : deadline;
        // The cast cuts off part milliseconds, so 0.4 ms becomes 0. Waiting at least 1 ms keeps
        // the loop from spinning until the moment arrives.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        enet_socket_wait(s, &condition, static_cast<enet_uint32>(wait > 0 ? wait : 1));
        // At most 256 datagrams per wake-up, so that a steady stream of them cannot hold off the
        // deadline and the resends.
        for (int n = 0; n < 256 && !stopped; ++n) {
            ENetAddress from{};
            ENetBuffer b{};
            b.data = buffer;
            b.dataLength = sizeof buffer;
            const int got = enet_socket_receive(s, &from, &b, 1);
            // ENet returns 0 when nothing is waiting. A negative result is an error of this one
            // receive, so the loop goes on to the next.
            if (got == 0) break;
            if (got < 0) continue;
            wire::Message m;
            std::string why;
            if (!wire::Decode(buffer, static_cast<size_t>(got), m, why)) {
                NetLogDropped("dropped an enumeration answer from " + AddressText(from) + ": " + why);
                continue;
            }
            if (m.type != wire::Type::EnumReply || m.requestId != nonce) continue;  // not ours
            if (!(m.desc.application == filter.application)) {
                NetLogDropped("dropped an enumeration answer from " + AddressText(from) +
                              ": another program's session");
                continue;
            }
            // A host can answer each of the three requests, and over several targets. Only the
            // first answer for an instance counts, and its address is the one kept.
            bool known = false;
            for (const auto& h : seen->hosts) known = known || h.first == m.desc.instance;
            if (known || seen->hosts.size() >= kMaxSeen) continue;
            // Stored before the callback runs, so the session on which the callback stops can
            // still be joined.
            seen->hosts.emplace_back(m.desc.instance, from);
            if (!callback(&m.desc, false)) stopped = true;
        }
    }
    enet_socket_destroy(s);
    NetFlushDropped();
    if (!stopped) callback(nullptr, true);
    return true;
}

// Joins a session found by the last EnumSessions or hosts a new one. A transport holds one session
// at a time, so Close must come before the next Open.
bool Transport::Open(const SessionDesc& desc, OpenMode mode) {
    if (!initialised || session) return false;
    if (mode == OpenMode::Join) {
        // Points into seen->hosts, which must not change before Join has been given the address.
        const ENetAddress* at = nullptr;
        for (const auto& h : seen->hosts)
            if (h.first == desc.instance) at = &h.second;
        if (!at) {
            NetLog("that session was not seen by the last enumeration");
            return false;
        }
        session = SessionEngine::Join(seen->where, settings, *at, desc, nullptr);
        return session != nullptr;
    }
    if (desc.maxPlayers < 1 || desc.maxPlayers > uint32_t(kMaxPlayersLimit)) return false;
    // Built afresh rather than copied: only flags, application, player limit and name come from
    // the caller. The instance is drawn anew, so hosting twice with the same desc gives two
    // distinct sessions.
    SessionDesc d;
    d.flags = desc.flags;
    d.application = desc.application;
    d.instance = RandomGuid();
    d.maxPlayers = desc.maxPlayers;
    const std::string name = wire::BoundedName(desc.name, kSessionNameMax);
    if (!wire::IsPrintableUtf8(name)) {
        NetLog("a session name must be printable text");
        return false;
    }
    // Copies no terminating zero; the name ends where the bytes of the fresh d are already zero.
    std::copy(name.begin(), name.end(), d.name);
    session = SessionEngine::Host(seen->where, settings, d);
    return session != nullptr;
}

bool Transport::Close() {
    const bool was = session != nullptr;
    session.reset();
    return was;
}

bool Transport::IsOpen() const { return session != nullptr; }

SessionDesc Transport::OpenDescription() const {
    return session ? session->Description() : SessionDesc{};
}

std::string Transport::HostAddress() const { return session ? session->HostAddress() : ""; }

// Names that are too long are cut, not refused, and a null name becomes an empty one, which passes
// the check for printable text.
bool Transport::CreatePlayer(uint32_t* id, const char* shortName, const char* longName) {
    if (!session || session->Lost()) return false;
    // Names travel to every member, which drops anything but printable text.
    const std::string s = wire::BoundedName(shortName, kPlayerNameMax);
    const std::string l = wire::BoundedName(longName, kPlayerNameMax);
    if (!wire::IsPrintableUtf8(s) || !wire::IsPrintableUtf8(l)) {
        NetLog("a player name must be printable text");
        return false;
    }
    return session->CreatePlayer(id, s, l);
}

bool Transport::EnumPlayers(const std::function<bool(const PlayerInfo&)>& callback) {
    if (!session || session->Lost()) return false;
    // The whole list is fetched before the first callback, so the callbacks run over a copy that
    // no longer depends on the session.
    std::vector<PlayerInfo> list;
    if (!session->ListPlayers(list)) return false;
    for (const PlayerInfo& p : list)
        if (!callback(p)) break;
    return true;
}

// Joins by address without an enumeration, so InitializeConnection is not needed. Blocks until it
// has joined, been refused or cancelled, or used up its tries.
bool Transport::OpenAt(const std::string& hostAndPort, const Guid& application,
                       const std::function<void(int, int)>& attempt, const std::atomic<bool>* cancel) {
    if (session) return false;
    // Splits at the last colon. The port must be one to five digits, which also keeps std::stoul
    // from throwing: "host:2300" passes, "host:123456" does not.
    const size_t colon = hostAndPort.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= hostAndPort.size() ||
        colon + 1 + 5 < hostAndPort.size() ||
        hostAndPort.find_first_not_of("0123456789", colon + 1) != std::string::npos) {
        NetLog("not HOST:PORT: " + hostAndPort);
        return false;
    }
    const unsigned long port = std::stoul(hostAndPort.substr(colon + 1));
    const std::string name = hostAndPort.substr(0, colon);
    ENetAddress at{};
    // The port is tested first, so a bad one costs no name lookup, which can block.
    if (port == 0 || port > 65535 || enet_address_set_host(&at, name.c_str()) != 0) {
        NetLog("cannot find the host " + hostAndPort);
        return false;
    }
    at.port = static_cast<enet_uint16>(port);
    ServiceAddresses where;
    where.clientBindAny = true;
    SessionDesc d;
    d.application = application;  // instance all zero: whatever session the address hosts
    // A lossy link may eat the connect and ENet's resends of it: start over a few
    // times, but not after the host has said no.
    const int attempts = settings.joinAttempts < 1 ? 1 : settings.joinAttempts;
    // A null cancel means the call cannot be cancelled. The flag is read afresh each time, so
    // another thread may set it during the wait.
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    for (int n = 1; n <= attempts && !session && !cancelled(); ++n) {
        if (attempt) attempt(n, attempts);
        const auto started = std::chrono::steady_clock::now();
        bool refused = false;
        session = SessionEngine::Join(where, settings, at, d, &refused, cancel);
        if (refused) break;
        if (!session && n < attempts && !cancelled()) {
            NetLog("trying again to join " + hostAndPort);
            // An answer of "full" comes at once: the tries still spread over
            // attempts x connectTimeoutMs.
            const auto next = started + std::chrono::milliseconds(settings.connectTimeoutMs);
            // Sleeps in slices of 20 ms so that a cancel is noticed quickly.
            while (!cancelled() && std::chrono::steady_clock::now() < next)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (session && cancelled()) session.reset();  // given up just as it joined: leave again
    return session != nullptr;
}

bool Transport::SendGameData(const std::vector<uint8_t>& payload) {
    return session && session->SendGameData(payload, false);
}

bool Transport::SendGameDatagram(const std::vector<uint8_t>& payload) {
    return session && session->SendGameData(payload, true);
}

bool Transport::ReceiveGameData(std::vector<uint8_t>& out, uint32_t member) {
    return session && session->ReceiveGameData(out, member);
}

uint32_t Transport::Member() const { return session ? session->Member() : 0; }

// Without a session the peer counts as gone, while the other queries answer false or 0, so a
// caller waiting for a peer does not wait on a closed transport.
bool Transport::PeerGone(uint32_t member) const { return !session || session->PeerGone(member); }

bool Transport::PeerSilent() const { return session && session->PeerSilent(); }

void Transport::DropMembers(uint32_t member) {
    if (session) session->DropMembers(member);
}

// Both counts come from the open session, so they read 0 once it is closed.
uint64_t Transport::ForgedDropped() const { return session ? session->Forged() : 0; }
uint64_t Transport::ReplaysDropped() const { return session ? session->Replayed() : 0; }

bool Transport::MeasureRoundTrip(int samples, uint32_t timeoutMs, RoundTrip& out) {
    return session && session->MeasureRoundTrip(samples, timeoutMs, out);
}

}  // namespace plat::net
