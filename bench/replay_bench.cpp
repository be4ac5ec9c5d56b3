// replay_bench.cpp - the replay verifier: one whole verify of the attract demo
// (header, car, records, 19 + 29 + race + 19 steps), nothing shown; items are car
// steps, so items_per_second is the verifier's steps per second. Course meshes
// are loaded once, as in a run over many files. The game data comes from
// KORRIN_BENCH_DATA=<bin folder>, or the build's own bin folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "replay_verify.h"

namespace {

void BM_ReplayVerify_zdemo(benchmark::State& state) {
    const char* env = std::getenv("KORRIN_BENCH_DATA");
    const std::string data = env != nullptr ? env : KORRIN_BIN_DIR;
    static replay::Verifier verifier;
    static bool started = false;
    std::string error;
    if (!started && !verifier.Start(data, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    started = true;
    const std::string demo = data + "/zdemo.txt";
    int64_t steps = 0;
    for (auto _ : state) {
        const replay::Verdict v = verifier.Verify(demo, 3);
        if (!v.readable || !v.finished) {
            state.SkipWithError(("zdemo.txt did not verify: " + v.error).c_str());
            return;
        }
        steps += v.steps;
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_ReplayVerify_zdemo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
