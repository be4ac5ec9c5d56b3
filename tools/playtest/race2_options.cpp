// race2_options.cpp - playtest's --race2 COURSE,CAR1,CAR2: one two-player race on
// the split screen instead of the mode loop; the program ends after the race.
// Combined with --trace (race_options.cpp) the steps of both cars are written,
// player 1's and player 2's in turn; with --record FILE both players' inputs
// are kept there as a two-player record (--replay2 plays it back).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/flow/game_thread.h"
#include "testing/game_thread_testing.h"
#include "game/race/race_two_player.h"
#include "playtest_options.h"
#include "race_trace.h"

// race2_net_options.cpp
bool Race2IsNetworked();
void RunNetworkedRace2(int course, int car1, int car2);

namespace {

bool race2Given = false;

struct Race2 {
    int course = 0, car1 = 0, car2 = 0;
};
Race2 race2;

// Runs after the whole command line has been read: another option that chose
// what the game runs (--race, --replay) cannot be combined with this one.
int StartRace2() {
    if (gameThreadBody) {
        std::fprintf(stderr, "playtest: --race2 cannot be combined with --race or --replay\n");
        return 2;
    }
    const Race2 r = race2;
    if (Race2IsNetworked()) {
        if (!RecordFileOption().empty()) {
            std::fprintf(stderr, "playtest: --race2 records a networked race with --net-record, not --record\n");
            return 2;
        }
        gameThreadBody = [r] { RunNetworkedRace2(r.course, r.car1, r.car2); };
        return 0;
    }
    const std::string record = RecordFileOption();
    gameThreadBody = [r, record] {
        int course = r.course, car1 = r.car1, car2 = r.car2;
        RunTwoPlayerRace("", course, car1, car2, record);
    };
    return 0;
}

PlaytestOptionRegistrar race2Option({
    "--race2", true, "COURSE,CAR1,CAR2  drive one two-player race (two laps) instead of the mode loop",
    [](const std::string& value, std::string& error) {
        int course = 0, car1 = 0, car2 = 0;
        const size_t first = value.find(',');
        const size_t second = first == std::string::npos ? std::string::npos : value.find(',', first + 1);
        if (second == std::string::npos || !ParseOptionInt(value.substr(0, first), course) ||
            !ParseOptionInt(value.substr(first + 1, second - first - 1), car1) ||
            !ParseOptionInt(value.substr(second + 1), car2)) {
            error = "expected COURSE,CAR1,CAR2, e.g. 1,3,5";
            return false;
        }
        static bool hookAdded = false;
        if (!hookAdded) AddPlaytestStartHook(StartRace2);
        hookAdded = true;
        race2 = Race2{course, car1, car2};
        race2Given = true;
        return true;
    }});

}  // namespace

// For race2_net_options.cpp: --race2 is on the command line.
bool Race2Given() { return race2Given; }
