// fixed_point_cases.h - the floats the span loops' fixed point is checked on
// (FracFix, StepFix and their vector forms): what random triangles hardly
// reach - tiny negatives (whose fraction rounds to a whole repeat), whole
// numbers, the ends of the range, infinities and NaN - then random bit
// patterns, every other one near the first repeats.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/test_random.h"

inline std::vector<float> FixedPointCases(uint64_t seed, int randomCount) {
    std::vector<float> vals = {0.0f, -0.0f, 1e-30f, -1e-30f, -1e-20f, -1e-17f, 1e-45f, -1e-45f, 0.5f, -0.5f,
                               0.99999994f, -0.99999994f, 1.0f, -1.0f, 3.0f, -3.0f, 1e-9f, -1e-9f, 2.3283064e-10f,
                               -2.3283064e-10f, 0.49999997f, 0.50000006f, -0.50000006f, 2147483520.0f, -2147483648.0f,
                               2147483648.0f, 3e9f, -3e9f, 1e30f, -1e30f, HUGE_VALF, -HUGE_VALF, NAN, -NAN};
    Lcg rng{seed};
    for (int i = 0; i < randomCount; ++i) {
        uint32_t bits = rng.Next() ^ (rng.Next() << 16);
        if (i % 2) bits = (bits & 0x807FFFFFu) | ((100 + rng.Below(60)) << 23);  // mostly near the first repeats
        float f;
        std::memcpy(&f, &bits, 4);
        vals.push_back(f);
    }
    return vals;
}
