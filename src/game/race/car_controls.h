// car_controls.h - a car's controls for one step, the one value every driver of a
// car fills (keyboard and pad, a record, the network peer, the autopilot), and
// the forms it takes outside the race: the two characters of a record line, the
// four characters of a two-car record line, and the byte the network carries.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct CarControls {
    bool throttle = false;
    bool brake = false;
    bool left = false;
    bool right = false;
    bool operator==(const CarControls&) const = default;
};

// A record line: pedals ("u" throttle, "d" brake, "*" both, " " none), then
// steering ("l", "r", "*", " ").
std::string ToRecordLine(const CarControls& c);
// Missing characters count as spaces; unknown ones drive nothing.
CarControls FromRecordLine(std::string_view line);

// The two-car record's step line: car 1's two characters, then car 2's.
std::string ToTwoCarLine(const CarControls& car1, const CarControls& car2);
void FromTwoCarLine(std::string_view line, CarControls& car1, CarControls& car2);

// The network's byte: netrace::kThrottle, kBrake, kLeft, kRight as bits.
uint8_t ToNetByte(const CarControls& c);
CarControls FromNetByte(uint8_t flags);
