// host_address.cpp - a typed host read into its parts, and its look-up on a
// thread of its own (see host_address.h).
#include "platform/net/host_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace plat::net {
namespace {

constexpr size_t kMaxNameLength = 253;  // the longest name DNS carries

// inet_pton wants all four decimal parts, so "10.1" is no address here; ParseHostAddress then
// takes it for a name.
bool IsIpv4(const std::string& s) {
    in_addr a{};
    return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

// An IPv6 address, with a zone ("fe80::1%eth0") allowed.
bool IsIpv6(const std::string& s) {
    // inet_pton does not read a zone, so it is cut off first; without a '%' find gives npos and
    // the whole text stays.
    const std::string bare = s.substr(0, s.find('%'));
    if (bare.size() + 1 == s.size()) return false;  // a '%' with no zone after it
    in6_addr a{};
    return inet_pton(AF_INET6, bare.c_str(), &a) == 1;
}

// Checks length and characters only; whether the name makes sense is left to the resolver. Letters
// outside ASCII are refused.
bool IsHostName(const std::string& s) {
    if (s.empty() || s.size() > kMaxNameLength) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_';
    });
}

// The limit of five digits keeps stoul from overflowing; "99999" gets past it and fails the range
// check. On failure `out` is left as it was.
bool ParsePort(const std::string& s, uint16_t& out) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long v = std::stoul(s);
    if (v < 1 || v > 65535) return false;
    out = static_cast<uint16_t>(v);
    return true;
}

LookupState SystemResolve(const std::string& name, std::string& ipv4) {
    addrinfo hints{};
    // Both families are asked for, so that a host with IPv6 alone can be told from an unknown
    // name.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0) {
        if (rc == EAI_NONAME
#ifdef EAI_NODATA
            || rc == EAI_NODATA
#endif
#ifdef EAI_ADDRFAMILY
            || rc == EAI_ADDRFAMILY
#endif
        )
            return LookupState::NotFound;
        return LookupState::Failed;
    }
    LookupState state = LookupState::NotFound;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
            ipv4 = text;
            state = LookupState::Found;
            break;
        }
        // No break here: an IPv4 address further down the list still wins over this state.
        if (a->ai_family == AF_INET6) state = LookupState::Ipv6Only;
    }
    freeaddrinfo(found);
    return state;
}

std::mutex resolverLock;
NameResolver resolverInUse;

NameResolver CurrentResolver() {
    std::lock_guard<std::mutex> g(resolverLock);
    // Hands out a copy, so a look-up under way keeps its resolver when SetNameResolver puts in
    // another.
    return resolverInUse ? resolverInUse : NameResolver(SystemResolve);
}

// The steady clock, so that setting the system's time cannot shorten or stretch a wait.
uint64_t SteadyNowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

// `out.host` is filled last and stays empty on any error, but kind and port may already be set by
// then: use `out` only after None.
HostAddressError ParseHostAddress(const std::string& text, uint16_t defaultPort, HostAddress& out) {
    out = HostAddress{};
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return HostAddressError::Empty;
    const std::string s = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    std::string host, port;
    if (s[0] == '[') {
        const size_t close = s.find(']');
        if (close == std::string::npos) return HostAddressError::BadForm;
        // For "[::1]:80", close is 4, so this takes the 3 characters "::1" and leaves ":80" as the
        // rest. "[]" gives an empty host, which IsIpv6 refuses.
        host = s.substr(1, close - 1);
        const std::string rest = s.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return HostAddressError::BadForm;
            port = rest.substr(1);
            if (port.empty()) return HostAddressError::BadPort;
        }
        if (!IsIpv6(host)) return HostAddressError::BadForm;
        out.kind = HostKind::Ipv6;
    } else if (std::count(s.begin(), s.end(), ':') >= 2) {
        // Only an IPv6 address has more than one colon; it takes a port in brackets only.
        if (!IsIpv6(s)) return HostAddressError::BadForm;
        host = s;
        out.kind = HostKind::Ipv6;
    } else {
        const size_t colon = s.find(':');
        host = s.substr(0, colon);
        if (colon != std::string::npos) {
            port = s.substr(colon + 1);
            if (port.empty()) return HostAddressError::BadPort;
        }
        if (IsIpv4(host)) out.kind = HostKind::Ipv4;
        else if (IsHostName(host)) out.kind = HostKind::Name;
        else return HostAddressError::BadForm;
    }
    out.port = defaultPort;
    if (!port.empty() && !ParsePort(port, out.port)) return HostAddressError::BadPort;
    out.host = host;
    return HostAddressError::None;
}

void SetNameResolver(NameResolver resolver) {
    std::lock_guard<std::mutex> g(resolverLock);
    resolverInUse = std::move(resolver);
}

// Owned jointly by the HostLookup and its thread, so it outlives whichever ends first. The state
// leaves Pending once, under the lock, and then stays.
struct HostLookup::Shared {
    std::mutex lock;
    LookupState state = LookupState::Pending;
    std::string ipv4;
};

HostLookup::HostLookup(const HostAddress& address, uint32_t timeoutMs)
    : shared(std::make_shared<Shared>()), port(address.port), deadlineMs(SteadyNowMs() + timeoutMs) {
    // A typed address is settled at once without a thread; no lock is needed, as nobody else has
    // `shared` yet.
    if (address.kind == HostKind::Ipv4) {
        shared->state = LookupState::Found;
        shared->ipv4 = address.host;
        return;
    }
    if (address.kind == HostKind::Ipv6) {
        shared->state = LookupState::Ipv6Only;
        return;
    }
    // Detached: getaddrinfo cannot be interrupted, so an abandoned look-up is
    // left to finish on its own; it holds only its own copy of what it needs.
    std::thread([s = shared, name = address.host, resolve = CurrentResolver()] {
        std::string ipv4;
        // Called without the lock, or Poll would block for as long as the resolver does.
        const LookupState state = resolve(name, ipv4);
        std::lock_guard<std::mutex> g(s->lock);
        if (s->state != LookupState::Pending) return;  // timed out meanwhile: the answer came too late
        // A resolver may not answer with the two states that belong to the wait itself; they count
        // as a failure.
        s->state = state == LookupState::Pending || state == LookupState::TimedOut ? LookupState::Failed : state;
        s->ipv4 = ipv4;
    }).detach();
}

HostLookup::~HostLookup() = default;

// The wait's end is noticed only here: an answer that comes after the deadline but before the next
// Poll still counts.
LookupState HostLookup::Poll() {
    std::lock_guard<std::mutex> g(shared->lock);
    if (shared->state == LookupState::Pending && SteadyNowMs() >= deadlineMs) shared->state = LookupState::TimedOut;
    return shared->state;
}

// Empty in every state but Found.
std::string HostLookup::Ipv4AndPort() const {
    std::lock_guard<std::mutex> g(shared->lock);
    return shared->state == LookupState::Found ? shared->ipv4 + ":" + std::to_string(port) : std::string();
}

}  // namespace plat::net
