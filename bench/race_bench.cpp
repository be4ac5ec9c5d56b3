// race_bench.cpp - the cost of the race: one headless car step (driving model and
// its three ray picks, nothing rendered) on a course-sized mesh, and one whole
// one-player race frame rendered with the race display and presented. The course
// is a rolling 25,088-triangle terrain written as .x into a temporary folder;
// with KORRIN_BENCH_DATA=<bin folder> the real course 1 is measured as well.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/test_host.h"
#include "display/present.h"
#include "display/text.h"
#include "game/race/catalogue.h"
#include "game/race/chase_camera.h"
#include "game/race/flying_car.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

// A rolling terrain of 2 x 112 x 112 = 25,088 triangles over 400 x 400 units.
void WriteTerrain(const std::string& path) {
    const int n = 112;
    const float step = 400.0f / n;
    std::ofstream out(path);
    out << "xof 0303txt 0032\nMesh terrain {\n" << (n + 1) * (n + 1) << ";\n";
    char buf[96];
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const float fx = x * step - 200, fz = z * step - 200;
            const float fy = 3.0f * std::sin(fx * 0.05f) * std::cos(fz * 0.04f);
            std::snprintf(buf, sizeof buf, "%.5f;%.5f;%.5f;%s\n", fx, fy, fz,
                          (z == n && x == n) ? ";" : ",");
            out << buf;
        }
    out << 2 * n * n << ";\n";
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const int i = z * (n + 1) + x;
            const bool last = z == n - 1 && x == n - 1;
            out << "3;" << i << "," << i + n + 1 << "," << i + 1 << ";,\n";
            out << "3;" << i + 1 << "," << i + n + 1 << "," << i + n + 2 << (last ? ";;\n" : ";,\n");
        }
    out << "}\n";
}

void WriteCar(const std::string& path) {
    // A wedge of eight triangles, enough to be drawn.
    std::ofstream out(path);
    out << "xof 0303txt 0032\nMesh car {\n6;\n-1;0;-2;,\n1;0;-2;,\n1;0;2;,\n-1;0;2;,\n-1;1;-2;,\n1;1;-2;;\n"
           "8;\n3;0,4,5;,\n3;0,5,1;,\n3;3,4,0;,\n3;1,5,2;,\n3;4,3,2;,\n3;4,2,5;,\n3;0,1,2;,\n3;0,2,3;;\n}\n";
}

// The library started headless in a temporary data folder, once for the program.
struct RaceBed {
    std::string folder;
    RaceBed() {
        char pattern[] = "/tmp/korrin_race_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
        folder = pattern;
        WriteTerrain("terrain.x");
        WriteCar("car.x");
        if (!StartLibraryForTests()) std::abort();
    }
};
RaceBed& Bed() {
    static RaceBed bed;
    return bed;
}

// One course in slots 1 and 2 and one car of the catalogue, as a race sets them up.
struct Course {
    Object3D track, scenery;
    std::unique_ptr<FlyingCar> car;
    bool ok = false;

