// car_table.cpp - the eleven cars, in the order of the game's car list. Each is
// a livery, a hull and canopy given as cross-sections from tail (-z) to nose
// (+z) - {z, x, y, half width, half height, squareness} - and its parts.
// About 2 units long; y = 0 is the road, which the body hovers above.
#include "cars.h"
#include "data_files.h"

namespace assets {
namespace {

using gen::Hex;
using Outline = std::vector<std::pair<double, double>>;

// The helpers down to SideHull fill Part by position, in the order kind, role, mirrored, at, size,
// to, outline, extra, stations, hex. Fields left off the end keep their defaults, so hex stays 0
// and the role decides the colour. Reordering the members of Part would silently put these numbers
// in the wrong places wherever the types still match.
Part PodP(Role r, bool m, V3 at, double length, double radius, double exponent = 2) {
    // BuildPart reads size as length, radius, exponent, and takes 2 when the exponent is not above
    // zero. Car 10 passes 2.5 for its enclosed pods; the other cars rely on the default of 2.
    return {Kind::Pod, r, m, at, {length, radius, exponent}};
}
// The mouth is the rear end: BuildPart runs the barrel from there towards +z, into the body. Car 1
// has its mouth at z = -1.02 and a length of 0.25, so the barrel ends at -0.77, well inside a hull
// whose tail starts at -0.96. The Trim role is only a filler here, because the barrel, lip and
// flame take their colours straight from the livery or from constants, and a Tinted colour would
// not show either.
Part Thruster(bool m, V3 mouth, double radius, double length) {
    return {Kind::Thruster, Role::Trim, m, mouth, {radius, length, 0}};
}
// The hub is the middle of the wheel, with half the width on either side. On car 3 a hub at x =
// 0.47 and a width of 0.16 give a tyre from 0.39 to 0.55, which stands 0.05 outside the hull's
// widest half width of 0.5. Its radius of 0.2 equals the hub height, so the tyre just reaches the
// road at y = 0. Tyre and cap colours are fixed in BuildPart, whatever the role says.
Part Wheel(bool m, V3 hub, double radius, double width) { return {Kind::Wheel, Role::Trim, m, hub, {radius, width, 0}}; }
// The outline pairs are (z, y) in car coordinates, not offsets from an anchor, so only x goes into
// `at` and the other two stay 0. Mirroring therefore flips x alone and leaves the outline as it
// is. A fin on the centre line, such as car 1's at x = 0, must not be mirrored, or the same plate
// would be built twice in one place.
Part Fin(Role r, bool m, double x, Outline zy, double thickness) {
    // The empty braces stand for `to`, which a fin does not use; without them the outline would
    // land in the wrong member.
    return {Kind::Fin, r, m, {x, 0, 0}, {thickness, 0, 0}, {}, zy};
}
// There is no mirror flag to pass: a wing crosses the centre line, so its (x, z) outline has to
// list both sides itself. Car 3's spoiler runs from x = -0.42 to 0.42 as one plate at y = 0.86. As
// with a fin, the outline is in car coordinates, and only the height goes into `at`.
Part Wing(Role r, double y, Outline xz, double thickness) {
    return {Kind::Wing, r, false, {0, y, 0}, {thickness, 0, 0}, {}, xz};
}
// `lo` is the corner with the smallest x, y and z, and `size` is the full extent from it. A box
// meant to sit on the centre line must therefore start at minus half its width: car 3's light bar
// starts at x = -0.28 and is 0.56 wide, so it ends at 0.28. Such a box is given with the mirror
// flag false, since it already covers both sides.
Part BoxP(Role r, bool m, V3 lo, V3 size) { return {Kind::Box, r, m, lo, size}; }
// Unlike BoxP, this takes the centre and half extents, so the lamp is twice as large as the
// numbers given. Car 3's inner roof lamp, centred at x = 0.08 with a half width of 0.05, spans
// 0.03 to 0.13. The Lamp role gives it a warm white and switches on the glow flag while it is
// built.
Part Lamp(bool m, V3 centre, V3 half) { return {Kind::Lamp, Role::Lamp, m, centre, half}; }
// The three numbers of the coil fill `size`, so the width goes into `extra`, past the two empty
// braces for `to` and the outline. The shell is never mirrored, because it sits on the centre
// line. BuildPart derives its light, plain and dark rings from the role's colour, which is Accent
// on both snails.
Part Shell(Role r, V3 centre, double outer, double tube, double turns, double width) {
    return {Kind::Shell, r, false, centre, {outer, tube, turns}, {}, {}, width};
}
// `to` comes last because Part lists it after size. BuildPart puts a glow-coloured ball at that
// end, sized from the radius: car 4's eye stalks of radius 0.022 get a ball 5 x 0.022 = 0.11 long
// and 2.5 x 0.022 = 0.055 in radius. When the part is mirrored both ends change sides, so a pair
// of stalks leans apart evenly.
Part Stalk(bool m, V3 from, V3 to, double radius) { return {Kind::Stalk, Role::Trim, m, from, {radius, 0, 0}, to}; }
Part SideHull(Role r, bool m, std::vector<Station> st) { return {Kind::Hull, r, m, {}, {}, {}, {}, 0, st}; }
// Works on its own copy of the part and hands that back, so it can wrap any helper inside the
// table. A colour other than 0 replaces the role's colour and also keeps the livery's bands off a
// Body part, which is how car 2's leaf stays plain green. Since 0 means no colour of its own, pure
// black cannot be set this way.
Part Tinted(Part p, unsigned hex) {
    p.hex = hex;
    return p;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may hold on to
// the reference. Each row is filled by position: file, description, livery, hull, canopy, parts.
// The row order has to follow kCarModels, because every row picks its file by its own index.
const std::vector<CarDesign>& CarDesigns() {
    // A livery gives five colours, then a band with limits a and b, then a second band. A band
    // with one limit still needs a 0 for b when another band follows, as in car 5: LowerHalf,
    // 0.25, 0, Nose, 0.8. In a station, y is the middle height and the sizes are halves: car 1's
    // {-0.5, 0, 0.38, 0.49, 0.2, 3} reaches x = -0.49 to 0.49 and y = 0.18 to 0.58. Car 4 names no
    // band, so its hull is body colour throughout.
    static const std::vector<CarDesign> cars = {
        // 1 ブルー: the friendly starter, a rounded blue coupe with white side pods.
        {kCarModels[0], "rounded blue hover coupe, white stripe and side pods, one thruster",
         {Hex(0x2F6FE0), Hex(0xF2F4F8), Hex(0x23262C), Hex(0x1A2A48), Hex(0x60D8FF), Band::CentreStripe, 0.07},
         {{-0.96, 0, 0.36, 0.34, 0.13, 3}, {-0.86, 0, 0.37, 0.44, 0.18, 3}, {-0.5, 0, 0.38, 0.49, 0.2, 3},
          {0.1, 0, 0.36, 0.49, 0.19, 3}, {0.6, 0, 0.31, 0.45, 0.15, 3}, {0.88, 0, 0.27, 0.35, 0.1, 3},
          {0.99, 0, 0.26, 0.18, 0.05, 3}},
         {{-0.62, 0, 0.5, 0.04, 0.02, 2}, {-0.48, 0, 0.52, 0.27, 0.11, 2.2}, {-0.12, 0, 0.55, 0.31, 0.15, 2.2},
          {0.22, 0, 0.51, 0.27, 0.11, 2.2}, {0.40, 0, 0.47, 0.08, 0.03, 2}},
         {PodP(Role::Accent, true, {0.5, 0.24, -0.15}, 1.3, 0.12), Thruster(false, {0, 0.37, -1.02}, 0.12, 0.25),
          Thruster(true, {0.5, 0.24, -0.84}, 0.075, 0.2), Lamp(true, {0.25, 0.3, 0.93}, {0.07, 0.025, 0.02}),
          Fin(Role::Body, false, 0, {{-0.95, 0.48}, {-0.6, 0.5}, {-0.88, 0.74}, {-1.0, 0.74}}, 0.04)}},

        // 2 ペシェ: a round peach on four cream hover pads, a leaf on top.
        {kCarModels[1], "round peach-coloured pod, cream underside, four hover pads, a leaf",
         {Hex(0xF59A7A), Hex(0xFFE2C6), Hex(0x5A3A30), Hex(0x3A2230), Hex(0xFFB060), Band::LowerHalf, 0.3},
         {{-0.88, 0, 0.42, 0.2, 0.14, 2}, {-0.78, 0, 0.42, 0.38, 0.25, 2.2}, {-0.5, 0, 0.42, 0.5, 0.3, 2.2},
          {0, 0, 0.43, 0.53, 0.31, 2.2}, {0.45, 0, 0.41, 0.49, 0.28, 2.2}, {0.75, 0, 0.38, 0.38, 0.2, 2.2},
          {0.9, 0, 0.36, 0.18, 0.1, 2}},
         {{-0.3, 0, 0.62, 0.05, 0.03, 2}, {-0.15, 0, 0.67, 0.25, 0.1, 2}, {0.2, 0, 0.68, 0.3, 0.11, 2},
          {0.48, 0, 0.6, 0.2, 0.06, 2}, {0.58, 0, 0.57, 0.04, 0.02, 2}},
         {PodP(Role::Accent, true, {0.45, 0.13, 0.5}, 0.42, 0.12), PodP(Role::Accent, true, {0.45, 0.13, -0.5}, 0.42, 0.12),
          Thruster(true, {0.22, 0.36, -0.93}, 0.08, 0.2), Lamp(true, {0.22, 0.38, 0.86}, {0.06, 0.04, 0.03}),
          Tinted(Fin(Role::Body, false, 0, {{-0.08, 0.73}, {0.12, 0.8}, {0.06, 0.93}, {-0.14, 0.86}}, 0.03), 0x4CAF50),
          Stalk(false, {0, 0.68, -0.06}, {0, 0.77, -0.04}, 0.015)}},

        // 3 ラリーカー: a boxy white rally hatch, red stripe, hover wheels, roof lamps.
        {kCarModels[2], "boxy white rally hatchback, red stripes, four hover wheels, roof light bar and spoiler",
         {Hex(0xF4F4F0), Hex(0xD8262E), Hex(0x1E2024), Hex(0x22303C), Hex(0xFF8A30), Band::SideStripe, 0.27, 0.36,
          Band::CentreStripe, 0.06},
         {{-0.95, 0, 0.38, 0.44, 0.2, 6}, {-0.9, 0, 0.4, 0.48, 0.24, 6}, {-0.3, 0, 0.4, 0.5, 0.24, 6},
          {0.5, 0, 0.36, 0.5, 0.2, 6}, {0.85, 0, 0.32, 0.47, 0.14, 6}, {0.97, 0, 0.3, 0.4, 0.1, 5}},
         {{-0.88, 0, 0.6, 0.4, 0.02, 5}, {-0.82, 0, 0.68, 0.41, 0.1, 5}, {-0.2, 0, 0.72, 0.42, 0.12, 5},
          {0.2, 0, 0.68, 0.4, 0.09, 5}, {0.42, 0, 0.6, 0.36, 0.02, 5}},
         {Wheel(true, {0.47, 0.2, 0.58}, 0.2, 0.16), Wheel(true, {0.47, 0.2, -0.58}, 0.2, 0.16),
          Wing(Role::Accent, 0.86, {{-0.42, -0.92}, {0.42, -0.92}, {0.42, -0.72}, {-0.42, -0.72}}, 0.03),
          Fin(Role::Trim, true, 0.36, {{-0.86, 0.78}, {-0.76, 0.78}, {-0.8, 0.86}, {-0.88, 0.86}}, 0.03),
          BoxP(Role::Trim, false, {-0.28, 0.83, 0.04}, {0.56, 0.06, 0.08}),
          Lamp(true, {0.08, 0.87, 0.125}, {0.05, 0.025, 0.01}), Lamp(true, {0.21, 0.87, 0.125}, {0.05, 0.025, 0.01}),
          Lamp(true, {0.3, 0.36, 0.97}, {0.08, 0.04, 0.02}), Thruster(true, {0.25, 0.3, -0.99}, 0.07, 0.15),
          BoxP(Role::Trim, true, {0.38, 0.06, -0.81}, {0.14, 0.16, 0.02})}},

        // 4 エスカーゴ: a snail - a soft slug body under a coiled shell, eyes on stalks.
        {kCarModels[3], "snail: sand-coloured slug body, coiled brown shell, eye stalks, green hover glow",
         {Hex(0xC8B46A), Hex(0xB86A2C), Hex(0x3A3226), Hex(0x303828), Hex(0x9CFF70)},
         {{-0.98, 0, 0.2, 0.12, 0.05, 2}, {-0.85, 0, 0.2, 0.3, 0.09, 2.5}, {-0.4, 0, 0.2, 0.38, 0.1, 2.5},
          {0.3, 0, 0.21, 0.37, 0.11, 2.5}, {0.62, 0, 0.26, 0.3, 0.14, 2.5}, {0.82, 0, 0.32, 0.24, 0.16, 2.2},
          {0.95, 0, 0.32, 0.15, 0.11, 2}, {1.0, 0, 0.31, 0.05, 0.04, 2}},
         {{0.55, 0, 0.42, 0.04, 0.02, 2}, {0.62, 0, 0.45, 0.16, 0.06, 2}, {0.78, 0, 0.44, 0.15, 0.05, 2},
          {0.86, 0, 0.41, 0.04, 0.02, 2}},
         {Shell(Role::Accent, {0, 0.54, -0.25}, 0.36, 0.15, 2.3, 0.36),
          Stalk(true, {0.08, 0.42, 0.86}, {0.16, 0.78, 0.98}, 0.022), Thruster(false, {0, 0.22, -1.0}, 0.06, 0.2),
          BoxP(Role::Glow, true, {0.3, 0.08, -0.7}, {0.06, 0.03, 1.3})}},

        // 5 デュロ: an armoured dark-red wedge with twin heavy thrusters.
        {kCarModels[4], "armoured dark-red wedge, gunmetal plates, ram and hood scoop, twin heavy thrusters",
         {Hex(0x9C1C22), Hex(0x5A5E66), Hex(0x1A1C20), Hex(0x2A2018), Hex(0xFF6A20), Band::LowerHalf, 0.25,
          0, Band::Nose, 0.8},
         {{-0.98, 0, 0.43, 0.48, 0.2, 5}, {-0.9, 0, 0.44, 0.52, 0.23, 5}, {-0.45, 0, 0.43, 0.53, 0.23, 5},
          {0.05, 0, 0.39, 0.53, 0.2, 5}, {0.45, 0, 0.33, 0.51, 0.15, 5}, {0.8, 0, 0.27, 0.47, 0.1, 4.5},
          {0.99, 0, 0.23, 0.4, 0.05, 4}},
         {{-0.55, 0, 0.6, 0.3, 0.02, 4}, {-0.45, 0, 0.67, 0.33, 0.08, 4}, {-0.05, 0, 0.66, 0.31, 0.08, 4},
          {0.18, 0, 0.6, 0.27, 0.03, 4}, {0.24, 0, 0.58, 0.2, 0.01, 4}},
         {BoxP(Role::Accent, true, {0.5, 0.2, -0.75}, {0.08, 0.27, 1.05}), Thruster(true, {0.26, 0.43, -1.03}, 0.15, 0.3),
          Fin(Role::Accent, true, 0.44, {{-0.98, 0.6}, {-0.55, 0.62}, {-0.9, 0.84}, {-1.0, 0.84}}, 0.05),
          Wing(Role::Trim, 0.86, {{-0.5, -1.0}, {0.5, -1.0}, {0.5, -0.84}, {-0.5, -0.84}}, 0.035),
          BoxP(Role::Trim, false, {-0.1, 0.5, 0.3}, {0.2, 0.06, 0.3}),
          Lamp(true, {0.3, 0.28, 0.97}, {0.1, 0.02, 0.02}), BoxP(Role::Trim, false, {-0.46, 0.12, 0.88}, {0.92, 0.1, 0.14})}},

        // 6 モディナ: an elegant long-nosed emerald GT with gold trim.
        {kCarModels[5], "long-nosed emerald GT, gold side stripe and fenders, canopy set back, twin fins",
         {Hex(0x138A5A), Hex(0xE2B84A), Hex(0x1C2422), Hex(0x18302A), Hex(0xFFD070), Band::SideStripe, 0.3, 0.34},
         {{-0.98, 0, 0.34, 0.34, 0.12, 3}, {-0.85, 0, 0.35, 0.46, 0.17, 3}, {-0.4, 0, 0.36, 0.48, 0.18, 3},
          {0.2, 0, 0.33, 0.44, 0.15, 3}, {0.6, 0, 0.29, 0.38, 0.11, 3}, {0.9, 0, 0.25, 0.3, 0.07, 3},
          {1.02, 0, 0.23, 0.16, 0.04, 3}},
         {{-0.7, 0, 0.46, 0.05, 0.02, 2}, {-0.55, 0, 0.5, 0.26, 0.09, 2.4}, {-0.3, 0, 0.53, 0.28, 0.11, 2.4},
          {-0.05, 0, 0.5, 0.25, 0.08, 2.4}, {0.12, 0, 0.46, 0.06, 0.02, 2}},
         {Fin(Role::Body, true, 0.3, {{-0.95, 0.44}, {-0.7, 0.44}, {-0.9, 0.62}, {-1.0, 0.62}}, 0.03),
          Thruster(true, {0.18, 0.34, -1.02}, 0.09, 0.2), Lamp(true, {0.2, 0.28, 0.97}, {0.08, 0.02, 0.02}),
          PodP(Role::Accent, true, {0.46, 0.22, 0.45}, 0.7, 0.1), PodP(Role::Accent, true, {0.46, 0.22, -0.55}, 0.7, 0.1)}},

        // 7 エスチーカ: the snail grown into a racer - low violet body, sleek teal
        // shell with a jet, a tail wing.
        {kCarModels[6], "racing snail: low violet body, sleek teal shell with a jet, tail wing",
         {Hex(0x6A3CC8), Hex(0x2CD0C0), Hex(0x201830), Hex(0x1A1030), Hex(0x40F0FF), Band::CentreStripe, 0.05},
         {{-0.98, 0, 0.22, 0.22, 0.06, 2.5}, {-0.8, 0, 0.22, 0.36, 0.1, 2.5}, {-0.2, 0, 0.22, 0.42, 0.11, 2.5},
          {0.4, 0, 0.22, 0.38, 0.1, 2.5}, {0.75, 0, 0.24, 0.28, 0.09, 2.5}, {1.0, 0, 0.24, 0.1, 0.04, 2}},
         {{0.3, 0, 0.32, 0.04, 0.02, 2}, {0.4, 0, 0.35, 0.18, 0.07, 2}, {0.62, 0, 0.34, 0.16, 0.05, 2},
          {0.72, 0, 0.3, 0.04, 0.02, 2}},
         {Shell(Role::Accent, {0, 0.5, -0.3}, 0.3, 0.13, 1.6, 0.3), Thruster(false, {0, 0.42, -0.72}, 0.1, 0.3),
          Wing(Role::Trim, 0.3, {{-0.55, -0.92}, {0.55, -0.92}, {0.4, -0.6}, {-0.4, -0.6}}, 0.03),
          Stalk(true, {0.06, 0.3, 0.9}, {0.12, 0.5, 1.05}, 0.015),
          BoxP(Role::Glow, true, {0.3, 0.08, -0.6}, {0.05, 0.03, 1.2})}},

        // 8 モデュサード: a sharp silver-and-purple wedge GT under a tall wing.
        {kCarModels[7], "sharp silver wedge GT, purple lower body and stripe, tall rear wing, side intakes",
         {Hex(0xC0C6D0), Hex(0x7A2CB0), Hex(0x202228), Hex(0x20163A), Hex(0xC070FF), Band::LowerHalf, 0.24, 0,
          Band::CentreStripe, 0.08},
         {{-0.98, 0, 0.36, 0.48, 0.16, 5}, {-0.7, 0, 0.37, 0.5, 0.18, 5}, {-0.1, 0, 0.35, 0.5, 0.17, 5},
          {0.5, 0, 0.3, 0.46, 0.12, 5}, {0.85, 0, 0.25, 0.4, 0.07, 4}, {1.0, 0, 0.22, 0.3, 0.03, 4}},
         {{-0.5, 0, 0.48, 0.05, 0.02, 3}, {-0.35, 0, 0.52, 0.26, 0.09, 3}, {0.0, 0, 0.53, 0.27, 0.1, 3},
          {0.3, 0, 0.47, 0.22, 0.05, 3}, {0.42, 0, 0.44, 0.05, 0.02, 3}},
         {Wing(Role::Accent, 0.78, {{-0.55, -1.0}, {0.55, -1.0}, {0.5, -0.78}, {-0.5, -0.78}}, 0.04),
          Fin(Role::Trim, true, 0.32, {{-0.92, 0.45}, {-0.75, 0.45}, {-0.85, 0.78}, {-0.97, 0.78}}, 0.04),
          BoxP(Role::Trim, true, {0.49, 0.28, -0.1}, {0.03, 0.1, 0.35}), Thruster(true, {0.22, 0.36, -1.02}, 0.1, 0.25),
          Lamp(true, {0.3, 0.27, 0.9}, {0.1, 0.015, 0.02}), BoxP(Role::Glow, true, {0.32, 0.1, -0.7}, {0.05, 0.03, 1.3})}},

        // 9 レーシングカー: a red-and-white open-cockpit formula car on four hover pods.
        {kCarModels[8], "red and white formula car: needle nose, front and rear wings, four hover pods",
         {Hex(0xE0202A), Hex(0xF6F6F6), Hex(0x18181C), Hex(0x101018), Hex(0x60E0FF), Band::Nose, 0.62, 0,
          Band::CentreStripe, 0.04},
         {{-0.95, 0, 0.3, 0.16, 0.12, 3}, {-0.7, 0, 0.32, 0.2, 0.15, 3}, {-0.3, 0, 0.32, 0.2, 0.15, 3},
          {0.2, 0, 0.3, 0.16, 0.12, 3}, {0.6, 0, 0.26, 0.11, 0.08, 3}, {0.98, 0, 0.22, 0.06, 0.04, 2.5}},
         {{-0.35, 0, 0.45, 0.03, 0.02, 2}, {-0.3, 0, 0.48, 0.1, 0.07, 2}, {-0.15, 0, 0.5, 0.11, 0.08, 2},
          {0.0, 0, 0.46, 0.08, 0.04, 2}, {0.05, 0, 0.44, 0.02, 0.01, 2}},
         {SideHull(Role::Body, true, {{-0.6, 0.3, 0.26, 0.12, 0.09, 4}, {-0.45, 0.3, 0.27, 0.14, 0.1, 4},
                                      {0.05, 0.3, 0.27, 0.14, 0.1, 4}, {0.2, 0.3, 0.26, 0.1, 0.08, 4}}),
          Wing(Role::Accent, 0.14, {{-0.55, 0.82}, {0.55, 0.82}, {0.55, 1.0}, {-0.55, 1.0}}, 0.025),
          Wing(Role::Body, 0.6, {{-0.45, -1.0}, {0.45, -1.0}, {0.45, -0.82}, {-0.45, -0.82}}, 0.04),
          Fin(Role::Trim, true, 0.45, {{-1.0, 0.45}, {-0.8, 0.45}, {-0.8, 0.66}, {-1.0, 0.66}}, 0.02),
          Fin(Role::Trim, true, 0.55, {{0.8, 0.08}, {1.0, 0.08}, {1.0, 0.2}, {0.8, 0.2}}, 0.02),
          PodP(Role::Trim, true, {0.44, 0.18, 0.55}, 0.4, 0.13), PodP(Role::Trim, true, {0.46, 0.2, -0.6}, 0.46, 0.15),
          BoxP(Role::Glow, true, {0.4, 0.04, 0.4}, {0.08, 0.02, 0.3}), BoxP(Role::Glow, true, {0.42, 0.04, -0.78}, {0.08, 0.02, 0.34}),
          Thruster(false, {0, 0.3, -0.98}, 0.08, 0.2)}},

        // 10 レーシングカー７: a yellow-and-black formula car, swept wings, a tall fin.
        {kCarModels[9], "yellow and black formula car: swept front wing, tall tail fin, enclosed hover pods",
         {Hex(0xF2C20E), Hex(0x141418), Hex(0x141418), Hex(0x101010), Hex(0xFF7020), Band::CentreStripe, 0.03, 0,
          Band::Tail, -0.6},
         {{-0.95, 0, 0.31, 0.18, 0.13, 3}, {-0.6, 0, 0.33, 0.22, 0.16, 3}, {-0.2, 0, 0.33, 0.22, 0.16, 3},
          {0.3, 0, 0.3, 0.15, 0.11, 3}, {0.7, 0, 0.25, 0.09, 0.07, 3}, {1.0, 0, 0.21, 0.05, 0.03, 2.5}},
         {{-0.3, 0, 0.46, 0.03, 0.02, 2}, {-0.25, 0, 0.5, 0.11, 0.08, 2}, {-0.08, 0, 0.51, 0.12, 0.08, 2},
          {0.08, 0, 0.46, 0.07, 0.03, 2}, {0.12, 0, 0.45, 0.02, 0.01, 2}},
         {SideHull(Role::Body, true, {{-0.75, 0.32, 0.26, 0.12, 0.1, 4}, {-0.55, 0.34, 0.28, 0.15, 0.12, 4},
                                      {0.1, 0.34, 0.28, 0.15, 0.12, 4}, {0.3, 0.32, 0.26, 0.1, 0.08, 4}}),
          Wing(Role::Accent, 0.14, {{-0.6, 0.7}, {0.6, 0.7}, {0.4, 1.0}, {-0.4, 1.0}}, 0.025),
          Wing(Role::Accent, 0.66, {{-0.42, -1.02}, {0.42, -1.02}, {0.42, -0.84}, {-0.42, -0.84}}, 0.04),
          Fin(Role::Body, false, 0, {{-0.9, 0.42}, {-0.3, 0.42}, {-0.85, 0.66}, {-0.95, 0.66}}, 0.03),
          PodP(Role::Trim, true, {0.46, 0.17, 0.58}, 0.36, 0.12, 2.5), PodP(Role::Trim, true, {0.48, 0.2, -0.62}, 0.42, 0.15, 2.5),
          BoxP(Role::Glow, true, {0.42, 0.04, 0.45}, {0.08, 0.02, 0.26}), BoxP(Role::Glow, true, {0.44, 0.04, -0.8}, {0.08, 0.02, 0.34}),
          Lamp(false, {0, 0.255, 0.5}, {0.05, 0.012, 0.06}), Thruster(true, {0.1, 0.3, -0.98}, 0.06, 0.18)}},

        // 11 デュアロート: a twin-hull cyan catamaran racer, cockpit on the bridge.
        {kCarModels[10], "twin-hull cyan catamaran racer: black nose tips, cockpit pod on a bridge wing, twin thrusters",
         {Hex(0x16B8E8), Hex(0x101418), Hex(0x22262C), Hex(0x0A2030), Hex(0x70FFFF), Band::Nose, 0.77},
         {{-0.55, 0, 0.36, 0.08, 0.06, 2}, {-0.4, 0, 0.36, 0.16, 0.11, 2.5}, {0.1, 0, 0.35, 0.17, 0.11, 2.5},
          {0.5, 0, 0.32, 0.12, 0.08, 2.5}, {0.75, 0, 0.3, 0.05, 0.04, 2}},
         {{-0.3, 0, 0.44, 0.03, 0.02, 2}, {-0.2, 0, 0.47, 0.12, 0.06, 2}, {0.15, 0, 0.46, 0.12, 0.05, 2},
          {0.3, 0, 0.42, 0.03, 0.02, 2}},
         {SideHull(Role::Body, true, {{-1.0, 0.4, 0.28, 0.1, 0.08, 3}, {-0.9, 0.4, 0.28, 0.15, 0.13, 3},
                                      {0.0, 0.4, 0.28, 0.16, 0.14, 3}, {0.6, 0.4, 0.26, 0.13, 0.11, 3},
                                      {0.78, 0.4, 0.25, 0.105, 0.085, 3}, {0.9, 0.4, 0.24, 0.08, 0.06, 3}, {1.02, 0.4, 0.23, 0.03, 0.02, 2}}),
          Wing(Role::Accent, 0.32, {{-0.4, -0.5}, {0.4, -0.5}, {0.4, 0.4}, {-0.4, 0.4}}, 0.04),
          Wing(Role::Body, 0.62, {{-0.55, -1.02}, {0.55, -1.02}, {0.55, -0.86}, {-0.55, -0.86}}, 0.04),
          Fin(Role::Accent, true, 0.4, {{-1.0, 0.38}, {-0.7, 0.38}, {-0.86, 0.64}, {-1.0, 0.64}}, 0.03),
          Thruster(true, {0.4, 0.28, -1.04}, 0.1, 0.25), BoxP(Role::Glow, true, {0.37, 0.1, -0.8}, {0.06, 0.03, 1.5}),
          Lamp(true, {0.4, 0.24, 0.97}, {0.03, 0.02, 0.02})}},
    };
    // This is the shared table itself, not a copy, and it is const, so a caller that wants to vary
    // a design must copy the row first.
    return cars;
}

}  // namespace assets
