// race2_bench.cpp - the cost of one two-player race frame as the race runs it:
// car 1's view with its display and the overlays, its step, the contact test,
// the squeeze into the left half; car 2's view and display, its step, the squeeze
// into the right half. Measured on a rolling 25,088-triangle terrain written as
// .x into a temporary folder, and with KORRIN_BENCH_DATA=<bin folder> on the real
// course 1 with its scenery and two of the game's cars. Also a frame of the
// result (both cars coasting, each half with its caption) and the squeeze alone.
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
#include "game/flow/text_label.h"
#include "game/race/catalogue.h"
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
            std::snprintf(buf, sizeof buf, "%.5f;%.5f;%.5f;%s\n", fx, fy, fz, (z == n && x == n) ? ";" : ",");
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
    std::ofstream out(path);
    out << "xof 0303txt 0032\nMesh car {\n6;\n-1;0;-2;,\n1;0;-2;,\n1;0;2;,\n-1;0;2;,\n-1;1;-2;,\n1;1;-2;;\n"
           "8;\n3;0,4,5;,\n3;0,5,1;,\n3;3,4,0;,\n3;1,5,2;,\n3;4,3,2;,\n3;4,2,5;,\n3;0,1,2;,\n3;0,2,3;;\n}\n";
}

struct Bed {
    std::string folder;
    Bed() {
        char pattern[] = "/tmp/korrin_race2_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
        folder = pattern;
        WriteTerrain("terrain.x");
        WriteCar("car.x");
        if (!StartLibraryForTests()) std::abort();
    }
};
Bed& TheBed() {
    static Bed bed;
    return bed;
}

// The scene of a two-player race: course in slots 1 and 2, player 1's car in
// mesh slot 0 and player 2's in slot 4, one unit right of and behind the other.
struct TwoPlayerScene {
    Object3D track, scenery;
    std::unique_ptr<FlyingCar> car1, car2;
    bool ok = false;

    explicit TwoPlayerScene(bool real) {
        if (chdir(TheBed().folder.c_str()) != 0) return;
        std::string trackFile = "terrain.x", sceneryFile, carFile1 = "car.x", carFile2 = "car.x";
        float scale = 1.0f;
        if (real) {
            const char* data = std::getenv("KORRIN_BENCH_DATA");
            if (data == nullptr || chdir(data) != 0) return;
            trackFile = "Case-04-1.x";
            sceneryFile = "Case-04-2.x";
            carFile1 = "CarModel_02.x";
            carFile2 = "CarModel_17d.x";
            scale = 40.0f;
        }
        if (!LoadMesh(1, trackFile.c_str(), scale, kRenderUnlitFlat, 1)) return;
        track.Create(1, 0, 0, 0, nullptr);
        if (!sceneryFile.empty() && LoadMesh(2, sceneryFile.c_str(), scale, kRenderUnlitFlat, 1))
            scenery.Create(2, 0, 0, 0, nullptr);
        car1 = std::make_unique<FlyingCar>(1, "se_car1.wav", 1, "se_car2.wav", 2, "se_car3.wav", 3, carFile1, 0);
        car2 = std::make_unique<FlyingCar>(2, "se_car1.wav", 4, "se_car2.wav", 5, "se_car3.wav", 6, carFile2, 4);
        CarCatalogue catalogue;
        catalogue.CopyParametersTo(*car1);
        catalogue.CopyParametersTo(*car2);
        car2->body.SetPosition(1.0f, 0.6f, 2.0f);
        SetBackgroundColor(0xFFB2B2FF);
        for (int i = 0; i < 19; ++i) {
            car1->CoastStep(track);
            car2->CoastStep(track);
        }
        ok = true;
    }
    ~TwoPlayerScene() {
        if (car1) car1->RemoveFromScene();
        if (car2) car2->RemoveFromScene();
        track.Hide();
        scenery.Hide();
        LoadMesh(1, "", 1.0f, -2, 1);
        LoadMesh(2, "", 1.0f, -2, 1);
        UnloadTextures();
        track.Release();
        scenery.Release();
        car2.reset();
        car1.reset();
    }
    // Throttle and a little steering. A car that has hit a wall starts again at
    // its start, so that nearly every step is a grounded one (three ray picks).
    static void Drive(FlyingCar& car, int i, float startX, float startZ, int& lastDurability) {
        if (car.durability < lastDurability) {
            car.body.SetOrientation(0, 0, 1, 0, 1, 0);
            car.body.SetPosition(startX, 0.0f, startZ);
            car.velocity = Vec3{};
            car.speed = 0;
            car.accel = 0;
            car.pitchRate = car.rollRate = car.steer = 0;
        }
        lastDurability = car.durability;
        car.throttle = true;
        car.steerRight = (i % 4) == 0;
    }
    // Both cars back at their starts, standing, as after the settling.
    void Restart() {
        for (FlyingCar* car : {car1.get(), car2.get()}) {
            car->body.SetOrientation(0, 0, 1, 0, 1, 0);
            car->velocity = Vec3{};
            car->speed = 0;
            car->accel = 0;
            car->pitchRate = car->rollRate = car->steer = 0;
            car->cameraDir = Vec3{};
        }
        car1->body.SetPosition(0.0f, 0.0f, 3.0f);
        car2->body.SetPosition(1.0f, 0.0f, 2.0f);
    }
    int last1 = 0, last2 = 0;
};

