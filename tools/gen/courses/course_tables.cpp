// course_tables.cpp - the five courses, easiest first. Each is a lap from the
// lap line (origin, heading +z) round to it: lengths in race units, turns in
// degrees (+ right), heights of the road at each segment's end, banking in
// degrees (+ raises the left edge, so right-handers bank positive).
#include "course_def.h"
#include "data_files.h"

namespace course {

namespace {

using gen::Hex;
using P = Profile;

Theme Meadow() {
    return {Hex(0x5f9a3a), Hex(0x6f9c48), Hex(0x8a8276), Hex(0x8c6f4a),
            Hex(0xd8d8d8), Hex(0x2a62c8), Hex(0xd02020), Hex(0xf0f0f0),
            Hex(0x2f7a2a), Hex(0x6a4a2a), 1.6, 14, 150, 11};
}
Theme Town() {
    return {Hex(0x6a9a44), Hex(0x7aa056), Hex(0x9a9288), Hex(0x9a8060),
            Hex(0xf0c020), Hex(0x303030), Hex(0x2050d0), Hex(0xf0f0f0),
            Hex(0x3a8a34), Hex(0x5a402a), 0.9, 8, 120, 23};
}
Theme Speedway() {
    return {Hex(0x8aa04a), Hex(0x9aa85a), Hex(0xa89a80), Hex(0xb08a5a),
            Hex(0xe8e8e8), Hex(0xd03030), Hex(0xd02020), Hex(0xf0f0f0),
            Hex(0x4a7a30), Hex(0x6a4a2a), 0.7, 10, 130, 37};
}
Theme Park() {
    return {Hex(0x4f8f3a), Hex(0x639a48), Hex(0x8a8a80), Hex(0x8c6f4a),
            Hex(0xf0f0f0), Hex(0x20a040), Hex(0xf0c020), Hex(0x202020),
            Hex(0x2a6a2a), Hex(0x6a4a2a), 1.2, 12, 140, 41};
}
Theme Mountain() {
    return {Hex(0x5a8040), Hex(0x6a8a50), Hex(0x8a847a), Hex(0x7a6a50),
            Hex(0xd0d0d0), Hex(0xd07010), Hex(0xd02020), Hex(0xf0f0f0),
            Hex(0x1f5a30), Hex(0x5a3a20), 2.2, 30, 260, 59};
}

std::vector<CourseDef> Build() {
    std::vector<CourseDef> c;

    // 1: a wide valley circuit over soft hills: open sweepers, one hairpin
    // that fast cars must brake for, and a chicane on the way down.
    c.push_back({1, "Green Valley", kCourseTrackModels[0], kCourseSceneryModels[0], 10.0,
                 {
                     {40, 0, 0, 0, 12, P::Smooth, kGrandstand},
                     {60, 90, 2, 4},
                     {40, 0, 6, 0, 0, P::Smooth, kFit},
                     {50, 70, 8, 3},
                     {35, -60, 6},
                     {26, 140, 3, 5},
                     {20, 0, 1.5},
                     {12, -50, 1},
                     {12, 50, 0.5},
                     {30, 0, 0, 0, 0, P::Smooth, kFit},
                     {40, 90, 0, 5},
                     {25, 30, 0, 2},
                     {35, 0, 0, 0, 10, P::Smooth, kGrandstand},
                 },
                 Meadow(),
                 {{60, 8, 22}}});

    // 2: a tight town circuit: square corners, S-bends, a hairpin and a chicane.
    c.push_back({2, "Market Town", kCourseTrackModels[1], kCourseSceneryModels[1], 10.0,
                 {
                     {40, 0, 0, 0, 10, P::Smooth, kGrandstand},
                     {18, 90, 0, 3},
                     {34, 0, 0, 0, 0, P::Smooth, kTown},
                     {16, -55, 0},
                     {16, 55, 0},
                     {30, 0, 1, 0, 0, P::Smooth, kFit | kTown},
                     {28, 180, 2, 0},
                     {20, 0, 2, 0, 0, P::Smooth, kTown},
                     {14, -45, 2},
                     {14, 45, 2, 0, 0, P::Smooth, kTown},
                     {20, 0, 1, 0, 0, P::Smooth, kTown},
                     {17, -90, 0, -2},
                     {30, 0, 0, 0, 0, P::Smooth, kFit},
                     {17, 90, 0, 2},
                     {36, 0, 0, 0, 0, P::Smooth, kTown},
                     {18, 90, 0, 3},
                     {40, 0, 0, 0, 10, P::Smooth, kGrandstand},
                 },
                 Town()});

    // 3: a fast speedway: a long banked curve, a chicane on the back straight
    // and two banked square corners home.
    c.push_back({3, "Sunset Speedway", kCourseTrackModels[2], kCourseSceneryModels[2], 10.0,
                 {
                     {75, 0, 0, 0, 12, P::Smooth, kGrandstand},
                     {110, 180, 0, 10},
                     {50, 0, 1.5, 0, 0, P::Smooth, kFit},
                     {40, 0, 2},
                     {40, 0, 2},
                     {14, -45, 2},
                     {14, 45, 2},
                     {21, 0, 1.5},
                     {22, 90, 0.5, 8},
                     {30, 0, 0, 0, 0, P::Smooth, kFit},
                     {22, 90, 0, 8},
                     {75, 0, 0, 0, 10, P::Smooth, kGrandstand},
                 },
                 Speedway()});

    // 4: a figure eight: the return leg crosses the start straight on a bridge,
    // and the western loop has a jump; a tight corner opens each loop.
    c.push_back({4, "Crossover Park", kCourseTrackModels[3], kCourseSceneryModels[3], 10.0,
                 {
                     {90, 0, 0, 0, 11, P::Smooth, kGrandstand},
                     {22, 90, 1, 4},
                     {20, 0, 2},
                     {38, 90, 4, 4},
                     {15, 0, 5, 0, 0, P::Smooth, kFit},
                     {38, 90, 6, 4},
                     {90, 0, 6, 0, 0, P::Smooth, kBridge},
                     {38, -90, 4, -4},
                     {10, 0, 3},
                     {16, 0, 4.0, 0, 0, P::Kicker, kNoTrees},
                     {12, 0, 2, 0, 0, P::Drop, kNoTrees},
                     {34, 0, 1},
                     {20, -90, 0, -4},
                     {20, 0, 0, 0, 0, P::Smooth, kFit},
                     {38, -90, 0, -4},
                     {40, 0, 0, 0, 10, P::Smooth, kGrandstand},
                 },
                 Park(),
                 {{62, -22, 20}}});

    // 5: a mountain pass: two tight climbing hairpins, a crest at the summit, a
    // descent through the tunnel under the ridge.
    c.push_back({5, "Summit Pass", kCourseTrackModels[4], kCourseSceneryModels[4], 10.0,
                 {
                     {30, 0, 0, 0, 10, P::Smooth, kGrandstand},
                     {45, 90, 2, 4},
                     {10, 0, 2.5},
                     {28, -150, 5, -4},
                     {32, 0, 11},
                     {30, 150, 16, 4},
                     {40, 0, 20, 0, 0, P::Smooth, kFit},
                     {22, 0, 21},
                     {45, 90, 21, 4},
                     {40, 0, 17, 0, 0, P::Smooth, kFit},
                     {50, 0, 12, 0, 0, P::Smooth, kTunnel | kNoTrees},
                     {30, 0, 8},
                     {25, 90, 4, 4},
                     {55, 0, 1.5},
                     {45, 90, 0, 4},
                     {30, 0, 0, 0, 10, P::Smooth, kGrandstand},
                 },
                 Mountain()});
    return c;
}

}  // namespace

const std::vector<CourseDef>& Courses() {
    static const std::vector<CourseDef> courses = Build();
    return courses;
}

}  // namespace course
