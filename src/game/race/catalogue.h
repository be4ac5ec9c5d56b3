// catalogue.h - the fixed tables of the eleven cars and five courses, reached
// through small records that hold one selected entry each. The driving model
// runs on the fifteen handling parameters of the car table.
#pragma once
#include <string>

class FlyingCar;

class CarCatalogue {
public:
    CarCatalogue();  // holds car 1

    // Wraps number into 1..carCount (0 or less -> carCount, then above -> 1),
    // writes it back and fills every field from that row.
    void SelectCar(int& number);
    // Copies the fifteen handling parameters (accelMax .. durability) into the car.
    void CopyParametersTo(FlyingCar& car) const;

    int carNumber = 1;
    int carCount = 11;
    float accelMax = 0.0f;
    float accelMin = 0.0f;
    float throttleStep = 0.0f;
    float brakeStep = 0.0f;
    float speedRetention = 0.0f;
    int topSpeed = 0;
    float steerStep = 0.0f;
    float steerLimit = 0.0f;
    float steerFactorThrottle = 0.0f;
    float steerFactorBrake = 0.0f;
    float grip = 0.0f;
    float slideGrip = 0.0f;
    float skidSlip = 0.0f;
    float slideSlip = 0.0f;
    int durability = 0;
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
    std::string trackModelFile;
    std::string sceneryModelFile;
};
