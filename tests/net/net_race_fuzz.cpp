// net_race_fuzz.cpp - libFuzzer target: a peer's whole conversation, as the race
// receives it, through the race message decoder and the input queue. The input
// is a sequence of messages, each a length byte and that many bytes; the first
// byte picks the input delay. Any crash or sanitizer report is a fault; so is a
// decoded message that reads back differently once sent again, or a queue that
// hands out a step twice, out of order, or flags outside the four.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/net_race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    netrace::InputQueue queue(data[0] % (netrace::kMaxInputDelay + 2));
    uint32_t expected = 0;
    size_t at = 1;
    while (at < size) {
        const size_t n = data[at++];
        const size_t take = n < size - at ? n : size - at;
        const std::vector<uint8_t> bytes(data + at, data + at + take);
        at += take;

        netrace::Message m;
        std::string why;
        if (!netrace::Decode(bytes, m, why)) {
            if (why.empty()) __builtin_trap();
            continue;
        }
        const std::vector<uint8_t> again = netrace::Encode(m);
        netrace::Message back;
        if (!netrace::Decode(again, back, why) || netrace::Encode(back) != again) __builtin_trap();

        // Our own side reads its flags once a frame, as the race does; a Step or
        // a Bye carries the peer's flags of several steps from m.step on.
        queue.PushLocal(static_cast<uint8_t>(m.ack));
        if (m.kind == netrace::Kind::Step || m.kind == netrace::Kind::Bye) {
            for (size_t i = 0; i < m.flags.size(); ++i) {
                const uint32_t known = queue.RemoteKnown();
                if (!queue.PushRemote(m.step + static_cast<uint32_t>(i), m.flags[i], why)) break;
                // Only the next step due is taken; one known or beyond it changes nothing.
                if (queue.RemoteKnown() != known + (m.step + i == known ? 1 : 0)) __builtin_trap();
            }
        }
        while (queue.Ready()) {
            uint8_t local = 0, remote = 0;
            if (queue.Pop(local, remote) != expected++) __builtin_trap();
            if ((local | remote) > netrace::kAllFlags) __builtin_trap();
        }
        if (queue.NextStep() != expected) __builtin_trap();
    }
    return 0;
}