// Every measurement covers the same drive: the first kDriveFrames frames from the
// start (ten seconds of race), twice over.
constexpr int kDriveFrames = 200;
constexpr int kMeasuredFrames = 2 * kDriveFrames;

// The frame of the race loop, with the cars driven by the bench instead of keys.
void RunFrames(benchmark::State& state, bool real) {
    TwoPlayerScene scene(real);
    if (!scene.ok) {
        state.SkipWithError("KORRIN_BENCH_DATA is not a built bin/ folder");
        return;
    }
    FlyingCar& car1 = *scene.car1;
    FlyingCar& car2 = *scene.car2;
    scene.last1 = car1.durability;
    scene.last2 = car2.durability;
    int i = 0;
    for (auto _ : state) {
        if (i % kDriveFrames == 0) scene.Restart();
        car1.ShowView();
        DrawTriangleCount(0, 12);
        DrawFrameRate(0, 0);
        DrawTextF(0, 30, "%d", 20);
        TwoPlayerScene::Drive(car1, i, 0.0f, 3.0f, scene.last1);
        car1.CoastStep(scene.track);
        car1.CollideWith(car2);
        PresentLeftHalf();
        car2.ShowView();
        TwoPlayerScene::Drive(car2, i, 1.0f, 2.0f, scene.last2);
        car2.CoastStep(scene.track);
        PresentRightHalf();
        ++i;
    }
}

// A frame of the result: the cars roll on, each half with its caption.
void BM_Race2ResultFrame_Course1(benchmark::State& state) {
    TwoPlayerScene scene(true);
    if (!scene.ok) {
        state.SkipWithError("KORRIN_BENCH_DATA is not a built bin/ folder");
        return;
    }
    TextLabel win("Ｗｉｎ");
    TextLabel lose("Ｌｏｏｓ");
    int i = 0;
    for (auto _ : state) {
        if (i++ % kDriveFrames == 0) scene.Restart();
        scene.car1->CoastStep(scene.track);
        scene.car1->ShowStartView();
        win.DrawCaptionCentred();
        PresentLeftHalf();
        scene.car2->CoastStep(scene.track);
        scene.car2->ShowStartView();
        lose.DrawCaptionCentred();
        PresentRightHalf();
    }
}

void BM_Race2Frame_Terrain25k(benchmark::State& state) { RunFrames(state, false); }
void BM_Race2Frame_Course1(benchmark::State& state) { RunFrames(state, true); }

// One squeeze of the 639 x 479 source into a half of the screen.
void BM_Race2Squeeze(benchmark::State& state) {
    TheBed();
    for (auto _ : state) PresentLeftHalf();
}

BENCHMARK(BM_Race2Frame_Terrain25k)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_Race2Frame_Course1)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_Race2ResultFrame_Course1)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_Race2Squeeze)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
