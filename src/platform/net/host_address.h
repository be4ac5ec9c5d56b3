// host_address.h - a host typed by a player ("10.0.0.2", "10.0.0.2:42901",
// "host.example", "[2001:db8::1]:42901") read into its parts, and its name
// looked up off the caller's thread with a bounded wait, so that a slow or dead
// name server never holds up a picture or the keys.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat::net {

enum class HostKind : uint8_t { Ipv4, Ipv6, Name };

struct HostAddress {
    std::string host;  // without the brackets of an IPv6 address
    uint16_t port = 0;
    HostKind kind = HostKind::Name;
};

enum class HostAddressError : uint8_t {
    None,
    Empty,    // nothing typed
    BadForm,  // not an address nor a host name (a space, a stray bracket or colon)
    BadPort,  // a port that is not 1 to 65535
};

// "HOST", "HOST:PORT", "[IPV6]", "[IPV6]:PORT", or a bare IPv6 address (then
// without a port: its colons are its own). Blanks around it are ignored.
// defaultPort is used when none is given.
HostAddressError ParseHostAddress(const std::string& text, uint16_t defaultPort, HostAddress& out);

enum class LookupState : uint8_t {
    Pending,
    Found,     // ipv4 holds "A.B.C.D:PORT"
    NotFound,  // the name is not known
    Ipv6Only,  // the host has IPv6 addresses only (or was given as one)
    Failed,    // the look-up itself failed (no name server answered, ...)
    TimedOut,  // no answer within the wait
};

// The look-up the system does for a name: "A.B.C.D" of its first IPv4 address,
// or why there is none (Found, NotFound, Ipv6Only or Failed). Blocking; tests
// put their own in its place.
using NameResolver = std::function<LookupState(const std::string& name, std::string& ipv4)>;
void SetNameResolver(NameResolver resolver);  // empty: the system's (getaddrinfo)

// One look-up of a parsed address, on a thread of its own from construction.
// Dropping it before it is done abandons the look-up: its thread ends by itself
// once the system answers, and nothing of its answer is used.
class HostLookup {
public:
    HostLookup(const HostAddress& address, uint32_t timeoutMs);
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    // Where it stands now; TimedOut once the wait is over without an answer.
    LookupState Poll();
    // Once Found: "A.B.C.D:PORT", as the transport joins it.
    std::string Ipv4AndPort() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    uint16_t port = 0;
    uint64_t deadlineMs = 0;
};

}  // namespace plat::net
