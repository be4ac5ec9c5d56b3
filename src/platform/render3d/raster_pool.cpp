// raster_pool.cpp - the rasterizer's worker threads (raster_pool.h).
#include "platform/render3d/raster_pool.h"

#include <cstdlib>
#include <cstring>

namespace plat::r3d::raster {

// Spreads numbered tasks over worker threads and the calling thread. Run publishes a job under
// lock_ by raising gen_, which wakes the workers sleeping in Loop; they and the caller then draw
// indices in Take until the counter passes count. done_ tells Run when the last task has returned,
// while active_ holds back the next job's reset.
BandPool::BandPool(int workers) {
    threads_.reserve(static_cast<size_t>(workers > 0 ? workers : 0));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Loop(); });
}

BandPool::~BandPool() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void BandPool::Take(const std::function<void(int)>& task, int count) {
    for (;;) {
        // Each thread overshoots once on leaving: 3 tasks and 2 threads leave next_ at 5.
        const int i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= count) return;
        task(i);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            // Taking the lock keeps this signal from falling between Run's check of done_ and its
            // sleep.
            std::lock_guard<std::mutex> g(lock_);
            finished_.notify_all();
        }
    }
}

void BandPool::Run(int count, const std::function<void(int)>& task) {
    if (count <= 0) return;
    if (threads_.empty()) {
        for (int i = 0; i < count; ++i) task(i);
        return;
    }
    {
        std::unique_lock<std::mutex> g(lock_);
        // A worker that woke too late for the last job may still be leaving it;
        // the counters are reset only once it has.
        idle_.wait(g, [this] { return active_ == 0; });
        task_ = &task;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
        ++gen_;
    }
    wake_.notify_all();
    Take(task, count);
    std::unique_lock<std::mutex> g(lock_);
    finished_.wait(g, [this, count] { return done_.load(std::memory_order_acquire) == count; });
    // A worker waking after this skips the job, so it never calls through a pointer to the
    // caller's finished task.
    task_ = nullptr;
}

void BandPool::Loop() {
    std::unique_lock<std::mutex> g(lock_);
    unsigned seen = gen_;
    for (;;) {
        wake_.wait(g, [this, seen] { return stop_ || gen_ != seen; });
        if (stop_) return;
        seen = gen_;
        const std::function<void(int)>* task = task_;
        const int count = count_;
        if (task == nullptr) continue;  // that job is over already
        // Counted before unlocking, so Run cannot reset the counters between the copy of the job
        // and Take.
        ++active_;
        g.unlock();
        Take(*task, count);
        g.lock();
        if (--active_ == 0) idle_.notify_all();
    }
}

int DefaultRenderThreads() {
    if (const char* v = std::getenv("KORRIN_RENDER_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        // Rejects empty text and trailing characters such as "8x".
        if (end != v && *end == 0 && n >= 1 && n <= 64) return static_cast<int>(n);
    }
    const unsigned hw = std::thread::hardware_concurrency();
    // Zero means the core count is unknown.
    if (hw == 0) return 1;
    return hw < 8 ? static_cast<int>(hw) : 8;
}

}  // namespace plat::r3d::raster
