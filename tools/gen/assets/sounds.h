// sounds.h - the game's six sound effects, synthesised: engine and skid loops,
// the crash, and the three menu clicks.
#pragma once
#include <string>

namespace assets {

// Writes se_car1..3.wav and se_menu1..3.wav into `dir`; false on a write error.
bool WriteSounds(const std::string& dir);

// The engine loop's own rate and the length of one firing period in samples.
// The race plays the loop at |speed x 80| + 100 Hz, so the heard firing rate is
// that frequency / kEnginePeriod: about 100 Hz at speed 200 and 240 Hz at 490.
constexpr int kEngineRate = 22050;
constexpr int kEnginePeriod = 160;

}  // namespace assets
