// time_scale.h - how much longer the real-time limits of the tests that run whole
// programs (playtest's give-up, a networked race's silence) may be under a slow
// build: CI's ThreadSanitizer run sets KORRIN_TEST_TIME_SCALE. 1 otherwise.
#pragma once
#include <cstdlib>

inline int TestTimeScale() {
    const char* v = std::getenv("KORRIN_TEST_TIME_SCALE");
    const int n = v != nullptr ? std::atoi(v) : 1;
    return n < 1 ? 1 : (n > 20 ? 20 : n);
}
