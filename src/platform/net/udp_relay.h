// udp_relay.h - a UDP relay between one client and one target that delays,
// reorders and drops datagrams on the way, both directions: a poor network
// made on loopback, for tests and the playtest tool. The client sends to
// Address() instead of the target; everything the target answers goes back to
// the last client heard from.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace plat::net {

struct RelayImpairment {
    int delayMs = 0;      // every datagram waits this long ...
    int jitterMs = 0;     // ... plus or minus up to this, so that datagrams overtake each other
    int lossPercent = 0;  // this share of datagrams is dropped (0-100)
    uint32_t seed = 1;    // of the drop and jitter choices
};

class UdpRelay {
public:
    // Null (after a log line) when the target is not an IPv4 "HOST:PORT" or no socket can be bound.
    static std::unique_ptr<UdpRelay> Start(const std::string& targetHostAndPort, const RelayImpairment& how);
    ~UdpRelay();  // stops the relay; datagrams still waiting are dropped
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    // Where the client sends: "127.0.0.1:PORT".
    std::string Address() const;
    // From now on, for ms milliseconds, every datagram is dropped both ways (also
    // those already on their way): a partition of the link. Any thread.
    void Partition(int ms);
    // Datagrams passed on and dropped so far, both directions.
    uint64_t Passed() const;
    uint64_t Dropped() const;

private:
    UdpRelay() = default;
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace plat::net
