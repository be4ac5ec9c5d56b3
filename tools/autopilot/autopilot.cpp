// autopilot.cpp - pure pursuit on the centre line for the steering, a speed
// plan from the curvature ahead for the pedals.
#include "autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "centerline.h"
#include "game/data_files.h"
#include "game/mesh_slots.h"
#include "game/race/catalogue.h"
#include "game/race/control_sources.h"
#include "game/race/flying_car.h"
#include "game/race/race_course.h"
#include "game/race/race_phases.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace autopilot {

namespace {

constexpr double kDeg = 180.0 / 3.14159265358979323846;
FILE* gTrace = nullptr;
bool gTraceSteps = false;

struct Observer {
    std::vector<Vec3>* trace = nullptr;
    int* contacts = nullptr;
    int lastDurability = 0;
};

void Observe(const FlyingCar& car, void* ctx) {
    auto* o = static_cast<Observer*>(ctx);
    if (o->trace) o->trace->push_back(car.body.GetPosition());
    if (car.durability < o->lastDurability && o->contacts) {
        ++*o->contacts;
        if (gTrace) {
            Vec3 p = car.body.GetPosition();
            std::fprintf(gTrace, "contact at step %d (%.1f %.1f %.1f) speed %d\n", car.stepCount, p.x, p.y,
                         p.z, car.speed);
        }
    }
    o->lastDurability = car.durability;
}

class Pilot {
public:
    Pilot(const course::CourseDef& def, const course::CenterLine& line, const FlyingCar& car, double caution)
        : def_(def), line_(line), car_(car), caution_(caution) {}

