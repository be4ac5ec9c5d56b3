// raster_light.cpp - lights of the software rasterizer: ambient light times the
// face colour plus emissive, and for the other light types a diffuse (N.L) and,
// when the material has one, a Blinn-Phong specular term, evaluated in camera
// space where the eye sits at the origin.
#include "platform/render3d/raster_light.h"

#include <cmath>

#include "platform/render3d/math3d.h"

namespace plat::r3d::raster {
namespace {

// Leaves v untouched and returns false when its length is tiny, infinite or NaN, so callers can
// fall back; the negated comparison is what catches NaN.
inline bool Normalise(Vec3& v) {
    const float len = std::sqrt(Dot(v, v));
    if (!(len > 1e-20f) || !std::isfinite(len)) return false;
    v = {v.x / len, v.y / len, v.z / len};
    return true;
}

// NaN fails the first comparison and comes out as 0.
inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

// Replaces the previous lights. Ambient lights collapse into one sum that ForMaterial reads, so
// materials must be prepared after this call; parallel-point lights also need BeginMesh before
// Shade, since toLight is not worked out here.
void SceneLights::Set(const std::vector<Light>& lights, const Mat4& view) {
    ambient_[0] = ambient_[1] = ambient_[2] = 0.0f;
    lights_.clear();
    for (const Light& l : lights) {
        if (l.type == LightType::Ambient) {
            ambient_[0] += l.r;
            ambient_[1] += l.g;
            ambient_[2] += l.b;
            continue;
        }
        CamLight c{};
        c.type = l.type;
        c.rgb[0] = l.r;
        c.rgb[1] = l.g;
        c.rgb[2] = l.b;
        c.position = TransformPoint(l.position, view);
        c.direction = TransformVector(l.direction, view);
        if (!Normalise(c.direction)) c.direction = {0, 0, 1};
        c.c = l.constantAttenuation;
        c.l = l.linearAttenuation;
        c.q = l.quadraticAttenuation;
        // Umbra and penumbra are the full angles of the inner and outer cones.
        c.cosInner = std::cos(0.5f * l.umbra);
        // A penumbra narrower than the umbra is raised to it. The two cosines are then equal, and
        // Shade goes from dark to full without reaching the division by their difference.
        c.cosOuter = std::cos(0.5f * (l.penumbra > l.umbra ? l.penumbra : l.umbra));
        lights_.push_back(c);
    }
}

SurfaceLight SceneLights::ForMaterial(const Material& m, const float diffuse[3]) const {
    SurfaceLight s;
    for (int k = 0; k < 3; ++k) {
        s.diffuse[k] = diffuse[k];
        s.specular[k] = m.specular[k];
        // The part that no light direction affects, computed once here so that Shade only adds to
        // it.
        s.base[k] = m.emissive[k] + ambient_[k] * diffuse[k];
    }
    s.power = m.power;
    s.hasSpecular = m.power > 0.0f && (m.specular[0] > 0.0f || m.specular[1] > 0.0f || m.specular[2] > 0.0f);
    return s;
}

// The origin must be in camera space, like the light positions. One direction then serves the
// whole mesh.
void SceneLights::BeginMesh(const Vec3& origin) {
    for (CamLight& c : lights_) {
        if (c.type != LightType::ParallelPoint) continue;
        c.toLight = Sub(c.position, origin);
        if (!Normalise(c.toLight)) c.toLight = {-c.direction.x, -c.direction.y, -c.direction.z};
    }
}

// A normal that cannot be normalised gets the base colour alone.
void SceneLights::Shade(const SurfaceLight& s, const Vec3& p, const Vec3& normal, float out[3]) const {
    float acc[3] = {s.base[0], s.base[1], s.base[2]};
    Vec3 n = normal;
    if (Normalise(n)) {
        Vec3 eye{-p.x, -p.y, -p.z};
        const bool eyeOk = s.hasSpecular && Normalise(eye);
        for (const CamLight& c : lights_) {
            Vec3 l;
            float atten = 1.0f;
            switch (c.type) {
            case LightType::Directional: l = {-c.direction.x, -c.direction.y, -c.direction.z}; break;
            case LightType::ParallelPoint: l = c.toLight; break;
            case LightType::Point:
            case LightType::Spot: {
                l = Sub(c.position, p);
                const float d = std::sqrt(Dot(l, l));
                // Skips this light, not just the switch: a point on the light has no direction to
                // it. The distance was taken first because l is overwritten here.
                if (!Normalise(l)) continue;
                const float den = c.c + c.l * d + c.q * d * d;
                // With c = 1, l = 0.5, q = 0 and d = 2, den is 2 and the light is halved. A den
                // near zero or negative means no attenuation.
                atten = den > 1e-6f ? 1.0f / den : 1.0f;
                if (c.type == LightType::Spot) {
                    const float cosA = -Dot(l, c.direction);
                    if (cosA <= c.cosOuter) continue;
                    // Linear in the cosine: with cosInner 0.9 and cosOuter 0.7, a cosA of 0.8
                    // gives half.
                    if (cosA < c.cosInner) atten *= (cosA - c.cosOuter) / (c.cosInner - c.cosOuter);
                }
                break;
            }
            default: continue;
            }
            const float ndl = Dot(n, l);
            if (!(ndl > 0.0f)) continue;
            for (int k = 0; k < 3; ++k) acc[k] += c.rgb[k] * s.diffuse[k] * ndl * atten;
            if (eyeOk) {
                Vec3 h{l.x + eye.x, l.y + eye.y, l.z + eye.z};
                // Fails when light and eye lie in opposite directions and cancel out.
                if (Normalise(h)) {
                    const float ndh = Dot(n, h);
                    if (ndh > 0.0f) {
                        const float sp = std::pow(ndh, s.power) * atten;
                        for (int k = 0; k < 3; ++k) acc[k] += c.rgb[k] * s.specular[k] * sp;
                    }
                }
            }
        }
    }
    // Clamped only after all lights are summed, so their order does not decide where saturation
    // cuts in.
    for (int k = 0; k < 3; ++k) out[k] = Clamp01(acc[k]);
}

}  // namespace plat::r3d::raster
