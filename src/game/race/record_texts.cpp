// record_texts.cpp - the records as the screens write them (see record_texts.h).
#include "game/race/record_texts.h"

#include <cstdio>

#include "display/text.h"
#include "game/race/catalogue.h"
#include "game/race/chase_camera.h"
#include "platform/language.h"

namespace {

constexpr const char* kFace = "標準ゴシック";
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGold = 0x40D0FF;  // 0x00BBGGRR: a warm yellow for new records
// With blue in the high byte, 0x40D0FF is red 0xFF, green 0xD0, blue 0x40.
constexpr COLORREF kPanel = 0x302018;

// Text beyond 255 bytes is cut off. A translated format must keep the same conversions in the same
// order as the Japanese one, because the arguments are passed by position.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string CarName(int car) {
    CarCatalogue cars;
    // Works on the by-value parameter, so a number corrected here does not reach the caller.
    cars.SelectCar(car);
    return plat::Tr("car", cars.displayName.c_str());
}

}  // namespace

std::string CourseBestText(int course) {
    const std::optional<Record> best = GameRecords().BestRaceOnCourse(course);
    if (!best) return plat::Tr("records", "記録なし");
    return Format(plat::Tr("records", "ベスト %s  %s"), LapTimeText(best->claim.time).c_str(), CarName(best->car).c_str());
}

std::string CarBestRaceText(int course, int car) {
    const std::optional<Record> best = GameRecords().Best(course, car, RecordKind::Race);
    if (!best) return plat::Tr("records", "記録なし");
    return Format(plat::Tr("records", "ベスト %s"), LapTimeText(best->claim.time).c_str());
}

std::string CarBestLapText(int course, int car) {
    const std::optional<Record> best = GameRecords().Best(course, car, RecordKind::Lap);
    // Empty rather than a "no record" text, so a caller can tell there is nothing to draw.
    if (!best) return std::string();
    return Format(plat::Tr("records", "ベストラップ %s"), LapTimeText(best->claim.time).c_str());
}

std::string RaceBestLapText(int course, int car) {
    const std::optional<Record> best = GameRecords().Best(course, car, RecordKind::Lap);
    if (!best) return std::string();
    return Format(plat::Tr("hud", "ベスト %s"), LapTimeText(best->claim.time).c_str());
}

// Three completed laps with lap 2 the fastest give five lines: three laps, the total and the best
// lap. An unfinished race has no total, and ends with the crash or retirement line instead.
std::vector<std::string> ResultsLines(const RaceResults& r) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < r.lapTimes.size(); ++i) {
        std::string line = Format(plat::Tr("results", "ラップ%d  %s"), static_cast<int>(i + 1),
                                  LapTimeText(r.lapTimes[i]).c_str());
        lines.push_back(line);
    }
    if (r.finished) {
        std::string line = Format(plat::Tr("results", "合計  %s"), LapTimeText(r.total).c_str());
        if (r.offer.newRace) line += std::string("  ") + plat::Tr("results", "新記録!");
        lines.push_back(line);
    }
    if (r.bestLap > 0) {
        // bestLap counts from 1, so lap 2 reads lapTimes[1]; the check above keeps 0 from wrapping
        // round to a huge index.
        std::string line = Format(plat::Tr("results", "ベストラップ  %s (ラップ%d)"),
                                  LapTimeText(r.lapTimes[static_cast<size_t>(r.bestLap - 1)]).c_str(), r.bestLap);
        if (r.offer.newLap) line += std::string("  ") + plat::Tr("results", "新記録!");
        lines.push_back(line);
    }
    // A wreck takes precedence, so a wrecked car is not also listed as retired.
    if (r.wrecked) lines.push_back(Format(plat::Tr("results", "クラッシュ (ラップ%d)"), r.wreckLap));
    else if (!r.finished) lines.push_back(plat::Tr("results", "リタイア"));
    return lines;
}

void DrawResultsPanel(const RaceResults& r) {
    const std::vector<std::string> lines = ResultsLines(r);
    const int top = 120, rowHeight = 24;
    // 48 for the title, 24 a line and 32 for the closing hint: five lines give 120 + 48 + 120 + 32
    // = 320.
    const int bottom = top + 48 + rowHeight * static_cast<int>(lines.size()) + 32;
    FillRectangle(140, top, 500, bottom, kPanel);
    SetTextFont(16, 16, kWhite, kFace);
    DrawTextF(160, top + 12, "%s", plat::Tr("results", "リザルト"));
    for (size_t i = 0; i < lines.size(); ++i) {
        // Record lines are recognised by their text, so this lookup must use the same context and
        // key as the marks added in ResultsLines.
        const bool marked = lines[i].find(plat::Tr("results", "新記録!")) != std::string::npos;
        SetTextFont(8, 16, marked ? kGold : kWhite, kFace);
        DrawTextF(176, top + 48 + rowHeight * static_cast<int>(i), "%s", lines[i].c_str());
    }
    // The last row may have left the font gold.
    SetTextFont(8, 16, kWhite, kFace);
    DrawTextF(160, bottom - 24, "%s", plat::Tr("results", "○で次へ"));
}
