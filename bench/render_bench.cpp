// render_bench.cpp - speed of the software rasterizer on a course as a car sees
// it: 20,000 triangles at 640 x 480 (a winding textured road, walls, textured
// and flat ground), from large faces at the camera to sub-pixel ones at the
// back plane. Goal: at most 4 ms per frame on one core (median).
// Set KORRIN_RASTER_PNG_DIR to also write the benchmark's frame as a PNG.
#include <benchmark/benchmark.h>

#include <cmath>

#include "support/raster_scenes.h"

using namespace rastertest;

namespace {

struct Course {
    Mesh road, walls, ground;
    int triangles = 0;
};

Vec3 CentreAt(float s) {
    return {30.0f * std::sin(s / 80.0f), 1.0f * std::sin(s / 50.0f), s};
}

// 1000 segments of 0.8 units: road 4 strips across (8 triangles), a wall on
// each side (4), two ground strips on each side (8): 20 triangles a segment.
Course MakeCourse() {
    Course c;
    auto asphalt = MakeTexture(64, 64, [](int x, int y) {
        const uint32_t n = ((x * 7919u + y * 104729u) >> 3) & 15u;
        const bool line = (x == 31 || x == 32) && (y & 16);
        return line ? 0xFFF0F0F0u : 0xFF000000u | ((60 + n) * 0x010101u);
    });
    auto grass = MakeTexture(32, 32, [](int x, int y) {
        return 0xFF000000u | ((40u + ((x ^ y) & 7u) * 6u) << 8) | 0x102000u;
    });
    // Baked face shading, as the game's courses have: textures are modulated.
    const uint16_t roadMat = AddMaterial(c.road, 0xFFD8D8D0, asphalt);
    const uint16_t wallA = AddMaterial(c.walls, 0xFFC03030), wallB = AddMaterial(c.walls, 0xFFE0E0E0);
    const uint16_t grassMat = AddMaterial(c.ground, 0xFFFFFFFF, grass);
    const uint16_t dirt = AddMaterial(c.ground, 0xFF806040);
    c.road.quality = c.walls.quality = c.ground.quality = 0x80;
    c.road.perspective = true;
    c.ground.perspective = false;

    constexpr int kSegments = 1000;
    constexpr float kLen = 0.8f, kHalf = 6.0f;
    for (int i = 0; i < kSegments; ++i) {
        const float s0 = i * kLen, s1 = s0 + kLen;
        const Vec3 a = CentreAt(s0), b = CentreAt(s1);
        auto at = [](const Vec3& p, float dx, float dy) { return Vec3{p.x + dx, p.y + dy, p.z}; };
        // Road: four strips across, near edge (a) at the bottom of the screen.
        for (int k = 0; k < 4; ++k) {
            const float x0 = -kHalf + 3.0f * k, x1 = x0 + 3.0f;
            AddQuad(c.road, at(b, x0, 0), at(b, x1, 0), at(a, x1, 0), at(a, x0, 0), roadMat, 0.5f);
        }
        // Walls facing the road.
        const uint16_t wm = (i / 4) % 2 ? wallA : wallB;
        AddQuad(c.walls, at(a, -kHalf, 1.5f), at(b, -kHalf, 1.5f), at(b, -kHalf, 0), at(a, -kHalf, 0), wm);
        AddQuad(c.walls, at(b, kHalf, 1.5f), at(a, kHalf, 1.5f), at(a, kHalf, 0), at(b, kHalf, 0), wm);
        // Ground beyond the walls, a little lower.
        for (float side : {-1.0f, 1.0f}) {
            for (int k = 0; k < 2; ++k) {
                const float e0 = kHalf + 20.0f * k, e1 = e0 + 20.0f;
                float xa = side * e0, xb = side * e1;
                if (side < 0) std::swap(xa, xb);
                AddQuad(c.ground, at(b, xa, -0.5f), at(b, xb, -0.5f), at(a, xb, -0.5f), at(a, xa, -0.5f),
                        k == 0 ? grassMat : dirt, 2.0f);
            }
        }
    }
    c.triangles = static_cast<int>(c.road.faces.size() + c.walls.faces.size() + c.ground.faces.size());
    return c;
}

// The car's view: 3 units above the road at its start, pitched 8 degrees down
// the course. The camera frame is RotateX(8) then the move; the view is its inverse.
RenderView CarView() {
    RenderView v = View(640, 480, 0xFF6090D0);
    v.view = Mul(Translate(0, -3.0f, 1.0f), RotateX(-8.0f));
    return v;
}

const Course& TheCourse() {
    static const Course c = MakeCourse();
    return c;
}

void RenderCourse(plat::r3d::Rasterizer& r, plat::Surface& s, const RenderView& view,
                  const std::vector<Light>& lights) {
    const Course& c = TheCourse();
    r.Begin(s, view, lights);
    r.Draw(c.road, Mat4{});
    r.Draw(c.walls, Mat4{});
    r.Draw(c.ground, Mat4{});
    r.End();
}

void RunFrames(benchmark::State& state, RenderView view, const char* png) {
    plat::Surface s(640, 480, plat::PixelFormat::Xrgb8888);
    plat::r3d::Rasterizer r;
    const std::vector<Light> lights = {Ambient(0.4f)};
    RenderCourse(r, s, view, lights);  // warm the buffers up
    MaybeWritePng(s, png);
    const uint64_t before = r.TrianglesDrawn();
    for (auto _ : state) {
        RenderCourse(r, s, view, lights);
        benchmark::DoNotOptimize(s.Pixels());
        benchmark::ClobberMemory();
    }
    state.counters["scene_tris"] = TheCourse().triangles;
    state.counters["drawn_tris"] =
        benchmark::Counter(double(r.TrianglesDrawn() - before) / double(state.iterations()));
}

void BM_CourseFrame(benchmark::State& state) { RunFrames(state, CarView(), "bench_course"); }

void BM_CourseFrameLinear(benchmark::State& state) {
    RenderView v = CarView();
    v.filter = plat::r3d::TextureFilter::Linear;
    RunFrames(state, v, "bench_course_linear");
}

void BM_CourseFrameFog(benchmark::State& state) {
    RenderView v = CarView();
    v.fogOn = true;
    v.fogArgb = 0xFF6090D0;
    v.fogStart = 50;
    v.fogEnd = 600;
    RunFrames(state, v, "bench_course_fog");
}

// Only the clear of colour and depth: the floor under every frame.
void BM_EmptyFrame(benchmark::State& state) {
    plat::Surface s(640, 480, plat::PixelFormat::Xrgb8888);
    plat::r3d::Rasterizer r;
    const RenderView v = CarView();
    for (auto _ : state) {
        r.Begin(s, v, {});
        r.End();
        benchmark::DoNotOptimize(s.Pixels());
    }
}

}  // namespace

BENCHMARK(BM_CourseFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CourseFrameLinear)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CourseFrameFog)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
