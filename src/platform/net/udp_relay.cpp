// udp_relay.cpp - the impairing UDP relay (see udp_relay.h): one thread, two
// sockets (the client's side and the target's), and the datagrams in flight
// ordered by the time they are due.
#include "platform/net/udp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "platform/net/session_engine.h"

namespace plat::net {
namespace {

using Clock = std::chrono::steady_clock;

// More in flight than any game sends in a second or two; beyond it new ones drop.
constexpr size_t kMaxInFlight = 20000;
// Larger than any UDP payload over IPv4 (65507 bytes), so recvfrom never cuts a datagram short.
constexpr size_t kMaxDatagram = 65536;

// Port 0 in the zeroed address lets the kernel choose a free one. Non-blocking, because Receive
// reads until the socket is empty. On failure it returns -1 and leaves nothing open.
int BoundLoopbackSocket() {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

}  // namespace

// Receive puts each arriving datagram into inFlight under the time it is due, and Run sends it on
// from there. Once the thread runs, inFlight, client, haveClient and random belong to it alone and
// have no lock; other threads may touch only the atomics.
struct UdpRelay::State {
    RelayImpairment how;
    sockaddr_in target{};
    int clientSide = -1;  // the client sends here
    int targetSide = -1;  // we talk to the target from here
    uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> passed{0}, dropped{0};
    std::atomic<int64_t> partitionedUntil{0};  // steady-clock ms; 0: no partition

    static int64_t NowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }
    // A partition needs no timer to end: it is over as soon as the clock passes the stored time.
    bool Partitioned() const { return NowMs() < partitionedUntil.load(); }
    std::thread thread;

    struct Datagram {
        bool toTarget = true;
        std::vector<uint8_t> bytes;
    };
    // Keyed by due time, so begin() is always the next to send. Equal keys keep their order of
    // insertion, so without jitter datagrams leave in the order they came.
    std::multimap<Clock::time_point, Datagram> inFlight;
    sockaddr_in client{};
    bool haveClient = false;
    std::mt19937 random;

    void Receive(int fd, bool toTarget, uint8_t* buffer) {
        // Bounded, so that a busy socket cannot keep Run from sending what has fallen due.
        for (int n = 0; n < 256; ++n) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t got = recvfrom(fd, buffer, kMaxDatagram, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (got < 0) return;
            if (toTarget) {
                // Updated by every datagram from the client's side, even one dropped below, so
                // answers follow a client that changes its port.
                client = from;
                haveClient = true;
            }
            // The drop choice is made for every datagram, partitioned or not, so
            // that a partition leaves the same choices for what follows it.
            const bool lose = how.lossPercent > 0 && static_cast<int>(random() % 100) < how.lossPercent;
            if (lose || Partitioned() || inFlight.size() >= kMaxInFlight) {
                ++dropped;
                continue;
            }
            int wait = how.delayMs;
            // With jitterMs = 20 the draw is 0 to 40, less 20, so -20 to 20 is added to the delay.
            // A delay of 10 can then come out at -10, which the next step raises to 0.
            if (how.jitterMs > 0)
                wait += static_cast<int>(random() % static_cast<uint32_t>(2 * how.jitterMs + 1)) - how.jitterMs;
            if (wait < 0) wait = 0;
            // Copies exactly the bytes received, because the buffer is used again for the next
            // datagram.
            inFlight.emplace(Clock::now() + std::chrono::milliseconds(wait),
                             Datagram{toTarget, std::vector<uint8_t>(buffer, buffer + got)});
        }
    }

