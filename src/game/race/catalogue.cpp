// catalogue.cpp - the car and course tables. Every float is written as the
// decimal of the table with an "f", so it is the nearest single-precision value.
#include "game/race/catalogue.h"

#include "game/data_files.h"
#include "game/race/flying_car.h"
#include "platform/language.h"

namespace {

// One row of the car table. The rows of kCars are filled by position, so the order of these fields
// must match the columns; two swapped float columns would still compile and only change how the
// cars drive.
struct CarRow {
    const char* displayName;
    const char* modelFile;
    int topSpeed;
    // The starting value of a car; FlyingCar counts as wrecked once it is 0 or less.
    int durability;
    // accelMax, accelMin and topSpeed must not be 0, since the chase camera divides by them.
    // ApplyControls applies the throttle and brake steps doubled: a throttleStep of 2.0 adds 4.0
    // to accel per step.
    float accelMax, accelMin, throttleStep, brakeStep, speedRetention;
    float steerStep, steerLimit, steerFactorThrottle, steerFactorBrake;
    float grip, slideGrip, skidSlip, slideSlip;
};

// clang-format off
constexpr CarRow kCars[11] = {
    {plat::TrNoop("car", "ブルー"),           kCarModels[0],   200, 500,  5.0f, -5.0f, 2.0f, 2.0f, 0.98f,   500.0f, 2900.0f, 1.0f, 1.0f, 0.1f, 0.05f, 0.1f, 0.2f},
    {plat::TrNoop("car", "ペシェ"),           kCarModels[1],   200, 500,  6.0f, -3.0f, 2.0f, 2.0f, 0.99f,   500.0f, 7000.0f, 0.9f, 1.5f, 0.1f, 0.05f, 0.1f, 0.2f},
    {plat::TrNoop("car", "ラリーカー"),       kCarModels[2],   240, 300,  6.0f, -3.0f, 2.0f, 2.0f, 0.99f,   200.0f, 7000.0f, 0.9f, 1.5f, 0.1f, 0.05f, 0.1f, 0.2f},
    {plat::TrNoop("car", "エスカーゴ"),       kCarModels[3],   190, 200,  6.0f, -3.0f, 2.0f, 2.0f, 0.99f,   200.0f, 7000.0f, 2.0f, 0.5f, 0.2f, 0.04f, 0.1f, 0.2f},
    {plat::TrNoop("car", "デュロ"),           kCarModels[4],   260, 100,  6.0f, -3.0f, 0.6f, 1.0f, 0.99f,   800.0f, 4000.0f, 0.5f, 2.0f, 0.2f, 0.06f, 0.1f, 0.2f},
    {plat::TrNoop("car", "モディナ"),         kCarModels[5],   260, 100,  6.0f, -3.0f, 0.6f, 1.0f, 0.99f,  1000.0f, 3000.0f, 0.9f, 2.5f, 0.1f, 0.05f, 0.1f, 0.2f},
    {plat::TrNoop("car", "エスチーカ"),       kCarModels[6],   330, 180, 12.0f, -3.0f, 0.3f, 0.2f, 0.97f,   200.0f, 7000.0f, 1.3f, 1.0f, 0.2f, 0.04f, 0.1f, 0.2f},
    {plat::TrNoop("car", "モデュサード"),     kCarModels[7],   350, 120, 12.0f, -3.0f, 1.9f, 1.2f, 0.98f,   200.0f, 4000.0f, 0.7f, 1.7f, 0.2f, 0.02f, 0.1f, 0.2f},
    {plat::TrNoop("car", "レーシングカー"),   kCarModels[8],   450,  50,  5.0f, -4.0f, 0.3f, 0.3f, 0.995f, 1600.0f, 4000.0f, 1.0f, 0.7f, 0.3f, 0.06f, 0.1f, 0.2f},
    {plat::TrNoop("car", "レーシングカー７"), kCarModels[9],   470,  10,  5.0f, -5.0f, 0.3f, 0.3f, 0.995f,  600.0f, 3000.0f, 1.0f, 1.0f, 0.4f, 0.01f, 0.9f, 5.9f},
    {plat::TrNoop("car", "デュアロート"),     kCarModels[10],  490,  10,  8.0f, -9.0f, 0.3f, 0.9f, 0.999f,  600.0f, 3000.0f, 1.0f, 1.2f, 0.4f, 0.01f, 0.9f, 5.9f},
};
// clang-format on

struct CourseRow {
    const char* displayName;
    const char* trackModelFile;
    const char* sceneryModelFile;
};

// SelectCourse indexes this table with a number wrapped by courseCount, so the row count and
// courseCount have to change together; the same holds for kCars and carCount.
constexpr CourseRow kCourses[5] = {
    {plat::TrNoop("course", "グリーンバレー"),   kCourseTrackModels[0], kCourseSceneryModels[0]},
    {plat::TrNoop("course", "タウンサーキット"), kCourseTrackModels[1], kCourseSceneryModels[1]},
    {plat::TrNoop("course", "スピードウェイ"),   kCourseTrackModels[2], kCourseSceneryModels[2]},
    {plat::TrNoop("course", "フィギュアエイト"), kCourseTrackModels[3], kCourseSceneryModels[3]},
    {plat::TrNoop("course", "マウンテンパス"),   kCourseTrackModels[4], kCourseSceneryModels[4]},
};

// The wrap rule of both catalogues, in its order: low first, then high.
int WrapNumber(int number, int count) {
    // Not a modulo: with a count of 11, both 0 and -4 give 11, and both 12 and 20 give 1.
    if (number <= 0) number = count;
    if (number > count) number = 1;
    return number;
}

}  // namespace

