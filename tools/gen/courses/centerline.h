// centerline.h - the sampled centre line of a course: the segments of its
// description integrated into positions, headings, heights, banking and widths,
// closed exactly at the lap line (origin, heading +z) by stretching the
// segments marked kFit. The mesh builder and the autopilot both read it.
#pragma once
#include <string>
#include <vector>

#include "course_def.h"

namespace course {

struct Sample {
    double s = 0;           // distance along the line from the lap line
    V3 pos;                 // road centre at the surface
    double heading = 0;     // radians, 0 = +z, positive toward +x (right)
    double curvature = 0;   // 1/radius, + right
    double slope = 0;       // dy/ds
    double bank = 0;        // radians, + raises the left edge
    double halfWidth = 0;
    uint32_t flags = 0;     // of the segment this sample lies in
    int segment = 0;
    Profile profile = Profile::Smooth;  // of that segment

    V3 Forward() const;     // unit tangent including the slope
    V3 RightFlat() const;   // horizontal unit vector to the right
    V3 Lateral() const;     // unit vector across the banked road, to the right
    V3 Normal() const;      // road surface normal (up)
    V3 Edge(double offset) const;  // point across the road: -halfWidth left .. +halfWidth right
};

struct CenterLine {
    std::vector<Sample> samples;  // every kStep units; the last one equals the first
    double length = 0;
    std::vector<double> segmentStart;  // s at which each segment starts
    double closureError = 0;      // distance left between end and start (should be ~0)

    // Sample at distance s (wrapped into the lap), interpolated.
    Sample At(double s) const;
    // Nearest sample index to a point in the horizontal plane, searching near `hint`
    // when hint >= 0 (for a car that moves along the line), over all otherwise.
    int Nearest(V3 p, int hint = -1) const;
};

constexpr double kStep = 0.5;

CenterLine BuildCenterLine(const CourseDef& def);

}  // namespace course
