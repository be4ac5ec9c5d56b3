// car_math.h - the two numeric helpers of the driving model: truncation toward
// zero to a 32-bit int, and the distance between two scene points.
#pragma once
#include <cmath>

#include "platform/types.h"

namespace race {

// Conversion toward zero, as a cast does for every value the race produces;
// out-of-range values saturate instead of being undefined.
inline int TruncToInt(double value) {
    if (!(value == value)) return 0;  // NaN
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

// Euclidean distance; each |difference| is taken in single precision, the rest
// in double.
inline double Distance(const Vec3& a, const Vec3& b) {
    const float dx = std::fabs(a.x - b.x);
    const float dy = std::fabs(a.y - b.y);
    const float dz = std::fabs(a.z - b.z);
    return std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz);
}

}  // namespace race
