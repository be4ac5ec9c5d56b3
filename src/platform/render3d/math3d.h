// math3d.h - the matrix and vector arithmetic of the retained-mode layer, in
// single precision as the frames keep it. Row vectors (p' = p * M), left-handed
// axes; "A then B" is Mul(A, B). Rotation signs: a positive angle about +x turns
// +z toward -y, about +y turns +z toward +x, about +z turns +x toward +y.
#pragma once
#include "platform/render3d/mesh_data.h"

namespace plat::r3d {

Mat4 Mul(const Mat4& a, const Mat4& b);
Mat4 Translation(float x, float y, float z);
Mat4 Scaling(float sx, float sy, float sz);
// Rotation by theta radians about axis (normalised here); identity for a zero axis.
Mat4 Rotation(Vec3 axis, float theta);
// Inverse of an affine matrix (last column 0, 0, 0, 1); identity when singular.
Mat4 InverseAffine(const Mat4& m);

// Inline: the rasterizer transforms lights and points with them every frame.
inline Vec3 TransformPoint(const Vec3& p, const Mat4& m) {  // with the translation
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}
inline Vec3 TransformVector(const Vec3& v, const Mat4& m) {  // without it
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

inline Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(Vec3 a);
// Unit vector; (0, 0, 0) for a zero or non-finite vector.
Vec3 Normalize(Vec3 a);

// The same in double, for the pick tree's triangle tests: floats widened
// exactly, then every operation in double, in the order written.
inline Vec3d Widen(Vec3 a) { return {a.x, a.y, a.z}; }
inline Vec3d Sub(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double Dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d Cross(Vec3d a, Vec3d b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vec3 Row(const Mat4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
inline void SetRow(Mat4& m, int r, Vec3 v) { m.m[r][0] = v.x; m.m[r][1] = v.y; m.m[r][2] = v.z; }

// Degrees to radians as the game's angles are converted: in double, then float.
inline float DegreesToRadians(float degrees) {
    return static_cast<float>(static_cast<double>(degrees) * 6.283185307179586 / 360.0);
}

}  // namespace plat::r3d
