// course_def.h - how a course is described: a closed list of road segments
// (length, turn, height, banking, width, features) starting at the lap line,
// plus the scenery theme and the props placed beside the road. All lengths are
// race (scene) units; the meshes are written at 1/40 because the race loads
// them at scale 40.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "geom.h"
#include "shading.h"

namespace course {

using gen::Rgb;
using gen::V3;

constexpr double kFileScale = 40.0;  // race scale of the course meshes

// How the height moves from the previous segment's end height to this one's.
enum class Profile : uint8_t {
    Smooth,  // S-curve, level at both ends
    Kicker,  // level at the start, steepest at the end: a ramp that throws the car
    Drop,    // steepest at the start, level at the end: the landing after a kicker
};

enum SegmentFlags : uint32_t {
    kFit = 1,        // a straight whose length is adjusted so that the loop closes
    kTunnel = 2,     // covered by a tunnel through the hill
    kBridge = 4,     // carried on a bridge deck with pillars, no embankment
    kNoTrees = 8,    // keep this stretch clear of trees
    kGrandstand = 16,  // grandstand on the outside (left) of this stretch
    kTown = 32,      // buildings beside this stretch
};

struct Segment {
    double length;        // along the centre line
    double turn = 0;      // degrees over the segment: + right, - left
    double height = 0;    // road height at the segment's end
    double bank = 0;      // degrees in mid-segment: + raises the left edge
    double width = 0;     // road width at the end (0: as before)
    Profile profile = Profile::Smooth;
    uint32_t flags = 0;
};

// One thing per course that a driver knows it by.
enum class Landmark : uint8_t { None, Windmill, ClockTower, Floodlights, Wheel, Mast };

struct Theme {
    Rgb grass, grassFar, rock, dirt;
    Rgb railA, railB;          // alternating barrier panels
    Rgb kerbA, kerbB;
    Rgb treeLeaf, treeTrunk;
    double treeDensity;        // trees per 1000 square units near the road
    double hillHeight;         // relief of the surrounding land
    double mountainHeight;     // the ring of mountains that closes the horizon
    uint32_t seed;
    // The time of day: the sun the faces are baked under, the road's colour in
    // that light, and the sky's band from the horizon up to the colour overhead
    // (which the race clears to, game/course_skies.h); far land fades to the horizon.
    gen::Sun light = {};
    Rgb asphalt = gen::Hex(0x7a7a7e);
    Rgb skyHorizon = gen::Hex(0xa8acd0);
    Rgb skyMid = gen::Hex(0xa8acd0);
    Landmark landmark = Landmark::None;
    double landmarkAt = 0;      // where along the lap it stands ...
    double landmarkSide = 0;    // ... and how far to the right of the centre line (- left)
};

// A pond set into the land away from the road; its level is found from the
// ground around it.
struct Lake {
    double x, z, radius;
};

struct CourseDef {
    int number;                   // 1..5, as in the course catalogue
    std::string title;            // for the docs and tools
    std::string trackFile;        // driving surface, mesh slot 1
    std::string sceneryFile;      // everything else, mesh slot 2
    double startWidth;            // road width at the lap line (at most 10)
    std::vector<Segment> segments;  // from the lap line round to it
    Theme theme;
    std::vector<Lake> lakes = {};
};

// The five courses, in catalogue order.
const std::vector<CourseDef>& Courses();

}  // namespace course
