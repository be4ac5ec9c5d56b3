// in_between_test.cpp - the mix of two steps' transforms that the modern
// display draws between them.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render3d/math3d.h"
#include "scene/scene_local.h"

namespace {

using plat::r3d::Mat4;

// The position is written into the fourth row after scale and turn are multiplied, so x, y and z
// stay unscaled and unturned.
Mat4 Place(float yawDegrees, float scale, float x, float y, float z) {
    Mat4 m = plat::r3d::Mul(plat::r3d::Scaling(scale, scale, scale),
                            plat::r3d::Rotation({0, 1, 0}, plat::r3d::DegreesToRadians(yawDegrees)));
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Compares element by element with an absolute tolerance of 1e-4, so a failure names the row and
// column that differ.
void ExpectNear(const Mat4& got, const Mat4& want, const char* what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-4f) << what << " [" << r << "][" << c << "]";
}

TEST(MixTransforms, TurnsMovesAndScalesPartOfTheWay) {
    struct Case {
        const char* what;
        Mat4 a, b;
        // The weight of b: 0 must give a, 1 must give b.
        double t;
        Mat4 want;
    } cases[] = {
        {"start", Place(10, 1, 0, 0, 0), Place(50, 1, 4, 0, 8), 0.0, Place(10, 1, 0, 0, 0)},
        {"end", Place(10, 1, 0, 0, 0), Place(50, 1, 4, 0, 8), 1.0, Place(50, 1, 4, 0, 8)},
        {"a third", Place(0, 1, 0, 0, 0), Place(90, 1, 3, 6, -9), 1.0 / 3, Place(30, 1, 1, 2, -3)},
        {"scaled", Place(0, 2, 0, 0, 0), Place(60, 4, 0, 0, 0), 0.5, Place(30, 3, 0, 0, 0)},
        // The short way round: from 170 to -170 degrees passes 180, not 0.
        {"short way", Place(170, 1, 0, 0, 0), Place(-170, 1, 0, 0, 0), 0.5, Place(180, 1, 0, 0, 0)},
        {"no turn", Place(25, 1, 1, 1, 1), Place(25, 1, 3, 1, 1), 0.5, Place(25, 1, 2, 1, 1)},
    };
    // Averaging matrix elements would fail "scaled": [0][0] is 2 in a and 4 * cos 60 = 2 in b, but
    // 3 * cos 30 = 2.598 is wanted.
    for (const Case& c : cases) ExpectNear(scene_detail::MixTransforms(c.a, c.b, c.t), c.want, c.what);
}

TEST(MixTransforms, WhatIsNoTurnWithScalesIsNotMixed) {
    // A mirror has determinant -1, which no turn with positive scales can give.
    Mat4 mirror = Place(0, 1, 0, 0, 0);
    mirror.m[0][0] = -1;  // x mirrored
    Mat4 flat = Place(0, 1, 0, 0, 0);
    flat.m[1][1] = 0;  // y squashed to nothing
    const Mat4 b = Place(40, 1, 2, 0, 0);
    // Even at t = 0.5 the result must be b whole: x is 2, not 1.
    for (const Mat4& a : {mirror, flat}) ExpectNear(scene_detail::MixTransforms(a, b, 0.5), b, "mixed from a bad a");
}

}  // namespace
