// net_race_pipe.h - two ends of an in-memory link for the lockstep session: what
// one side sends waits for the other in order, nothing is lost, and either side
// can be marked gone. Datagrams may be set to be lost (every dropEvery-th one),
// and the host's round trip to a measured value. For the session tests and the
// lockstep benchmark.
#pragma once
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "net/net_race.h"

namespace netrace_test {

struct Pipe {
    std::deque<std::vector<uint8_t>> toHost, toGuest;
    bool hostGone = false, guestGone = false;
    std::mutex lock;    // the two sides may run on two threads
    int dropEvery = 0;  // 0: no datagram is lost
    int dropNext = 0;   // so many datagrams from now on are lost, whichever side sends them
    int datagrams = 0, dropped = 0;
    bool measurable = false;
    uint32_t roundTripMs = 0, jitterMs = 0;
};

class PipeLink : public netrace::Link {
public:
    PipeLink(std::shared_ptr<Pipe> p, bool host) : pipe(std::move(p)), host(host) {}
    bool Send(const std::vector<uint8_t>& b) override {
        std::lock_guard<std::mutex> g(pipe->lock);
        (host ? pipe->toGuest : pipe->toHost).push_back(b);
        return true;
    }
    bool SendDatagram(const std::vector<uint8_t>& b) override {
        {
            std::lock_guard<std::mutex> g(pipe->lock);
            const bool lose = pipe->dropNext > 0 || (pipe->dropEvery > 0 && ++pipe->datagrams % pipe->dropEvery == 0);
            if (pipe->dropNext > 0) --pipe->dropNext;
            if (lose) {
                ++pipe->dropped;
                return true;
            }
        }
        return Send(b);
    }
    bool MeasureRoundTrip(uint32_t& meanMs, uint32_t& jitterMs) override {
        meanMs = pipe->roundTripMs;
        jitterMs = pipe->jitterMs;
        return pipe->measurable;
    }
    bool Receive(std::vector<uint8_t>& b) override {
        std::lock_guard<std::mutex> g(pipe->lock);
        auto& in = host ? pipe->toHost : pipe->toGuest;
        if (in.empty()) return false;
        b = std::move(in.front());
        in.pop_front();
        return true;
    }
    bool Gone() const override { return host ? pipe->guestGone : pipe->hostGone; }

private:
    std::shared_ptr<Pipe> pipe;
    bool host;
};

}  // namespace netrace_test
