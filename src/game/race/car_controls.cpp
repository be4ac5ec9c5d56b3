// car_controls.cpp - the record-line and network-byte forms of a step's controls
// (see car_controls.h).
#include "game/race/car_controls.h"

#include "net/net_race.h"

namespace {

// Serves the pedals and the steering alike. Both held is tested first; otherwise the pair would be
// recorded as the first control alone.
char PedalChar(bool first, bool second, char firstOnly, char secondOnly) {
    if (first && second) return '*';
    if (first) return firstOnly;
    if (second) return secondOnly;
    return ' ';
}

}  // namespace

// Always two characters, spaces included: throttle with right gives "ur", left alone " l".
std::string ToRecordLine(const CarControls& c) {
    std::string line(2, ' ');
    line[0] = PedalChar(c.throttle, c.brake, 'u', 'd');
    line[1] = PedalChar(c.left, c.right, 'l', 'r');
    return line;
}

// '*' sets both controls of its pair, so every line from ToRecordLine reads back to equal
// controls.
CarControls FromRecordLine(std::string_view line) {
    const char pedals = line.size() > 0 ? line[0] : ' ';
    const char steering = line.size() > 1 ? line[1] : ' ';
    CarControls c;
    c.throttle = pedals == 'u' || pedals == '*';
    c.brake = pedals == 'd' || pedals == '*';
    c.left = steering == 'l' || steering == '*';
    c.right = steering == 'r' || steering == '*';
    return c;
}

std::string ToTwoCarLine(const CarControls& car1, const CarControls& car2) {
    return ToRecordLine(car1) + ToRecordLine(car2);
}

// Splits by position, so a blank first pair must keep its two spaces: "  ur" drives car 2 only.
void FromTwoCarLine(std::string_view line, CarControls& car1, CarControls& car2) {
    car1 = FromRecordLine(line.substr(0, 2));
    // substr throws when its start lies past the end; the size test gives a shorter line an idle
    // car 2 instead.
    car2 = FromRecordLine(line.size() > 2 ? line.substr(2, 2) : std::string_view());
}

uint8_t ToNetByte(const CarControls& c) {
    return static_cast<uint8_t>((c.throttle ? netrace::kThrottle : 0) | (c.brake ? netrace::kBrake : 0) |
                                (c.left ? netrace::kLeft : 0) | (c.right ? netrace::kRight : 0));
}

// Bits outside the four masks are ignored.
CarControls FromNetByte(uint8_t flags) {
    CarControls c;
    c.throttle = (flags & netrace::kThrottle) != 0;
    c.brake = (flags & netrace::kBrake) != 0;
    c.left = (flags & netrace::kLeft) != 0;
    c.right = (flags & netrace::kRight) != 0;
    return c;
}
