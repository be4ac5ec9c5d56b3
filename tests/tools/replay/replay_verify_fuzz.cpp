// replay_verify_fuzz.cpp - libFuzzer target: arbitrary bytes as a replay file,
// driven through korrin-replay's verify (the race's header reading, the records'
// reader and their play-back, the phases of a race). Any crash, hang, leak or
// sanitizer report is a fault. The courses come from the game data folder named
// by KORRIN_FUZZ_DATA (a built bin/ folder), which becomes the working folder:
// give the corpus folders as absolute paths (-jobs writes its logs there too), e.g.
//   KORRIN_FUZZ_DATA=$PWD/build/bin build-fuzz/tests/replay_verify_fuzz \
//     -max_len=4096 -jobs=2 $PWD/corpus $PWD/tests/data/replays
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay_verify.h"

namespace {
replay::Verifier* verifier = nullptr;
std::string inputFile;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* data = std::getenv("KORRIN_FUZZ_DATA");
    char pattern[] = "/tmp/korrin_replay_fuzz_XXXXXX";
    const int fd = mkstemp(pattern);
    if (data == nullptr || fd < 0) {
        std::fprintf(stderr, "replay_verify_fuzz: set KORRIN_FUZZ_DATA to a built bin/ folder\n");
        std::exit(1);
    }
    close(fd);
    inputFile = pattern;
    verifier = new replay::Verifier;
    std::string error;
    if (!verifier->Start(data, error)) {
        std::fprintf(stderr, "replay_verify_fuzz: %s\n", error.c_str());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(inputFile.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // The first byte also picks the laps: 3 as the demo, else up to 99 as RePlay.
    const int laps = size > 0 && data[0] % 2 ? 1 + data[0] % 99 : 3;
    std::FILE* trace = std::fopen("/dev/null", "w");
    const replay::Verdict v = verifier->Verify(inputFile, laps, trace);
    if (trace != nullptr) std::fclose(trace);
    if (v.readable && v.steps > 19 + 29 + 19 + static_cast<int>(size) + 1) std::abort();  // a step per line at most
    return 0;
}