CarCatalogue::CarCatalogue() {
    // SelectCar writes through its reference, so it needs a variable and cannot take a literal 1.
    int first = 1;
    SelectCar(first);
}

void CarCatalogue::SelectCar(int& number) {
    // The caller's variable is corrected too, so a selection stepped from 11 to 12 continues from
    // 1. The wrap must come before the row lookup, which has no bounds check of its own.
    number = WrapNumber(number, carCount);
    carNumber = number;
    // Numbers start at 1 and rows at 0: car 11 reads kCars[10].
    const CarRow& row = kCars[number - 1];
    accelMax = row.accelMax;
    accelMin = row.accelMin;
    throttleStep = row.throttleStep;
    brakeStep = row.brakeStep;
    speedRetention = row.speedRetention;
    topSpeed = row.topSpeed;
    steerStep = row.steerStep;
    steerLimit = row.steerLimit;
    steerFactorThrottle = row.steerFactorThrottle;
    steerFactorBrake = row.steerFactorBrake;
    grip = row.grip;
    slideGrip = row.slideGrip;
    skidSlip = row.skidSlip;
    slideSlip = row.slideSlip;
    durability = row.durability;
    displayName = row.displayName;
    modelFile = row.modelFile;
}

void CarCatalogue::CopyParametersTo(FlyingCar& car) const {
    // The cast limits the assignment to the shared base part, so the car's speed, steering and
    // laps stay as they are. Durability belongs to that part, so calling this during a race would
    // also undo damage. The car holds its own copy, and a later SelectCar does not reach it.
    static_cast<HandlingParameters&>(car) = *this;
}

CourseCatalogue::CourseCatalogue() {
    int first = 1;
    SelectCourse(first);
}

void CourseCatalogue::SelectCourse(int& number) {
    // With five courses, 0 becomes 5 and 6 becomes 1.
    number = WrapNumber(number, courseCount);
    courseNumber = number;
    displayName = kCourses[number - 1].displayName;
    trackModelFile = kCourses[number - 1].trackModelFile;
    sceneryModelFile = kCourses[number - 1].sceneryModelFile;
}
