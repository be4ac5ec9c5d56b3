// race_bench.cpp - the cost of the race: one headless car step (driving model and
// its three ray picks, nothing rendered) on a course-sized mesh, and one whole
// one-player race frame rendered with the race display and presented. The course
// is a rolling 25,088-triangle terrain written as .x into a temporary folder;
// with KORRIN_BENCH_DATA=<bin folder> the real course 1 is measured as well, and
// so are a race's loads (car, both course meshes and their textures) of each
// course and the reading of the biggest generated .x file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "display/present.h"
#include "display/text.h"
#include "game/data_files.h"
#include "game/mesh_slots.h"
#include "game/race/catalogue.h"
#include "game/race/chase_camera.h"
#include "game/race/flying_car.h"
#include "game/race/ghost_car.h"
#include "game/race/race_course.h"
#include "platform/render3d/xfile.h"
#include "race_bench_bed.h"
#include "scene/in_between.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace {

race_bench::Bed& Bed() {
    static race_bench::Bed bed("korrin_race_bench");
    return bed;
}

// One course in slots 1 and 2 and one car of the catalogue, as a race sets them up.
struct Course {
    race_bench::Course course;
    Object3D& track = course.track;
    std::unique_ptr<FlyingCar> car;
    bool ok = false;

    explicit Course(bool real) {
        if (!course.Load(Bed().folder, real)) return;
        const std::string carFile = real ? kCarModels[0] : "car.x";
        car = std::make_unique<FlyingCar>(0, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3,
                                          carFile, kPlayer1CarSlot);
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
        course.Unload();
    }
    void Drive(int i) {
        if (race_bench::Drive(*car, i, 0.0f, 3.0f, lastDurability)) ++restarts;
    }
    int lastDurability = 0;
    int restarts = 0;
};

void RunSteps(benchmark::State& state, bool real) {
    Course course(real);
    if (!race_bench::Ready(state, course.ok)) return;
    int i = 0;
    for (auto _ : state) {
        course.Drive(i++);
        course.car->CoastStep(course.track);
        benchmark::DoNotOptimize(course.car->speed);
    }
    // Share of steps that ended at a wall (one ray pick instead of three).
    state.counters["wallShare"] = double(course.restarts) / double(i > 0 ? i : 1);
}

// One race frame: the view and its display, the step, the overlays, presented.
void RaceFrame(Course& course, int i) {
    course.car->ShowView();
    course.Drive(i);
    course.car->CoastStep(course.track);
    DrawTriangleCount(0, 12);
    DrawFrameRate(0, 0);
    DrawTextF(0, 30, "%d", 20);
    PresentFrame();
}

void RunFrames(benchmark::State& state, bool real) {
    Course course(real);
    if (!race_bench::Ready(state, course.ok)) return;
    int i = 0;
    for (auto _ : state) RaceFrame(course, i++);
}

