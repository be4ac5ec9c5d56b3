// catalogue.h - the fixed tables of the eleven cars and five courses, reached
// through small records that hold one selected entry each. The driving model
// runs on the fifteen handling parameters of the car table (handling.h).
#pragma once
#include <string>

#include "game/race/handling.h"

class FlyingCar;

class CarCatalogue : public HandlingParameters {
public:
    CarCatalogue();  // holds car 1

    // Wraps number into 1..carCount (0 or less -> carCount, then above -> 1),
    // writes it back and fills every field from that row.
    void SelectCar(int& number);
    // Copies the fifteen handling parameters (accelMax .. durability) into the car.
    void CopyParametersTo(FlyingCar& car) const;

    int carNumber = 1;
    int carCount = 11;
    std::string displayName;
    std::string modelFile;
};

class CourseCatalogue {
public:
    CourseCatalogue();  // holds course 1

    // Wraps number into 1..courseCount as SelectCar does, writes it back, fills the files.
    void SelectCourse(int& number);

    int courseNumber = 1;
    int courseCount = 5;
    std::string displayName;  // the message id of its name (context "course")
    std::string trackModelFile;
    std::string sceneryModelFile;
};
