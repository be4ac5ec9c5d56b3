// course_tables.cpp - the five courses, easiest first. Each is a lap from the
// lap line (origin, heading +z) round to it: lengths in race units, turns in
// degrees (+ right), heights of the road at each segment's end, banking in
// degrees (+ raises the left edge, so right-handers bank positive).
#include "course_def.h"
#include "data_files.h"

namespace course {

namespace {

using gen::Hex;
using gen::V3;
using P = Profile;

Theme Meadow() {
    Theme t{Hex(0x5f9a3a), Hex(0x6f9c48), Hex(0x8a8276), Hex(0x8c6f4a),
            Hex(0xd8d8d8), Hex(0x2a62c8), Hex(0xd02020), Hex(0xf0f0f0),
            Hex(0x2f7a2a), Hex(0x6a4a2a), 1.6, 14, 150, 11};
    // Morning: a clear sun from the east, fresh dark tarmac, a windmill on the hill.
    t.light.toSun = gen::Normalize(V3{0.6, 0.65, -0.3});
    t.light.ambient = 0.55, t.light.direct = 0.5, t.light.tint = {1.0, 0.97, 0.9};
    t.asphalt = Hex(0x66686e);
    t.skyHorizon = Hex(0xd2e6f4), t.skyMid = Hex(0x9cc6f0);
    t.landmark = Landmark::Windmill, t.landmarkAt = 140, t.landmarkSide = -40;
    return t;
}
Theme Town() {
    Theme t{Hex(0x8a9650), Hex(0x9a9a62), Hex(0x9a9288), Hex(0x9a8060),
            Hex(0xf0c020), Hex(0x303030), Hex(0x2050d0), Hex(0xf0f0f0),
            Hex(0x3a8a34), Hex(0x5a402a), 0.9, 8, 120, 23};
    // A hazy noon: the sun high, the light a little dusty, worn pale tarmac.
    t.light.toSun = gen::Normalize(V3{-0.2, 0.95, -0.25});
    t.light.ambient = 0.6, t.light.direct = 0.42, t.light.tint = {1.0, 0.96, 0.88};
    t.light.grade = {1.03, 0.99, 0.93};
    t.asphalt = Hex(0x8c8a86);
    t.skyHorizon = Hex(0xe8dcc8), t.skyMid = Hex(0xc2c8d0);
    t.landmark = Landmark::ClockTower, t.landmarkAt = 20, t.landmarkSide = 24;
    return t;
}
Theme Speedway() {
    Theme t{Hex(0xa89c4c), Hex(0xb4a45a), Hex(0xa89a80), Hex(0xb08a5a),
            Hex(0xe8e8e8), Hex(0xd03030), Hex(0xd02020), Hex(0xf0f0f0),
            Hex(0x4a7a30), Hex(0x6a4a2a), 0.7, 10, 130, 37};
    // Dusk: the sun low in the west, orange on every face that looks at it,
    // the rest in blue shade; pale concrete, floodlights lit.
    t.light.toSun = gen::Normalize(V3{-0.85, 0.22, 0.3});
    t.light.ambient = 0.36, t.light.direct = 0.85, t.light.sky = 0.06, t.light.tint = {1.0, 0.62, 0.36};
    t.light.grade = {0.86, 0.8, 0.98};
    t.asphalt = Hex(0xb4aea2);
    t.skyHorizon = Hex(0xf49046), t.skyMid = Hex(0x9a4e7a);
    t.landmark = Landmark::Floodlights, t.landmarkAt = 0, t.landmarkSide = 0;
    return t;
}
Theme Park() {
    Theme t{Hex(0x3f9a3a), Hex(0x52a848), Hex(0x8a8a80), Hex(0x8c6f4a),
            Hex(0xf0f0f0), Hex(0x20a040), Hex(0xf0c020), Hex(0x202020),
            Hex(0x2a6a2a), Hex(0x6a4a2a), 1.2, 12, 140, 41};
    // Afternoon in the park: the sun in the south-west, red-brown park tarmac, a big wheel.
    t.light.toSun = gen::Normalize(V3{-0.5, 0.6, 0.5});
    t.light.ambient = 0.52, t.light.direct = 0.58, t.light.tint = {1.0, 0.95, 0.85};
    t.asphalt = Hex(0x84706a);
    t.skyHorizon = Hex(0xd6eaf8), t.skyMid = Hex(0x88b6ec);
    t.landmark = Landmark::Wheel, t.landmarkAt = 200, t.landmarkSide = -30;
    return t;
}
Theme Mountain() {
    Theme t{Hex(0x5a8040), Hex(0x6a8a50), Hex(0x8a847a), Hex(0x7a6a50),
            Hex(0xd0d0d0), Hex(0xd07010), Hex(0xd02020), Hex(0xf0f0f0),
            Hex(0x1f5a30), Hex(0x5a3a20), 2.2, 30, 260, 59};
    // Thin, cold mountain air: a bright sun, blue shade, dark coarse tarmac,
    // a radio mast on the ridge.
    t.light.toSun = gen::Normalize(V3{0.3, 0.55, 0.7});
    t.light.ambient = 0.48, t.light.direct = 0.62, t.light.sky = 0.14, t.light.tint = {0.96, 0.97, 1.0};
    t.light.grade = {0.93, 0.97, 1.05};
    t.asphalt = Hex(0x5c5c60);
    t.skyHorizon = Hex(0xe6eef8), t.skyMid = Hex(0x709cdc);
    t.landmark = Landmark::Mast, t.landmarkAt = 250, t.landmarkSide = 30;
    return t;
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
