// race_two_player.h - the two-player race ("Sumple VS") on a split screen: player
// 1's view in the left half, player 2's in the right, and a result of "Ｗｉｎ" and
// "Ｌｏｏｓ" in the two halves at the end.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Course and car numbers are brought into range and written back.
//
// The outcome is noted for watching tools (flow_trace.h) as the event
// "race-two-player-result" with the value "1" or "2" (the winning player) or "0"
// (the race was left with "A" or by closing the program: no winner).
// With recordFile, both players' inputs are kept there as the networked race keeps
// them (developer tools; the game's own one-keyboard race records nothing).
void RunTwoPlayerRace(const std::string& musicPath, int& courseNumber, int& carNumber1, int& carNumber2,
                      const std::string& recordFile = "");

namespace netrace {
struct FileHash;
class Session;
enum class Outcome;
}  // namespace netrace
class FlyingCar;

// The same race against the other side of a lockstep session: each machine runs
// the whole race, its own player with player 1's keys (the host drives car 1,
// the guest car 2) and the other's car from the flags that come over the link.
// Both cars' inputs are recorded into replayFile (empty: none), which
// RunTwoPlayerReplay plays back. Ok when the race ran to its end (a result or
// "A"); otherwise why it ended early, with the message shown on the screen.
// afterStep, when set, sees both cars after each race step, before its state
// check (tests use it to make a machine's race go astray).
using NetStepHook = std::function<void(FlyingCar& car1, FlyingCar& car2, uint32_t step)>;
netrace::Outcome RunNetTwoPlayerRace(netrace::Session& session, const std::string& musicPath, int& courseNumber,
                                     int& carNumber1, int& carNumber2, const std::string& replayFile,
                                     std::string& message, const NetStepHook& afterStep = nullptr);

// A recorded two-player race played back on the split screen. False when the
// file holds no two-player race.
bool RunTwoPlayerReplay(const std::string& musicPath, const std::string& replayFile);

// The data files a race reads (every course's meshes, every car's model), hashed
// in the working directory: what both sides of a networked race must share.
std::vector<netrace::FileHash> RaceDataHashes();

// A hash of everything of both cars that the race's steps carry on: positions,
// orientations, motion, laps and durability.
uint64_t CarStateHash(const FlyingCar& car1, const FlyingCar& car2);
