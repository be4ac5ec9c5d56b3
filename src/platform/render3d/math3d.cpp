// math3d.cpp - matrix and vector arithmetic of the retained-mode layer (float).
#include "platform/render3d/math3d.h"

#include <cmath>

namespace plat::r3d {

Mat4 Mul(const Mat4& a, const Mat4& b) {
    // Filled apart from a and b, so a caller may assign the product back over either of them.
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

Mat4 Translation(float x, float y, float z) {
    // A new Mat4 is the identity. The offset goes in row 3 because points are rows multiplied from
    // the left.
    Mat4 r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Mat4 Scaling(float sx, float sy, float sz) {
    Mat4 r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
}

Mat4 Rotation(Vec3 axis, float theta) {
    Vec3 a = Normalize(axis);
    Mat4 r;
    // Normalize also returns zero for a non-finite axis, which gives the identity as well.
    if (a.x == 0.0f && a.y == 0.0f && a.z == 0.0f) return r;
    const float c = static_cast<float>(std::cos(static_cast<double>(theta)));
    const float s = static_cast<float>(std::sin(static_cast<double>(theta)));
    const float t = 1.0f - c;
    // Row-vector form of the rotation: element [i][j] = t*ai*aj + c*dij + s*eijk*ak.
    r.m[0][0] = t * a.x * a.x + c;
    r.m[0][1] = t * a.x * a.y + s * a.z;
    r.m[0][2] = t * a.x * a.z - s * a.y;
    r.m[1][0] = t * a.y * a.x - s * a.z;
    r.m[1][1] = t * a.y * a.y + c;
    r.m[1][2] = t * a.y * a.z + s * a.x;
    r.m[2][0] = t * a.z * a.x + s * a.y;
    r.m[2][1] = t * a.z * a.y - s * a.x;
    r.m[2][2] = t * a.z * a.z + c;
    return r;
}

Mat4 InverseAffine(const Mat4& m) {
    // Inverse of the 3x3 part by cofactors, in double for a stable result.
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = m.m[i][j];
    double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    Mat4 r;
    // r is still the identity here, so callers get a usable matrix but no sign that the inversion
    // failed.
    if (det == 0.0 || !std::isfinite(det)) return r;
    double inv[3][3];
    // The inverse is the transposed cofactor matrix over the determinant, hence the swapped
    // indices.
    inv[0][0] = c00 / det;
    inv[1][0] = c01 / det;
    inv[2][0] = c02 / det;
    inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = static_cast<float>(inv[i][j]);
    // Translation row: -t * inv.
    for (int j = 0; j < 3; ++j) {
        // From p' = p * A + t follows p = p' * inv - t * inv. A scale of 2 with an offset of 6
        // along x gives 0.5 and -3.
        double v = -(m.m[3][0] * inv[0][j] + m.m[3][1] * inv[1][j] + m.m[3][2] * inv[2][j]);
        r.m[3][j] = static_cast<float>(v);
    }
    return r;
}

float Length(Vec3 a) {
    // Squared in double, so that a component of 1e30 does not overflow on the way.
    return static_cast<float>(std::sqrt(static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y +
                                        static_cast<double>(a.z) * a.z));
}

Vec3 Normalize(Vec3 a) {
    float len = Length(a);
    // The negated test catches NaN too. Callers such as SetOrientation take the zero vector as the
    // sign that there is no direction.
    if (!(len > 0.0f) || !std::isfinite(len)) return {};
    return {a.x / len, a.y / len, a.z / len};
}

}  // namespace plat::r3d
