// mix_ahead.h - the device output's ring of mixed frames. A feeder thread keeps
// it mixed a few tens of milliseconds ahead; the device's callback only copies
// out of it, so a callback that comes late (a busy machine) still finds its
// frames ready. One producer, one consumer, no lock between them.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

namespace plat::audio::detail {

class MixAheadRing {
public:
    static constexpr uint32_t kCapacity = 8192;  // frames, a power of two (170 ms)
    static constexpr uint32_t kLead = 2640;      // frames mixed ahead: 55 ms (40-60 ms between callbacks)
    static constexpr uint32_t kBlock = 240;      // frames per mix of the feeder: 5 ms

    // Producer: mixes blocks (with render) until kLead frames are waiting.
    template <typename Render>
    void TopUp(Render&& render) {
        for (;;) {
            const uint32_t head = head_.load(std::memory_order_relaxed);
            const uint32_t waiting = head - tail_.load(std::memory_order_acquire);
            if (waiting >= kLead) return;
            int16_t block[2 * kBlock];
            render(block, int(kBlock));
            for (uint32_t k = 0; k < kBlock; ++k) {
                const uint32_t at = (head + k) & (kCapacity - 1);
                frames_[2 * at] = block[2 * k];
                frames_[2 * at + 1] = block[2 * k + 1];
            }
            head_.store(head + kBlock, std::memory_order_release);
        }
    }

    // Consumer: copies frames out; what is missing is silence and counts as one
    // underrun of this call. False on an underrun.
    bool Drain(int16_t* out, uint32_t frames) {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        const uint32_t waiting = head_.load(std::memory_order_acquire) - tail;
        const uint32_t n = frames < waiting ? frames : waiting;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t at = (tail + k) & (kCapacity - 1);
            out[2 * k] = frames_[2 * at];
            out[2 * k + 1] = frames_[2 * at + 1];
        }
        for (uint32_t k = 2 * n; k < 2 * frames; ++k) out[k] = 0;
        tail_.store(tail + n, std::memory_order_release);
        if (n == frames) return true;
        underruns_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }

    uint32_t Waiting() const { return head_.load() - tail_.load(); }
    // Underruns since the last call.
    uint32_t TakeUnderruns() { return underruns_.exchange(0); }
    // Empties the ring; only while neither side runs.
    void Clear() {
        head_.store(0);
        tail_.store(0);
        underruns_.store(0);
    }

private:
    std::array<int16_t, 2 * kCapacity> frames_{};
    std::atomic<uint32_t> head_{0}, tail_{0};
    std::atomic<uint32_t> underruns_{0};
};

}  // namespace plat::audio::detail
