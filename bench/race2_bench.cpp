// race2_bench.cpp - the cost of one two-player race frame as the race runs it:
// car 1's view with its display and the overlays, its step, the contact test,
// the squeeze into the left half; car 2's view and display, its step, the squeeze
// into the right half. Measured on a rolling 25,088-triangle terrain written as
// .x into a temporary folder, and with KORRIN_BENCH_DATA=<bin folder> on the real
// course 1 with its scenery and two of the game's cars. Also a frame of the
// result (both cars coasting, each half with its caption) and the squeeze alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "display/present.h"
#include "display/text.h"
#include "game/data_files.h"
#include "game/text_label.h"
#include "game/mesh_slots.h"
#include "game/race/catalogue.h"
#include "game/race/flying_car.h"
#include "race_bench_bed.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

race_bench::Bed& TheBed() {
    static race_bench::Bed bed("korrin_race2_bench");
    return bed;
}

// The scene of a two-player race: course in slots 1 and 2, player 1's car in
// mesh slot 0 and player 2's in slot 4, one unit right of and behind the other.
struct TwoPlayerScene {
    race_bench::Course course;
    Object3D& track = course.track;
    std::unique_ptr<FlyingCar> car1, car2;
    bool ok = false;

    explicit TwoPlayerScene(bool real) {
        if (!course.Load(TheBed().folder, real)) return;
        const std::string carFile1 = real ? kCarModels[0] : "car.x";
        const std::string carFile2 = real ? kCarModels[9] : "car.x";
        car1 = std::make_unique<FlyingCar>(1, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3, carFile1, kPlayer1CarSlot);
        car2 = std::make_unique<FlyingCar>(2, kEngineSound, 4, kSkidSound, 5, kCrashSound, 6, carFile2, kPlayer2CarSlot);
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
        course.Unload();
        car2.reset();
        car1.reset();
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
    if (!race_bench::Ready(state, scene.ok)) return;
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
        race_bench::Drive(car1, i, 0.0f, 3.0f, scene.last1);
        car1.CoastStep(scene.track);
        car1.CollideWith(car2);
        PresentLeftHalf();
        car2.ShowView();
        race_bench::Drive(car2, i, 1.0f, 2.0f, scene.last2);
        car2.CoastStep(scene.track);
        PresentRightHalf();
        ++i;
    }
}

// A frame of the result: the cars roll on, each half with its caption.
void BM_Race2ResultFrame_Course1(benchmark::State& state) {
    TwoPlayerScene scene(true);
    if (!race_bench::Ready(state, scene.ok)) return;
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
// The modern display full screen at 1920 x 1080: each half a 960 x 1080 view.
void BM_Race2Frame_Course1_1080p(benchmark::State& state) {
    TheBed();  // the library started
    const race_bench::ModernDisplay modern(1920, 1080, 20);
    const SplitScreenView split;
    RunFrames(state, true);
}

// One squeeze of the 639 x 479 source into a half of the screen.
void BM_Race2Squeeze(benchmark::State& state) {
    TheBed();
    for (auto _ : state) PresentLeftHalf();
}

BENCHMARK(BM_Race2Frame_Terrain25k)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_Race2Frame_Course1)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_Race2Frame_Course1_1080p)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_Race2ResultFrame_Course1)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_Race2Squeeze)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