// The parts of a frame on course 1: the render of the chase view alone, and the
// race display with the overlays alone.
void BM_RaceFramePart_Render(benchmark::State& state) {
    Course course(true);
    if (!race_bench::Ready(state, course.ok)) return;
    for (auto _ : state) ChaseCamera(*course.car);
}
void BM_RaceFramePart_Display(benchmark::State& state) {
    Course course(true);
    if (!race_bench::Ready(state, course.ok)) return;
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

// The same frame with a ghost: a record of car 1 driving the bench's own
// controls ten steps ahead of the car, see-through, stepped after each of the
// car's steps. The car starts again from the line after a wall, the ghost
// bounces off and drives on, so it is in view in part of the frames only.
void BM_RaceFrame_Course1_Ghost(benchmark::State& state) {
    Course course(true);
    if (!race_bench::Ready(state, course.ok)) return;
    Record record;
    record.course = record.car = 1;
    record.replay.lines = {"1", "1"};
    for (int i = 0; i < 19; ++i) record.replay.lines.push_back("  ");
    for (int i = 0; i < 200000; ++i) record.replay.lines.push_back((i % 4) == 0 ? "ur" : "u ");
    GhostCar ghost(record);
    for (int i = 0; i < 19 + 10; ++i) ghost.Step(course.track);
    int i = 0;
    for (auto _ : state) {
        course.car->ShowView();
        course.Drive(i++);
        course.car->CoastStep(course.track);
        ghost.Step(course.track);
        DrawTriangleCount(0, 12);
        DrawFrameRate(0, 0);
        DrawTextF(0, 30, "%d", 20);
        PresentFrame();
    }
}

BENCHMARK(BM_RaceStep_Terrain25k);
BENCHMARK(BM_RaceStep_Course1);
BENCHMARK(BM_RaceFrame_Terrain25k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceFrame_Course1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceFrame_Course1_Ghost)->Unit(benchmark::kMillisecond);

// The modern display full screen at 1920 x 1080: the race frame at that size, and
// one picture between two steps (of the two a 60 Hz display draws in the frame's
// wait: one part of the way, and the step's own places), the frame itself unmeasured.
void BM_RaceFrame_Course1_1080p(benchmark::State& state) {
    Bed();  // the library started
    const race_bench::ModernDisplay modern(1920, 1080, 20);
    RunFrames(state, true);
}
void BM_InterpolatedFrame_Course1_1080p(benchmark::State& state) {
    Bed();
    const race_bench::ModernDisplay modern(1920, 1080, 60);
    Course course(true);
    if (!race_bench::Ready(state, course.ok)) return;
    int i = 0;
    // A first frame, so that every measured one has a step before it to mix from.
    RaceFrame(course, i++);
    DrawInBetweenPictures(0, [] { return false; });
    const uint64_t shownBefore = display->ShownCount();
    for (auto _ : state) {
        state.PauseTiming();
        RaceFrame(course, i++);
        ShowComposedFrame();
        state.ResumeTiming();
        DrawInBetweenPictures(plat::NowMs(), [] { return false; });
    }
    // Per picture, not per frame: the wall time over the pictures drawn between steps.
    const double pictures = double(display->ShownCount() - shownBefore) - double(state.iterations());
    state.counters["picturesPerFrame"] = pictures / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["sPerPicture"] = benchmark::Counter(pictures, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaceFrame_Course1_1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpolatedFrame_Course1_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The real game data's folder, made current; null (the benchmark skipped) without it.
const char* RealData(benchmark::State& state) {
    Bed();  // the library started
    const char* data = std::getenv("KORRIN_BENCH_DATA");
    if (data == nullptr || chdir(data) != 0) {
        state.SkipWithError("KORRIN_BENCH_DATA is not a built bin/ folder");
        return nullptr;
    }
    return data;
}

// A race's loads as the race makes them: both course meshes at the race's scale,
// a car (another for each course) and the textures they name, into empty slots.
void RunLoad(benchmark::State& state, int courseNumber) {
    if (RealData(state) == nullptr) return;
    CourseCatalogue courses;
    courses.SelectCourse(courseNumber);
    CarCatalogue cars;
    int carNumber = 2 * courseNumber;
    cars.SelectCar(carNumber);
    for (auto _ : state) {
        const int loaded = LoadCourseMesh(kTrackSlot, courses.trackModelFile) +
                           LoadCourseMesh(kScenerySlot, courses.sceneryModelFile) +
                           FlyingCar::LoadCarMesh(kPlayer1CarSlot, cars.modelFile);
        if (loaded != 3) {
            state.SkipWithError("a mesh of the race did not load");
            break;
        }
        state.PauseTiming();  // as a race ends
        for (int slot : {kTrackSlot, kScenerySlot, kPlayer1CarSlot}) LoadMesh(slot, "", 1.0f, kRenderEmptySlot, 1);
        UnloadTextures();
        state.ResumeTiming();
    }
}

void BM_RaceLoad_Course1(benchmark::State& state) { RunLoad(state, 1); }
void BM_RaceLoad_Course2(benchmark::State& state) { RunLoad(state, 2); }
void BM_RaceLoad_Course3(benchmark::State& state) { RunLoad(state, 3); }
void BM_RaceLoad_Course4(benchmark::State& state) { RunLoad(state, 4); }
void BM_RaceLoad_Course5(benchmark::State& state) { RunLoad(state, 5); }

BENCHMARK(BM_RaceLoad_Course1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceLoad_Course2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceLoad_Course3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceLoad_Course4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceLoad_Course5)->Unit(benchmark::kMillisecond);

// The .x reader alone over the biggest generated file, course 5's scenery.
void BM_XFileRead_Course5Scenery(benchmark::State& state) {
    if (RealData(state) == nullptr) return;
    CourseCatalogue courses;
    int number = 5;
    courses.SelectCourse(number);
    std::ifstream in(courses.sceneryModelFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string data = text.str();
    for (auto _ : state) {
        plat::r3d::xfile::File file;
        std::string error;
        if (!plat::r3d::xfile::Read(data.data(), data.size(), &file, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(file.meshes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_XFileRead_Course5Scenery)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
