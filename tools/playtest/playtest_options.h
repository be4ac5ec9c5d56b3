// playtest_options.h - how a .cpp file in tools/playtest adds an option to
// playtest without touching the others, and the readings of file names and
// numbers their handlers share.
//
// A file registers its options with a static PlaytestOptionRegistrar:
//
//     static PlaytestOptionRegistrar raceOption({
//         "--race", true, "COURSE,CAR  drive one race instead of the mode loop",
//         [](const std::string& value, std::string& error) {
//             ... parse value; on a bad value set error and return false ...
//             gameThreadBody = [=] { RunOnePlayerRace(...); };   // testing/game_thread_testing.h
//             return true;
//         }});
//
// Handlers run while the command line is read, in command-line order, on the main
// thread, before the program starts (the working directory is already --data DIR
// when the option comes after --data; use AddPlaytestStartHook for work that needs
// the final settings). A handler may:
//   - replace what the game thread runs: set gameThreadBody (testing/game_thread_testing.h)
//     to a function that runs on the game thread instead of GameModeLoop; it must
//     call WaitNextFrame once a frame, test quitRequested at the head of its loops
//     and return when it is set; when it returns by itself the game closes the
//     window and playtest ends (exit 0 when all went well);
//   - add per-frame-pass hooks: plat::headless::AddFramePassHook (platform/frame_loop.h), e.g. to pump
//     the audio mixer each pass or to record a trace; hooks see the pass number;
//   - add a start hook (runs after the whole command line has been read, just
//     before the program starts) and a finish hook (runs after the program has
//     ended; a non-zero result becomes playtest's exit code, e.g. when a file could
//     not be written).
// An error message set by a handler is printed as "playtest: <option>: <message>"
// and playtest exits with 2.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct PlaytestOption {
    std::string name;   // with the dashes, e.g. "--race"
    bool takesValue = false;
    std::string help;   // one line: the value's form, then what it does
    std::function<bool(const std::string& value, std::string& error)> handler;
};

void RegisterPlaytestOption(PlaytestOption option);

struct PlaytestOptionRegistrar {
    explicit PlaytestOptionRegistrar(PlaytestOption option) {
        RegisterPlaytestOption(std::move(option));
    }
};

// The settings of the run as the command line gave them.
struct PlaytestSettings {
    std::string dataDir;      // --data: the working directory of the game
    uint64_t frames = 0;      // --frames: passes before the window is closed
};
const PlaytestSettings& CurrentPlaytestSettings();

// Start hooks may fail the run before it starts: a non-zero result is the exit
// code (after the hook has printed its message).
void AddPlaytestStartHook(std::function<int()> hook);
void AddPlaytestFinishHook(std::function<int()> hook);

// For handlers. A file name of the command line: a relative one is taken from the
// folder playtest was started in, not from --data DIR; "" stays "".
std::string FromStartFolder(const std::string& path);
// A whole number of at most nine characters with an optional sign, as atoi reads it.
bool ParseOptionInt(const std::string& text, int& out);

// For playtest_main.cpp.
namespace playtest_detail {
const PlaytestOption* FindOption(const std::string& name);
std::string OptionHelp();
int RunStartHooks();
int RunFinishHooks();
PlaytestSettings& MutableSettings();
}  // namespace playtest_detail
