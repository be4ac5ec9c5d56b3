// text_bench.cpp - cost of the text calls per string, as the screens use them:
// plain DrawTextF lines, shadowed menu labels (three layers each) and a big
// caption glyph. The game draws about 40 strings per frame at 20 frames/s.
#include <benchmark/benchmark.h>

#include "app/start_up.h"
#include "display/display.h"
#include "display/text.h"
#include "game/text_label.h"
#include "platform/backend.h"

namespace {

void SetUpDisplay() {
    static bool done = false;
    if (done) return;
    StartWindowlessEngine(WithScene::No);
    display->Setup();
    SetTextFont(8, 16, 0xFFFFFF, "標準ゴシック");
    done = true;
}

// One race-display line at 16 x 16: digits, a few kana and kanji.
void BM_DrawTextF(benchmark::State& state) {
    SetUpDisplay();
    SetTextFont(16, 16, 0xFFFFFF, "標準ゴシック");
    int lap = 0;
    for (auto _ : state) {
        DrawTextF(20, 100, "LAP %d/5  %02d:%05.2f  速度 %3dkm/h", lap % 5 + 1, lap % 60, lap * 0.05, lap % 400);
        ++lap;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawTextF);

// A menu label: three layers, font set before each.
void BM_MenuLabel(benchmark::State& state) {
    SetUpDisplay();
    TextLabel label;
    label.Place(40, 200, "コース選択");
    for (auto _ : state) label.Draw(true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MenuLabel);

// The busiest screen's text: 13 menu labels (39 layers) plus the frame rate.
void BM_CarSelectionScreenText(benchmark::State& state) {
    SetUpDisplay();
    TextLabel labels[13];
    for (int i = 0; i < 13; ++i) labels[i].Place(40, 40 + i * 30, "カー選択 ＣＡＲ ０１");
    for (auto _ : state) {
        for (int i = 0; i < 13; ++i) labels[i].Draw(i == 4);
        DrawFrameRate(0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_CarSelectionScreenText);

// A countdown caption: one glyph, three layers at 64, 57 and 51 pixels.
void BM_CaptionGlyph(benchmark::State& state) {
    SetUpDisplay();
    TextLabel caption("３");
    for (auto _ : state) caption.DrawCaptionCentred();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CaptionGlyph);

}  // namespace

BENCHMARK_MAIN();
