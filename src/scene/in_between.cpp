// in_between.cpp - the modern display's pictures between two steps (in_between.h).
// Per render of a frame (one, or two for the split screen) the local transform of
// every frame in the scene is kept; a picture part of the way through a step
// sets each frame to its mix of the last step's transform and this one's,
// renders, draws the step's 2D over it and presents it as the step did.
#include "scene/in_between.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "display/display.h"
#include "display/picture_record.h"
#include "platform/frame_loop.h"
#include "platform/render3d/math3d.h"
#include "scene/scene3d.h"
#include "scene/scene_local.h"

using namespace plat;
using namespace plat::r3d;

namespace {

// A frame moving further than this in one step has been put somewhere else, not
// driven there: it is drawn at its new place at once.
constexpr float kJumpPerStep = 60.0f;

using Places = std::unordered_map<const Frame*, Mat4>;

struct Frames {
    std::vector<Places> renders;  // one per render of the frame, in order
    bool cut = false;
};
Frames last, current;

void Collect(Frame* f, Places& out, std::vector<Frame*>* order) {
    out.emplace(f, f->Local());
    if (order) order->push_back(f);
    for (Frame* c : f->Children()) Collect(c, out, order);
}

struct Quat {
    double w = 1, x = 0, y = 0, z = 0;
};

// The rotation of three orthonormal rows (row vectors: the rows are the axes).
Quat FromRows(const double r[3][3]) {
    Quat q;
    const double t = r[0][0] + r[1][1] + r[2][2];
    if (t > 0) {
        const double s = std::sqrt(t + 1.0) * 2;
        q.w = 0.25 * s;
        q.x = (r[1][2] - r[2][1]) / s;
        q.y = (r[2][0] - r[0][2]) / s;
        q.z = (r[0][1] - r[1][0]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2;
        q.w = (r[1][2] - r[2][1]) / s;
        q.x = 0.25 * s;
        q.y = (r[1][0] + r[0][1]) / s;
        q.z = (r[2][0] + r[0][2]) / s;
    } else if (r[1][1] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2;
        q.w = (r[2][0] - r[0][2]) / s;
        q.x = (r[1][0] + r[0][1]) / s;
        q.y = 0.25 * s;
        q.z = (r[2][1] + r[1][2]) / s;
    } else {
        const double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2;
        q.w = (r[0][1] - r[1][0]) / s;
        q.x = (r[2][0] + r[0][2]) / s;
        q.y = (r[2][1] + r[1][2]) / s;
        q.z = 0.25 * s;
    }
    return q;
}

void ToRows(const Quat& q, double r[3][3]) {
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    r[0][0] = 1 - 2 * (y * y + z * z);
    r[0][1] = 2 * (x * y + w * z);
    r[0][2] = 2 * (x * z - w * y);
    r[1][0] = 2 * (x * y - w * z);
    r[1][1] = 1 - 2 * (x * x + z * z);
    r[1][2] = 2 * (y * z + w * x);
    r[2][0] = 2 * (x * z + w * y);
    r[2][1] = 2 * (y * z - w * x);
    r[2][2] = 1 - 2 * (x * x + y * y);
}

Quat Slerp(Quat a, const Quat& b, double t) {
    double d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (d < 0) {  // the short way round
        a = Quat{-a.w, -a.x, -a.y, -a.z};
        d = -d;
    }
    double ka = 1 - t, kb = t;
    if (d < 0.9995) {
        const double angle = std::acos(d), s = std::sin(angle);
        ka = std::sin((1 - t) * angle) / s;
        kb = std::sin(t * angle) / s;
    }
    Quat q{ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z};
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (n > 0) q = Quat{q.w / n, q.x / n, q.y / n, q.z / n};
    return q;
}

}  // namespace

Mat4 scene_detail::MixTransforms(const Mat4& a, const Mat4& b, double t) {
    double ra[3][3], rb[3][3], sa[3], sb[3];
    for (int i = 0; i < 3; ++i) {
        const Vec3 va = Row(a, i), vb = Row(b, i);
        sa[i] = std::sqrt(double(va.x) * va.x + double(va.y) * va.y + double(va.z) * va.z);
        sb[i] = std::sqrt(double(vb.x) * vb.x + double(vb.y) * vb.y + double(vb.z) * vb.z);
        if (!(sa[i] > 1e-9) || !(sb[i] > 1e-9)) return b;
        ra[i][0] = va.x / sa[i], ra[i][1] = va.y / sa[i], ra[i][2] = va.z / sa[i];
        rb[i][0] = vb.x / sb[i], rb[i][1] = vb.y / sb[i], rb[i][2] = vb.z / sb[i];
    }
    auto det = [](const double r[3][3]) {
        return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
               r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    };
    if (det(ra) < 0.99 || det(ra) > 1.01 || det(rb) < 0.99 || det(rb) > 1.01) return b;
    double r[3][3];
    ToRows(Slerp(FromRows(ra), FromRows(rb), t), r);
    Mat4 m = b;
    for (int i = 0; i < 3; ++i) {
        const double s = sa[i] + (sb[i] - sa[i]) * t;
        for (int j = 0; j < 3; ++j) m.m[i][j] = static_cast<float>(r[i][j] * s);
        m.m[3][i] = static_cast<float>(a.m[3][i] + (double(b.m[3][i]) - a.m[3][i]) * t);
    }
    return m;
}

namespace {

bool SameBits(const Mat4& a, const Mat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Turns every frame of render r to its mix at t (at 1, exactly the render's own
// transforms); the frames of the scene as they are now go to `live` first when
// it is empty, for PutBack.
void TurnTo(size_t r, double t, std::vector<std::pair<Frame*, Mat4>>& live) {
    auto& st = scene_detail::State();
    if (live.empty()) {
        Places now;
        std::vector<Frame*> order;
        Collect(st.scene, now, &order);
        for (Frame* f : order) live.emplace_back(f, f->Local());
    }
    const Places& from = last.renders[r];
    const Places& to = current.renders[r];
    for (auto& [frame, mine] : live) {
        auto b = to.find(frame);
        auto a = from.find(frame);
        if (b == to.end()) continue;  // made after this render: as it is
        if (t >= 1.0 || a == from.end() || SameBits(a->second, b->second)) {
            frame->SetLocal(b->second);
            continue;
        }
        const Mat4& pa = a->second;
        const Mat4& pb = b->second;
        const float dx = pb.m[3][0] - pa.m[3][0], dy = pb.m[3][1] - pa.m[3][1], dz = pb.m[3][2] - pa.m[3][2];
        if (dx * dx + dy * dy + dz * dz > kJumpPerStep * kJumpPerStep) frame->SetLocal(pb);
        else frame->SetLocal(scene_detail::MixTransforms(pa, pb, t));
    }
}

void PutBack(std::vector<std::pair<Frame*, Mat4>>& live) {
    for (auto& [frame, m] : live) frame->SetLocal(m);
}

bool Interpolating() {
    return display->modern && display->picturesPerStep > 1 && picture_record::Enabled();
}

// The pictures of this frame may be mixed from the last one's: the same renders,
// the same presentations, and no cut.
bool Mixable() {
    return !current.cut && !last.renders.empty() && last.renders.size() == current.renders.size();
}

std::vector<std::pair<Frame*, Mat4>> renderLive;

}  // namespace

void MarkSceneCut() { current.cut = true; }

namespace scene_detail {

void NoteRender() {
    renderLive.clear();
    if (!Interpolating() || State().scene == nullptr) return;
    picture_record::BeginPass();
    Places places;
    Collect(State().scene, places, nullptr);
    current.renders.push_back(std::move(places));
    const size_t r = current.renders.size() - 1;
    // The frame's own picture is the first of its step's: one part of the way.
    if (!current.cut && r < last.renders.size())
        TurnTo(r, 1.0 / display->picturesPerStep, renderLive);
}

void RestoreAfterRender() {
    PutBack(renderLive);
    renderLive.clear();
}

}  // namespace scene_detail

void DrawInBetweenPictures(uint32_t frameStartMs, const std::function<bool()>& nextFrameReleased) {
    if (!Interpolating()) {
        last = Frames{};
        current = Frames{};
        return;
    }
    const int k = display->picturesPerStep;
    const std::vector<picture_record::Pass>& passes = picture_record::Passes();
    auto& state = scene_detail::State();
    // The scene may have gone since its renders (a screen's end).
    bool drawable = Mixable() && passes.size() == current.renders.size() && state.scene != nullptr &&
                    state.ready && state.rasterizer != nullptr;
    for (const auto& p : passes)
        if (p.shown == picture_record::Shown::None) drawable = false;
    if (drawable) {
        if (display->inBetweenShown) display->inBetweenShown(1);
        auto& st = state;
        std::vector<std::pair<Frame*, Mat4>> live;
        const int64_t trianglesBefore = st.rasterizer ? static_cast<int64_t>(st.rasterizer->TrianglesDrawn()) : 0;
        for (int i = 2; i <= k; ++i) {
            const uint32_t due = frameStartMs + static_cast<uint32_t>(50 * (i - 1) / k);
            if (!plat::AwaitInBetweenPicture(due, nextFrameReleased)) break;
            for (size_t r = 0; r < passes.size(); ++r) {
                TurnTo(r, i == k ? 1.0 : double(i) / k, live);  // the last: the step's own places
                scene_detail::RenderWithoutMoving();
                picture_record::Replay(passes[r]);
            }
            display->ShowComposedFrame();
            if (i < k && display->inBetweenShown) display->inBetweenShown(i);
        }
        PutBack(live);
        // The triangle read-out counts the step's pictures, not these.
        if (st.rasterizer)
            st.previousTriangleCount += static_cast<int64_t>(st.rasterizer->TrianglesDrawn()) - trianglesBefore;
    }
    last = std::move(current);
    current = Frames{};
    picture_record::Clear();
}