    CarControls Decide() {
        CarControls c;
        const Vec3 p = car_.body.GetPosition();
        Vec3 dir, up;
        car_.body.GetOrientation(&dir, &up);
        hint_ = line_.Nearest({p.x, p.y, p.z}, hint_);
        const course::Sample& here = line_.samples[hint_];
        const double v = std::max(0.05, std::fabs(car_.speed * 0.002));

        // Steering: aim at a point ahead on the line, measured from where the car
        // is actually going (its velocity lags its heading when it slides).
        // A short look-ahead where the line bends hard ahead: a long one cuts
        // across chicanes and hairpins into the wall.
        double kAhead = 0;
        for (double d = 0; d < 16.0; d += 1.0) kAhead = std::max(kAhead, std::fabs(line_.At(here.s + d).curvature));
        const double look = std::clamp(0.7 / std::max(kAhead, 1e-3), 4.0, 5.0 + v * 9.0);
        const course::Sample target = line_.At(here.s + look);
        double hx = dir.x, hz = dir.z;
        const double vh = std::hypot(car_.velocity.x, car_.velocity.z);
        if (vh > 0.1) {
            hx = 0.5 * hx + 0.5 * car_.velocity.x / vh;
            hz = 0.5 * hz + 0.5 * car_.velocity.z / vh;
        }
        const double tx = target.pos.x - p.x, tz = target.pos.z - p.z;
        // + when the target lies to the right (left-handed axes: right of +z is +x).
        const double alpha = std::atan2(hz * tx - hx * tz, hx * tx + hz * tz);
        const double dist = std::max(1.0, std::hypot(tx, tz));
        const double kappa = 2.0 * std::sin(alpha) / dist;
        const double yawDeg = kappa * v * kDeg * 1.15;

        const double f = SteerFactor();
        double wanted;
        if (car_.speed > 100)
            wanted = yawDeg / (0.001 * f);
        else
            wanted = yawDeg / (0.001 * f * std::max(0.05, car_.speed * 0.01));
        wanted = std::clamp(wanted, -double(car_.steerLimit), double(car_.steerLimit));
        // Of left, right or neither, the one whose steer value after this step
        // (control, then the self-centring of the driving model) is nearest the wish.
        double bestErr = 1e18;
        for (int choice = -1; choice <= 1; ++choice) {
            int next = SteerAfter(choice);
            double err = std::fabs(next - wanted);
            if (err < bestErr - 1e-9) {
                bestErr = err;
                c.left = choice < 0;
                c.right = choice > 0;
            }
        }

        // Pedals: the fastest speed from which every curve ahead can still be taken.
        const double yawMax = car_.steerLimit * 0.001 / kDeg;  // rad per step at f = 1
        // Braking as this car brakes: its reverse acceleration (reached after a
        // ramp, hence the margin) plus the drag of its speed retention.
        const double decel =
            0.002 * (0.5 * std::fabs(car_.accelMin) + (1.0 - car_.speedRetention) * std::fabs(car_.speed));
        // The brake takes hold only step by step: first it cancels what the
        // throttle left in the acceleration, then it deepens by brakeStep a step.
        double ramp = (std::fabs(car_.accelMin) - 1.0) / std::max(0.05f, car_.brakeStep);
        if (car_.accel > 1) ramp += (car_.accel - 1.0) / (2.0 * car_.brakeStep + car_.throttleStep);
        const double rampDistance = 0.5 * ramp * v;
        double allowed = car_.topSpeed * 0.002;
        for (double d = 0; d < 110.0; d += 1.0) {
            const course::Sample s = line_.At(here.s + d);
            double k = std::fabs(s.curvature);
            double vCorner = k > 1e-4 ? caution_ * yawMax * std::min(1.0, f + 0.3) / k : 1e9;
            // and slowly enough that the car does not slide (slip below slideSlip).
            const double e = car_.grip;
            if (k > 1e-4) vCorner = std::min(vCorner, std::sqrt(caution_ * car_.slideSlip * e / ((1 - e) * k)));
            // A car in the air cannot steer: take the jump at a speed that lands
            // it well before the next curve.
            if (def_.segments[size_t(s.segment)].profile == course::Profile::Kicker)
                vCorner = std::min(vCorner, 0.55);
            allowed = std::min(allowed, std::sqrt(vCorner * vCorner + 2 * decel * std::max(0.0, d - rampDistance)));
        }
        // Keep some steering in hand when the car is already off line.
        const double lateral = LateralOffset(p, here);
        if (std::fabs(lateral) > here.halfWidth * 0.55) allowed *= 0.8;
        const double targetSpeed = allowed / 0.002;
        if (car_.speed < targetSpeed - 4) c.throttle = true;
        else if (car_.speed > targetSpeed + 12) c.brake = true;
        if (std::fabs(wanted) >= car_.steerLimit * 0.95 && car_.speed > 120) c.throttle = false;
        if (gTrace && gTraceSteps)
            std::fprintf(gTrace, "s %.1f pos %.1f %.1f %.1f spd %d want %.0f steer %d alpha %.3f lat %.2f allowed %.0f %c%c%c%c\n",
                         here.s, p.x, p.y, p.z, car_.speed, wanted, car_.steer, alpha, lateral, targetSpeed,
                         c.throttle ? 'T' : '-', c.brake ? 'B' : '-', c.left ? 'L' : '-', c.right ? 'R' : '-');
        return c;
    }

private:
    // The steer value the driving model will hold after one grounded step with
    // the given steering (-1 left, 0 none, +1 right).
    int SteerAfter(int choice) const {
        const float step = car_.steerStep;
        int s = car_.steer;
        if (choice < 0) s = int(s - 2 * step);
        if (choice > 0) s = int(s + 2 * step);
        if (std::abs(s) < std::abs(int(step))) s = int(s * 0.9);
        else s = int(s - std::copysign(step, float(s)));
        if (s > car_.steerLimit) s = int(car_.steerLimit);
        if (s < -car_.steerLimit) s = int(-car_.steerLimit);
        return s;
    }
    double SteerFactor() const {
        if (car_.accel > 0) {
            double r = car_.accel * (1.0 / car_.accelMax);
            return (1 - r) + r * car_.steerFactorThrottle;
        }
        double r = car_.accel * (1.0 / car_.accelMin);
        return (1 - r) + r * car_.steerFactorBrake;
    }
    static double LateralOffset(const Vec3& p, const course::Sample& s) {
        course::V3 r = s.RightFlat();
        return (p.x - s.pos.x) * r.x + (p.z - s.pos.z) * r.z;
    }

    const course::CourseDef& def_;
    const course::CenterLine& line_;
    const FlyingCar& car_;
    double caution_;
    int hint_ = 0;
};

// The pilot as a source of controls: each step of the race proper it decides
// from the car as it stands; the other phases the car coasts, as a player's does.
class PilotSource : public ControlSource {
public:
    explicit PilotSource(Pilot& pilot) : pilot_(pilot) {}
    std::optional<CarControls> Next(RacePhase phase) override {
        if (phase != RacePhase::Race) return std::nullopt;
        return pilot_.Decide();
    }

private:
    Pilot& pilot_;
};

// Nothing shown; the race steps counted (those on the brake, those near top
// speed), and a race that has not ended after maxSteps of them given up (its
// run-out still runs).
class StepLimit : public RaceShow {
public:
    StepLimit(int maxSteps, DriveResult& result) : maxSteps_(maxSteps), result_(result) {}
    bool QuitRequested() override { return !runningOut && result_.raceSteps >= maxSteps_; }
    void AfterRaceStep(FlyingCar& car) override {
        ++result_.raceSteps;
        if (car.controls.brake) ++result_.brakeSteps;
        if (car.speed * 100 >= car.topSpeed * 95) ++result_.fastSteps;
    }
    bool runningOut = false;

private:
    int maxSteps_;
    DriveResult& result_;
};

}  // namespace

