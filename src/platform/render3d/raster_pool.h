// raster_pool.h - the rasterizer's worker threads: a few threads that take
// numbered tasks (bands of a frame) from a shared counter until none is left,
// with the calling thread taking tasks beside them. Joined when destroyed.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::r3d::raster {

class BandPool {
public:
    // workers threads besides the caller's.
    explicit BandPool(int workers);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // Runs task(0) .. task(count - 1), each once, on the workers and the
    // caller; returns when all have finished. One Run at a time.
    void Run(int count, const std::function<void(int)>& task);

private:
    void Loop();
    void Take(const std::function<void(int)>& task, int count);

    std::mutex lock_;
    std::condition_variable wake_, finished_, idle_;
    const std::function<void(int)>* task_ = nullptr;  // the job of generation gen_
    int count_ = 0;
    unsigned gen_ = 0;
    int active_ = 0;  // workers inside a job
    bool stop_ = false;
    std::atomic<int> next_{0}, done_{0};
    std::vector<std::thread> threads_;
};

// Render threads for a new rasterizer: KORRIN_RENDER_THREADS when it holds a
// number from 1 to 64, else the machine's cores up to 8.
int DefaultRenderThreads();

}  // namespace plat::r3d::raster
