// golden_replays.h - the golden replays of tests/data/replays as their manifest
// lists them: each file, the laps it is played back with, and the SHA-256 of its
// step trace.
#pragma once
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace golden {

inline const std::string kReplayDir = std::string(KORRIN_TEST_DATA_DIR) + "/replays";

struct Replay {
    std::string file;
    int laps = 0;
    std::string sha256;
};

// How a test names one (gtest's printer).
inline void PrintTo(const Replay& r, std::ostream* out) { *out << r.file << " (" << r.laps << " laps)"; }

// The manifest's lines: file, laps, hash; "#" starts a comment line.
inline std::vector<Replay> ReadManifest() {
    std::vector<Replay> entries;
    std::ifstream in(kReplayDir + "/manifest.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Replay r;
        if (fields >> r.file >> r.laps >> r.sha256) entries.push_back(r);
    }
    return entries;
}

}  // namespace golden
