// catalogue_test.cpp - the car and course tables and their wrap rule.
#include <gtest/gtest.h>

#include "game/data_files.h"
#include "game/race/catalogue.h"

namespace {

// No Select call is made here, so these values come from construction alone: a record is usable
// before anything is chosen. Numbers count from 1 and the file tables from 0, so entry 1 pairs
// with index 0.
TEST(RaceCatalogue, NewRecordsHoldEntryOne) {
    CarCatalogue cars;
    EXPECT_EQ(cars.carNumber, 1);
    EXPECT_EQ(cars.carCount, 11);
    EXPECT_EQ(cars.displayName, "ブルー");
    EXPECT_EQ(cars.modelFile, kCarModels[0]);
    EXPECT_EQ(cars.topSpeed, 200);
    EXPECT_EQ(cars.durability, 500);
    EXPECT_EQ(cars.steerLimit, 2900.0f);
    CourseCatalogue courses;
    EXPECT_EQ(courses.courseNumber, 1);
    EXPECT_EQ(courses.courseCount, 5);
    EXPECT_EQ(courses.trackModelFile, kCourseTrackModels[0]);
    EXPECT_EQ(courses.sceneryModelFile, kCourseSceneryModels[0]);
}

// The number is passed by reference, so the caller's variable and the record must both end up
// holding the wrapped value.
TEST(RaceCatalogue, SelectWrapsAndWritesBack) {
    struct Case {
        int in, car, course;
    };
    // Anything below 1 goes to the last entry and anything above the count goes to 1, whatever the
    // distance. This is not a modulo: -5 gives car 11, where counting round 11 cars would give 6.
    // The two int extremes must follow the same rule.
    const Case cases[] = {{0, 11, 5}, {-5, 11, 5}, {12, 1, 1}, {6, 6, 1}, {11, 11, 1},
                          {5, 5, 5},  {1, 1, 1},   {-2147483647 - 1, 11, 5}, {2147483647, 1, 1}};
    for (const Case& c : cases) {
        // A fresh record for each case keeps an earlier selection from passing as this one's
        // result.
        CarCatalogue cars;
        int n = c.in;
        cars.SelectCar(n);
        EXPECT_EQ(n, c.car) << c.in;
        EXPECT_EQ(cars.carNumber, c.car) << c.in;
        CourseCatalogue courses;
        int m = c.in;
        courses.SelectCourse(m);
        EXPECT_EQ(m, c.course) << c.in;
        EXPECT_EQ(courses.courseNumber, c.course) << c.in;
    }
}

TEST(RaceCatalogue, RowsAreTheTable) {
    CarCatalogue cars;
    int n = 10;
    cars.SelectCar(n);
    EXPECT_EQ(cars.displayName, "レーシングカー７");
    EXPECT_EQ(cars.modelFile, kCarModels[9]);
    EXPECT_EQ(cars.topSpeed, 470);
    EXPECT_EQ(cars.durability, 10);
    EXPECT_EQ(cars.accelMax, 5.0f);
    EXPECT_EQ(cars.accelMin, -5.0f);
    EXPECT_EQ(cars.throttleStep, 0.3f);
    EXPECT_EQ(cars.speedRetention, 0.995f);
    EXPECT_EQ(cars.steerStep, 600.0f);
    EXPECT_EQ(cars.grip, 0.4f);
    EXPECT_EQ(cars.slideGrip, 0.01f);
    EXPECT_EQ(cars.skidSlip, 0.9f);
    EXPECT_EQ(cars.slideSlip, 5.9f);

    // The same record is selected again, so values of car 10 must be overwritten: accelMax goes
    // from 5 to 12.
    n = 7;
    cars.SelectCar(n);
    EXPECT_EQ(cars.modelFile, kCarModels[6]);
    EXPECT_EQ(cars.accelMax, 12.0f);
    EXPECT_EQ(cars.brakeStep, 0.2f);
    EXPECT_EQ(cars.speedRetention, 0.97f);
    EXPECT_EQ(cars.steerFactorThrottle, 1.3f);

    n = 11;
    cars.SelectCar(n);
    EXPECT_EQ(cars.displayName, "デュアロート");
    EXPECT_EQ(cars.accelMin, -9.0f);
    EXPECT_EQ(cars.speedRetention, 0.999f);
    EXPECT_EQ(cars.steerFactorBrake, 1.2f);

    CourseCatalogue courses;
    n = 4;
    courses.SelectCourse(n);
    EXPECT_EQ(courses.trackModelFile, kCourseTrackModels[3]);
    // The highest valid number stays as it is and reads index 4; wrapping starts at 6.
    n = 5;
    courses.SelectCourse(n);
    EXPECT_EQ(courses.trackModelFile, kCourseTrackModels[4]);
    EXPECT_EQ(courses.sceneryModelFile, kCourseSceneryModels[4]);
}

TEST(RaceCatalogue, TwoRecordsAreIndependent) {
    CarCatalogue first, second;
    int a = 9, b = 4;
    // Both selections come before the first check, so state shared between records would show car
    // 4's 190 in the first one.
    first.SelectCar(a);
    second.SelectCar(b);
    EXPECT_EQ(first.topSpeed, 450);
    EXPECT_EQ(second.topSpeed, 190);
    EXPECT_EQ(first.displayName, "レーシングカー");
    EXPECT_EQ(second.displayName, "エスカーゴ");
}

}  // namespace
