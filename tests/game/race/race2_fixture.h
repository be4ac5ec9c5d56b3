// race2_fixture.h - what the two-player race tests share: a flat fixture course,
// sounds that can be told apart in the mix (only the crash makes a noise), every
// step of both cars seen as it happens (and, for a test, altered), the race's
// result as it notes it, and pictures of the screen between frames.
#pragma once
#include <array>
#include <cstring>
#include <map>

#include "audio/sound_table.h"
#include "display/display.h"
#include "game/data_files.h"
#include "game/flow_trace.h"
#include "game/race/flying_car.h"
#include "game/race/race_two_player.h"
#include "platform/audio/audio.h"
#include "platform/surface.h"
#include "support/race_fixture.h"

namespace race2fix {

// A 16-bit mono WAVE file at 48 kHz.
inline void WriteWave(const std::string& path, const std::vector<int16_t>& samples) {
    auto put32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [](std::string& s, uint16_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::string w = "RIFF";
    put32(w, 36 + bytes);
    w += "WAVEfmt ";
    put32(w, 16);
    put16(w, 1);
    put16(w, 1);
    put32(w, 48000);
    put32(w, 96000);
    put16(w, 2);
    put16(w, 16);
    w += "data";
    put32(w, bytes);
    for (int16_t s : samples) put16(w, static_cast<uint16_t>(s));
    std::ofstream(path, std::ios::binary) << w;
}

// One step of one car, as the step observer saw it at its end.
struct Step {
    int controller = 0;
    int n = 0;  // the car's step count: 1-19 settling, 20-48 countdown, then race and result
    Vec3 position;
    Vec3 velocity;
    int speed = 0, steer = 0, pitchRate = 0, rollRate = 0;
    int durability = 0, lapCounter = 0, currentLap = 0, lapLimit = 0, viewMode = 0;
};

constexpr int kSettle = 19;
constexpr int kCountdown = 29;
constexpr int kResultFrames = 59;
// The step count of a car's race step k (from 1).
constexpr int RaceStep(int k) { return kSettle + kCountdown + k; }
// The game frame of race step k: the countdown shows frames 1 to 29.
constexpr int RaceFrame(int k) { return kCountdown + k; }

// Red of the caption's front layer, as the count-down and the result draw it.
inline bool IsCaptionRed(const plat::Surface& s, uint32_t pixel) {
    const COLORREF c = s.PixelToColour(pixel);
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return r > 200 && g < 60 && b < 60;
}

// Where caption red lies in columns [x0, x1) of a picture; count 0 when none.
struct Ink {
    int count = 0, left = 1 << 30, right = -1;
    int Width() const { return count ? right - left + 1 : 0; }
    int Centre() const { return (left + right) / 2; }
};
inline Ink CaptionInk(const plat::Surface& s, int x0, int x1) {
    Ink ink;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = x0; x < x1; ++x)
            if (IsCaptionRed(s, s.GetPixel(x, y))) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

// A fixture mesh in one colour (r, g, b from 0 to 1), so that the white text of
// the race display stands out on it.
inline void WriteColouredMesh(const std::string& path, const std::vector<racefix::Triangle>& triangles, float r,
                              float g, float b) {
    racefix::WriteXMesh(path, triangles);
    std::string text;
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    text.erase(text.rfind('}'));  // the mesh's closing brace
    const size_t faces = triangles.size() * 2;
    std::ostringstream list;
    list << "MeshMaterialList {\n1;\n" << faces << ";\n";
    for (size_t i = 0; i < faces; ++i) list << "0" << (i + 1 == faces ? ";;\n" : ",\n");
    list << "Material {\n" << r << ";" << g << ";" << b << ";1.0;;\n0.0;\n0.0;0.0;0.0;;\n" << r << ";" << g
         << ";" << b << ";;\n}\n}\n}\n";
    std::ofstream(path) << text << list.str();
}

class Race2Test : public racefix::RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        // Course 1: a plane 600 x 600 after the scale of 40, and a little scenery.
        WriteColouredMesh(kCourseTrackModels[0], racefix::Rectangle(-7.5f, -7.5f, 7.5f, 7.5f), 0.2f, 0.4f, 0.2f);
        std::vector<racefix::Triangle> scenery = racefix::CarBox();
        for (auto& t : scenery)
            for (Vec3* v : {&t.a, &t.b, &t.c}) v->z += 5.0f;
        WriteColouredMesh(kCourseSceneryModels[0], scenery, 0.2f, 0.2f, 0.5f);
        for (const char* car : {kCarModels[0], kCarModels[1], kCarModels[2], kCarModels[9]})
            racefix::WriteXMesh(car, racefix::CarBox());
        // Engine and skid are silent, so that whatever is heard is a crash.
        WriteWave(kEngineSound, std::vector<int16_t>(4800, 0));
        WriteWave(kSkidSound, std::vector<int16_t>(4800, 0));
        WriteWave(kCrashSound, std::vector<int16_t>(480, 16000));

        FlyingCar::SetStepObserver(
            [](const FlyingCar& car, void* context) { static_cast<Race2Test*>(context)->Observe(car); }, this);
        SetFlowObserver([this](const std::string& event, const std::string& value) {
            if (event == "race-two-player-result") results.push_back(value);
        });
    }
    void TearDown() override {
        FlyingCar::SetStepObserver(nullptr, nullptr);
        SetFlowObserver(nullptr);
        plat::headless::ReleaseAllKeys();
        RaceTest::TearDown();
    }