    // The relay thread's loop: send what is due, sleep until the next is due or something arrives,
    // then take in what arrived.
    void Run() {
        std::vector<uint8_t> buffer(kMaxDatagram);
        while (!stop.load()) {
            const auto now = Clock::now();
            while (!inFlight.empty() && inFlight.begin()->first <= now) {
                const Datagram& d = inFlight.begin()->second;
                // Tested again here, since a partition may have begun after the datagram was
                // queued.
                if (Partitioned()) {
                    ++dropped;
                } else {
                    if (d.toTarget) {
                        sendto(targetSide, d.bytes.data(), d.bytes.size(), 0,
                               reinterpret_cast<const sockaddr*>(&target), sizeof target);
                    } else if (haveClient) {
                        sendto(clientSide, d.bytes.data(), d.bytes.size(), 0,
                               reinterpret_cast<const sockaddr*>(&client), sizeof client);
                    }
                    ++passed;
                }
                // Only now, because d refers into this entry.
                inFlight.erase(inFlight.begin());
            }
            // The longest sleep, which bounds how long the destructor waits for the thread to see
            // stop.
            int timeout = 10;
            if (!inFlight.empty()) {
                const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(inFlight.begin()->first - now);
                // A datagram due in 25 ms leaves the time-out at 10; one due in 3.7 ms makes it 3,
                // and the loop then polls again until the moment has come.
                if (due.count() < timeout) timeout = due.count() < 0 ? 0 : static_cast<int>(due.count());
            }
            pollfd fds[2] = {{clientSide, POLLIN, 0}, {targetSide, POLLIN, 0}};
            if (poll(fds, 2, timeout) > 0) {
                if (fds[0].revents & POLLIN) Receive(clientSide, true, buffer.data());
                if (fds[1].revents & POLLIN) Receive(targetSide, false, buffer.data());
            }
        }
    }
};

std::unique_ptr<UdpRelay> UdpRelay::Start(const std::string& targetHostAndPort, const RelayImpairment& how) {
    const size_t colon = targetHostAndPort.rfind(':');
    in_addr ip{};
    // inet_pton takes only a numeric IPv4 address, so a host name is refused here rather than
    // looked up. The limit of five digits keeps std::stoul below from throwing.
    if (colon == std::string::npos || inet_pton(AF_INET, targetHostAndPort.substr(0, colon).c_str(), &ip) != 1 ||
        targetHostAndPort.find_first_not_of("0123456789", colon + 1) != std::string::npos ||
        targetHostAndPort.size() - colon - 1 < 1 || targetHostAndPort.size() - colon - 1 > 5) {
        NetLog("relay: not an IPv4 HOST:PORT: " + targetHostAndPort);
        return nullptr;
    }
    const unsigned long port = std::stoul(targetHostAndPort.substr(colon + 1));
    if (port == 0 || port > 65535) {
        NetLog("relay: bad port in " + targetHostAndPort);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used.
    std::unique_ptr<UdpRelay> r(new UdpRelay);
    r->state = std::make_unique<State>();
    State& s = *r->state;
    s.how = how;
    if (s.how.lossPercent < 0) s.how.lossPercent = 0;
    if (s.how.lossPercent > 100) s.how.lossPercent = 100;
    // The same seed gives the same sequence of draws.
    s.random.seed(how.seed);
    s.target.sin_family = AF_INET;
    s.target.sin_addr = ip;
    s.target.sin_port = htons(static_cast<uint16_t>(port));
    s.clientSide = BoundLoopbackSocket();
    s.targetSide = BoundLoopbackSocket();
    if (s.clientSide < 0 || s.targetSide < 0) {
        NetLog("relay: cannot bind a loopback socket");
        if (s.clientSide >= 0) close(s.clientSide);
        if (s.targetSide >= 0) close(s.targetSide);
        return nullptr;
    }
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // The kernel chose the port at bind, so it has to be asked for; Address() hands it out.
    getsockname(s.clientSide, reinterpret_cast<sockaddr*>(&a), &len);
    s.port = ntohs(a.sin_port);
    // Started last, when the state is complete. The reference stays good after the return, since
    // State lives on the heap and only the pointer to it moves.
    s.thread = std::thread([&s] { s.Run(); });
    return r;
}

UdpRelay::~UdpRelay() {
    if (!state) return;
    state->stop.store(true);
    // The thread uses both sockets until it ends, so they are closed only after the join.
    if (state->thread.joinable()) state->thread.join();
    close(state->clientSide);
    close(state->targetSide);
}

std::string UdpRelay::Address() const { return "127.0.0.1:" + std::to_string(state->port); }
// Replaces a running partition rather than adding to it: Partition(100) during a longer one ends
// it 100 ms from now, and Partition(0) ends it at once.
void UdpRelay::Partition(int ms) { state->partitionedUntil.store(State::NowMs() + ms); }
uint64_t UdpRelay::Passed() const { return state->passed.load(); }
uint64_t UdpRelay::Dropped() const { return state->dropped.load(); }

}  // namespace plat::net
