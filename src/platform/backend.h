// backend.h - choice between the real platform (platform/sdl: SDL2 window, audio
// device) and the headless one (platform/headless: virtual clock, scripted input,
// pictures kept in memory), made once, and the millisecond clock of either. The
// same game code runs on both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Chooses the headless backend. Call before anything else of the platform; the
// environment variable KORRIN_HEADLESS=1 chooses it too. Otherwise the first
// call of the platform chooses the real one.
void UseHeadlessBackend();

// Millisecond clock ("timeGetTime"/"GetTickCount"): wraps modulo 2^32. Headless:
// a virtual clock that only SleepMs advances.
uint32_t NowMs();
// Sleeps; headless, advances the virtual clock at once and returns.
void SleepMs(uint32_t ms);
// Gives up the rest of the time slice ("Sleep(0)").
void YieldThread();

namespace headless {
// Sets the virtual clock (tests start from a known time).
void SetVirtualClock(uint32_t ms);
}  // namespace headless

// Debug output: one UTF-8 text to standard error, as given (no newline added),
// and to the log file once one has been started.
void DebugOut(const char* text);
// Outside text (a file name, a line of a file, a name a peer sent) as a log line
// may show it: control characters and DEL as \xNN, bytes that are not UTF-8 as
// U+FFFD, and no more than maxBytes of it (then "..."), so that what a file holds
// can neither cut, split nor colour the line it is quoted in.
std::string LogText(std::string_view text, size_t maxBytes = 512);
// From now on the debug output goes to this file as well (made anew, mode 0600).
// False when it cannot be written; the output then stays on standard error only.
bool StartLogFile(const char* path);

}  // namespace plat
