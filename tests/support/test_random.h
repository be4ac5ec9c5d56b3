// test_random.h - a small, fixed random sequence for tests that draw many cases:
// the same numbers on every machine and compiler, unlike <random>'s distributions.
#pragma once

#include <cstdint>

struct Lcg {
    uint64_t s;
    uint32_t Next() {  // 31 bits
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    float Unit() { return Next() / 2147483648.0f; }  // 0..1
    float Range(float a, float b) { return a + (b - a) * Unit(); }
};
