// chase_camera.h - the camera that follows a driven car in four views, and the
// race display written over the picture (speed, durability, laps, lap times).
#pragma once
#include <string>

class FlyingCar;

// Places the camera for the car's viewMode (smoothing its heading) and renders.
void ChaseCamera(FlyingCar& car);
// Draws the car's figures and lap time panel on the back buffer; leaves the
// library's default font (8 x 16, white) set.
void DrawRaceDisplay(const FlyingCar& car);
// A lap's time as the lap time panel writes it ("%.5g" of its seconds).
std::string LapTimeText(float seconds);
