// title_bench.cpp - the cost of a frame of the spinning 3D title (the title model
// in front of its two background shells), rendered and presented headless from
// the real game data (KORRIN_BENCH_DATA=<bin folder>). The title waits for its
// frame rate, so what counts there is the CPU of the whole process per frame,
// every render thread included, more than the wall time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>

#include "display/present.h"
#include "game/flow/title_scene.h"
#include "testing/test_host.h"

namespace {

void BM_TitleFrame(benchmark::State& state) {
    const char* data = std::getenv("KORRIN_BENCH_DATA");
    if (data == nullptr || chdir(data) != 0 || !StartLibraryForTests()) {
        state.SkipWithError("KORRIN_BENCH_DATA is not a built bin/ folder");
        return;
    }
    {
        TitleScene scene;
        // Past the spin-up: the shells at their top speeds, as most of the title is.
        for (int i = 0; i < 160; ++i) scene.DrawFrame();
        for (auto _ : state) {
            scene.DrawFrame();
            PresentFrame();
        }
    }
    StopLibraryForTests();
}
// Process CPU time (every thread) beside the wall time.
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
