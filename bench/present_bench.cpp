// present_bench.cpp - the window-surface path's own scaling of the 640 x 480
// picture: a window (a copy), full screen at 1920 x 1080 in each mode, and at
// 1366 x 768 (1.6 times); and what the game thread pays to hand a whole picture
// to the window (PresentFrame, with the window keeping each picture it is given
// until the next, as the main thread does): the same picture again (nothing
// drawn: nothing moves), a 2D frame drawn on the last picture (the back buffer
// takes its pixels back), a frame that overwrites the whole back buffer first
// (a 3D frame: nothing copied).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/start_up.h"
#include "display/display.h"
#include "display/present.h"
#include "platform/backend.h"
#include "platform/presentation.h"

namespace {

void ScaleTo(benchmark::State& state, int outW, int outH, plat::ScaleMode mode) {
    std::vector<uint32_t> src(640 * 480);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    std::vector<uint32_t> out(static_cast<size_t>(outW) * outH);
    plat::PictureScaler scaler;
    for (auto _ : state) {
        scaler.Scale(src.data(), 640, 640, 480, out.data(), outW, outW, outH, mode);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_ScalePicture_Window640(benchmark::State& s) { ScaleTo(s, 640, 480, plat::ScaleMode::Sharp); }
void BM_ScalePicture_Sharp1080(benchmark::State& s) { ScaleTo(s, 1920, 1080, plat::ScaleMode::Sharp); }
void BM_ScalePicture_Smooth1080(benchmark::State& s) { ScaleTo(s, 1920, 1080, plat::ScaleMode::Smooth); }
void BM_ScalePicture_Nearest1080(benchmark::State& s) { ScaleTo(s, 1920, 1080, plat::ScaleMode::Nearest); }
void BM_ScalePicture_Sharp768(benchmark::State& s) { ScaleTo(s, 1366, 768, plat::ScaleMode::Sharp); }

enum class Drawing { None, OnTheLastPicture, Whole };

void PresentFrames(benchmark::State& state, Drawing drawing) {
    StartWindowlessEngine(WithScene::No);
    if (display->Setup() != 1) {
        state.SkipWithError("no display");
        return;
    }
    plat::Surface& back = *display->BackSurface();
    for (int y = 0; y < back.Height(); ++y)
        for (int x = 0; x < back.Width(); ++x) back.SetPixel(x, y, uint32_t(x * 7 + y * 13) & 0xFFFFFF);
    std::shared_ptr<const plat::Surface> window;  // what the window shows
    uint32_t n = 0;
    for (auto _ : state) {
        if (drawing == Drawing::OnTheLastPicture) display->BackSurface()->SetPixel(1, 1, ++n & 0xFFFFFF);
        if (drawing == Drawing::Whole) display->BackSurfaceToOverwrite()->SetPixel(1, 1, ++n & 0xFFFFFF);
        PresentFrame();
        window = display->ShownPicture();
        benchmark::DoNotOptimize(window.get());
    }
    window.reset();
    display->ReleaseSurfaces();
}

void BM_PresentFrame_ToWindow(benchmark::State& s) { PresentFrames(s, Drawing::None); }
void BM_PresentFrame_Drawn2D(benchmark::State& s) { PresentFrames(s, Drawing::OnTheLastPicture); }
void BM_PresentFrame_Overwritten3D(benchmark::State& s) { PresentFrames(s, Drawing::Whole); }

}  // namespace

BENCHMARK(BM_ScalePicture_Window640);
BENCHMARK(BM_ScalePicture_Sharp1080);
BENCHMARK(BM_ScalePicture_Smooth1080);
BENCHMARK(BM_ScalePicture_Nearest1080);
BENCHMARK(BM_ScalePicture_Sharp768);
BENCHMARK(BM_PresentFrame_ToWindow);
BENCHMARK(BM_PresentFrame_Drawn2D);
BENCHMARK(BM_PresentFrame_Overwritten3D);
BENCHMARK_MAIN();