void SetTrace(FILE* out, bool everyStep) {
    gTrace = out;
    gTraceSteps = everyStep;
}

DriveResult DriveWithCaution(int courseNumber, int carNumber, int laps, double caution) {
    DriveResult result;
    result.caution = caution;
    CourseCatalogue courses;
    courses.SelectCourse(courseNumber);
    CarCatalogue cars;
    cars.SelectCar(carNumber);
    const course::CourseDef& def = course::Courses().at(size_t(courseNumber - 1));
    const course::CenterLine line = course::BuildCenterLine(def);

    LoadCourseMesh(kTrackSlot, courses.trackModelFile);
    Object3D track;
    track.Create(kTrackSlot, 0, 0, 0, nullptr);
    {
        auto car = std::make_unique<FlyingCar>(0, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3,
                                               cars.modelFile, kPlayer1CarSlot);
        cars.CopyParametersTo(*car);
        car->lapLimit = laps;
        AttachReplay(*car, kReplayRecord, "", courseNumber, carNumber);

        Observer obs{&result.trace, &result.wallContacts, car->durability};
        FlyingCar::SetStepObserver(Observe, &obs);
        // The race's own phases, the pilot in the player's place.
        Pilot pilot(def, line, *car, caution);
        PilotSource source(pilot);
        StepLimit show(20 * 60 * 4 * laps, result);
        SettleAndCountDown(*car, track, source, show);
        const RaceEnd end = RaceProper(*car, track, source, show);
        result.finished = end == RaceEnd::Finished;
        result.wrecked = end == RaceEnd::Wrecked;
        show.runningOut = true;
        RunOut(*car, track, source, show);
        FlyingCar::SetStepObserver(nullptr, nullptr);
        result.durability = car->durability;
        for (int lap = 1; lap <= laps && lap < int(car->lapTimes.size()); ++lap)
            result.lapTimes.push_back(car->lapTimes[size_t(lap)]);
        for (int i = 0;; ++i) {
            std::string line;
            if (!car->records.Seek(i) || !car->records.Get(line)) break;
            result.replay.push_back(line);
        }
        car->RemoveFromScene();
    }
    track.Hide();
    track.Release();
    LoadMesh(kTrackSlot, "", 1.0f, kRenderEmptySlot, 1);
    UnloadTextures();
    return result;
}

DriveResult Drive(int course, int car, int laps) {
    DriveResult best;
    bool have = false;
    for (double caution : {0.95, 0.9, 0.85, 0.8, 0.75, 0.7, 0.65, 0.6, 0.55, 0.5, 0.45, 0.4, 0.35}) {
        DriveResult r = DriveWithCaution(course, car, laps, caution);
        if (r.finished && r.wallContacts == 0) return r;
        if (!have || (r.finished && !best.finished)) best = r, have = true;
    }
    return best;
}

namespace {
void WriteBoxCar(const std::string& path) {
    // A box 1 wide, 0.6 high, 2 long (half that at the race's scale 0.5).
    std::ofstream out(path);
    out << "xof 0303txt 0032\n\nMesh Box {\n8;\n"
           "-1;0;-2;,-1;0;2;,1;0;2;,1;0;-2;,-1;0.6;-2;,-1;0.6;2;,1;0.6;2;,1;0.6;-2;;\n"
           "6;\n4;4,5,6,7;,4;0,3,2,1;,4;0,4,7,3;,4;1,2,6,5;,4;0,1,5,4;,4;3,7,6,2;;\n}\n";
}
}  // namespace

bool PrepareFolder(const std::string& dir, const std::string& dataDir) {
    mkdir(dir.c_str(), 0755);
    for (const course::CourseDef& def : course::Courses())
        for (const std::string& f : {def.trackFile, def.sceneryFile}) {
            std::string src = dataDir + "/" + f, dst = dir + "/" + f;
            unlink(dst.c_str());
            if (symlink(src.c_str(), dst.c_str()) != 0) return false;
        }
    CarCatalogue cars;
    for (int n = 1; n <= cars.carCount; ++n) {
        int k = n;
        cars.SelectCar(k);
        std::string src = dataDir + "/" + cars.modelFile, dst = dir + "/" + cars.modelFile;
        unlink(dst.c_str());
        if (access(src.c_str(), R_OK) == 0) {
            if (symlink(src.c_str(), dst.c_str()) != 0) return false;
        } else {
            WriteBoxCar(dst);
        }
    }
    return true;
}

bool WriteReplay(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    if (!out) return false;
    for (size_t i = 0; i < lines.size(); ++i) out << (i ? "\n" : "") << lines[i];
    return bool(out);
}

}  // namespace autopilot