    // The step observer runs on the game thread at the end of every step. The cars
    // belong to the race; a test that alters one (onStep) does so between two of
    // the race's own calls, as a tool would.
    void Observe(const FlyingCar& seen) {
        FlyingCar& car = const_cast<FlyingCar&>(seen);
        cars[car.controller] = &car;
        Step s;
        s.controller = car.controller;
        s.n = car.stepCount;
        s.position = car.body.GetPosition();
        s.velocity = car.velocity;
        s.speed = car.speed;
        s.steer = car.steer;
        s.pitchRate = car.pitchRate;
        s.rollRate = car.rollRate;
        s.durability = car.durability;
        s.lapCounter = car.lapCounter;
        s.currentLap = car.currentLap;
        s.lapLimit = car.lapLimit;
        s.viewMode = car.viewMode;
        steps[car.controller].push_back(s);
        if (onStep) onStep(car);
    }

    // The other car of a step (nullptr before it has stepped).
    FlyingCar* Other(const FlyingCar& car) {
        auto it = cars.find(car.controller == 1 ? 2 : 1);
        return it == cars.end() ? nullptr : it->second;
    }

    // The race on the game thread; keys(frame) may set what game frame `frame`
    // reads (from frame 3 on), and the screen as frame - 1 left it is kept for the
    // frames listed in pictureFrames. Mixes 50 ms of sound after every frame.
    void Race(int course, int car1, int car2, const std::function<void(uint64_t)>& keys = nullptr,
              const std::vector<int>& pictureFrames = {}) {
        plat::audio::headless::StartCapture();
        RunOnGameThread([&] { RunTwoPlayerRace("", course, car1, car2); },
                        [&](uint64_t frame) {
                            plat::audio::headless::MixFrames(2400);
                            for (int f : pictureFrames)
                                if (static_cast<uint64_t>(f) + 1 == frame)
                                    pictures.emplace(f, *display->FrontSurface());
                            if (keys) keys(frame);
                            PollJoysticks();
                        });
        plat::audio::headless::MixFrames(2400);
        plat::audio::headless::StopCapture();
        sound = plat::audio::headless::Captured();
        courseAfter = course;
        car1After = car1;
        car2After = car2;
    }

    // Whether the left and right channel of the sound mixed after game frame f
    // (the first mix follows frame 2) carry anything.
    std::array<bool, 2> HeardAfterFrame(int f) const {
        std::array<bool, 2> heard{false, false};
        const size_t first = static_cast<size_t>(f - 2) * 2400 * 2;
        for (size_t i = first; i < first + 2400 * 2 && i < sound.size(); ++i)
            if (std::abs(sound[i]) > 1000) heard[i % 2] = true;
        return heard;
    }
    int MixedFrames() const { return static_cast<int>(sound.size() / 2 / 2400) + 1; }

    std::function<void(FlyingCar&)> onStep;
    std::map<int, FlyingCar*> cars;
    std::map<int, std::vector<Step>> steps;
    std::vector<std::string> results;
    std::map<int, plat::Surface> pictures;
    std::vector<int16_t> sound;
    int courseAfter = 0, car1After = 0, car2After = 0;
};

}  // namespace race2fix