    explicit Course(bool real) {
        if (chdir(Bed().folder.c_str()) != 0) return;
        std::string trackFile = "terrain.x", sceneryFile, carFile = "car.x";
        float scale = 1.0f;
        if (real) {
            const char* data = std::getenv("KORRIN_BENCH_DATA");
            if (data == nullptr || chdir(data) != 0) return;
            trackFile = "Case-04-1.x";
            sceneryFile = "Case-04-2.x";
            carFile = "CarModel_02.x";
            scale = 40.0f;
        }
        if (!LoadMesh(1, trackFile.c_str(), scale, kRenderUnlitFlat, 1)) return;
        track.Create(1, 0, 0, 0, nullptr);
        if (!sceneryFile.empty() && LoadMesh(2, sceneryFile.c_str(), scale, kRenderUnlitFlat, 1)) {
            scenery.Create(2, 0, 0, 0, nullptr);
        }
        car = std::make_unique<FlyingCar>(0, "se_car1.wav", 1, "se_car2.wav", 2, "se_car3.wav", 3,
                                          carFile, 0);
        CarCatalogue catalogue;
        catalogue.CopyParametersTo(*car);
        SetBackgroundColor(0xFFB2B2FF);
        for (int i = 0; i < 19; ++i) car->CoastStep(track);
        lastDurability = car->durability;
        ok = true;
    }
    ~Course() {
        if (car) car->RemoveFromScene();
        car.reset();
        track.Hide();
        scenery.Hide();
        LoadMesh(1, "", 1.0f, -2, 1);
        LoadMesh(2, "", 1.0f, -2, 1);
        UnloadTextures();
        track.Release();
        scenery.Release();
    }
    // Throttle and a little right. After a wall contact the car starts again
    // from the start position, so that nearly every step is a grounded one
    // (three ray picks), the dearer kind.
    void Drive(int i) {
        if (car->durability < lastDurability) {
            car->body.SetOrientation(0, 0, 1, 0, 1, 0);
            car->body.SetPosition(0.0f, 0.0f, 3.0f);
            car->velocity = Vec3{};
            car->speed = 0;
            car->accel = 0;
            car->pitchRate = car->rollRate = car->steer = 0;
            ++restarts;
        }
        lastDurability = car->durability;
        car->throttle = true;
        car->steerRight = (i % 4) == 0;
    }
    int lastDurability = 0;
    int restarts = 0;
};

void RunSteps(benchmark::State& state, bool real) {
    Course course(real);
    if (!course.ok) {
        state.SkipWithError("KORRIN_BENCH_DATA is not a built bin/ folder");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        course.Drive(i++);
        course.car->CoastStep(course.track);
        benchmark::DoNotOptimize(course.car->speed);
    }
    // Share of steps that ended at a wall (one ray pick instead of three).
    state.counters["wallShare"] = double(course.restarts) / double(i > 0 ? i : 1);
}

void RunFrames(benchmark::State& state, bool real) {
    Course course(real);
    if (!course.ok) {
        state.SkipWithError("KORRIN_BENCH_DATA is not a built bin/ folder");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        course.car->ShowView();
        course.Drive(i++);
        course.car->CoastStep(course.track);
        DrawTriangleCount(0, 12);
        DrawFrameRate(0, 0);
        DrawTextF(0, 30, "%d", 20);
        PresentFrame();
    }
}

// The parts of a frame on course 1: the render of the chase view alone, and the
// race display with the overlays alone.
void BM_RaceFramePart_Render(benchmark::State& state) {
    Course course(true);
    if (!course.ok) {
        state.SkipWithError("KORRIN_BENCH_DATA is not a built bin/ folder");
        return;
    }
    for (auto _ : state) ChaseCamera(*course.car);
}
void BM_RaceFramePart_Display(benchmark::State& state) {
    Course course(true);
    if (!course.ok) {
        state.SkipWithError("KORRIN_BENCH_DATA is not a built bin/ folder");
        return;
    }
    for (auto _ : state) {
        DrawRaceDisplay(*course.car);
        DrawTriangleCount(0, 12);
        DrawFrameRate(0, 0);
        DrawTextF(0, 30, "%d", 20);
    }
}
BENCHMARK(BM_RaceFramePart_Render)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceFramePart_Display)->Unit(benchmark::kMillisecond);

void BM_RaceStep_Terrain25k(benchmark::State& state) { RunSteps(state, false); }
void BM_RaceStep_Course1(benchmark::State& state) { RunSteps(state, true); }
void BM_RaceFrame_Terrain25k(benchmark::State& state) { RunFrames(state, false); }
void BM_RaceFrame_Course1(benchmark::State& state) { RunFrames(state, true); }

BENCHMARK(BM_RaceStep_Terrain25k);
BENCHMARK(BM_RaceStep_Course1);
BENCHMARK(BM_RaceFrame_Terrain25k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceFrame_Course1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
