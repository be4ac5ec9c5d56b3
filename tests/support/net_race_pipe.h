// net_race_pipe.h - two ends of an in-memory link for the lockstep session: what
// one side sends waits for the other in order, nothing is lost, and either side
// can be marked gone. For the session tests and the lockstep benchmark.
#pragma once
#include <deque>
#include <memory>
#include <vector>

#include "net/net_race.h"

namespace netrace_test {

struct Pipe {
    std::deque<std::vector<uint8_t>> toHost, toGuest;
    bool hostGone = false, guestGone = false;
};

class PipeLink : public netrace::Link {
public:
    PipeLink(std::shared_ptr<Pipe> p, bool host) : pipe(std::move(p)), host(host) {}
    bool Send(const std::vector<uint8_t>& b) override {
        (host ? pipe->toGuest : pipe->toHost).push_back(b);
        return true;
    }
    bool Receive(std::vector<uint8_t>& b) override {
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
