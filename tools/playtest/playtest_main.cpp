// playtest - runs korrin's whole program (KorrinMain) under the headless backend:
// virtual clock, input from a script keyed to frame passes, pictures written as
// PNG. After --frames passes it closes the window as a user would and exits 0 when
// the program ended cleanly. Other files of this folder add options through
// playtest_options.h.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "app/entry.h"
#include "platform/frame_loop.h"
#include "display/display.h"
#include "game/flow/game_thread.h"
#include "testing/game_thread_testing.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "playtest_options.h"
#include "playtest_script.h"

namespace {

// Exit code for a command line that cannot be used. Other codes stay distinct: 1 for a run that
// failed, 3 for the timeout.
constexpr int kExitBadUsage = 2;

std::vector<ScriptEvent> scriptEvents;
std::multimap<uint64_t, std::string> shots;
// --shot N.K: the K-th picture between the pictures of passes N and N+1, drawn
// while pass N + 1 runs; taken ones are crossed off.
std::multimap<std::pair<uint64_t, int>, std::string> inBetweenShots;
// Set at the head of each frame pass and read by the in-between picture callback, so it is atomic.
// 0 means that no pass has begun.
std::atomic<uint64_t> runningPass{0};
std::string logFile;
int timeoutSeconds = 600;
// Counts pictures that could not be written and in-between pictures that were never drawn.
// Anything above 0 turns an otherwise good run into exit code 1.
std::atomic<int> shotFailures{0};

// Joystick readings as the script holds them.
plat::JoystickReading joyState[8];
// Held directions per joystick, in the order up, down, left, right. They are kept apart from the
// axis values so that releasing one direction can fall back to the opposite one if that is still
// held.
bool joyHeld[8][4] = {};

// Digits only, so the signs and blanks strtoull would accept are refused, and at most 12 of them,
// so the value cannot overflow 64 bits. "0" is ok here; callers that need a positive number test
// for 0 themselves.
uint64_t ParseCount(const std::string& text, bool& ok) {
    ok = !text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos;
    return ok ? std::strtoull(text.c_str(), nullptr, 10) : 0;
}

// A keyboard event sets the polled key state and also posts a window message. A joystick event
// changes one control in the stored reading and hands over the whole reading, so the other
// controls keep their state.
void ApplyEvent(const ScriptEvent& e) {
    if (e.joystick < 0) {
        plat::headless::SetKeyDown(e.virtualKey, e.down);
        // The key also reaches the window as the system would send it (the quit key
        // is seen there). Bit 31 and 30 mark a release, as in a key-up message.
        intptr_t lParam = e.down ? 1 : (intptr_t(1) | (intptr_t(1) << 30) | (intptr_t(1) << 31));
        plat::PostWindowMessage(e.down ? msg::KeyDown : msg::KeyUp,
                                static_cast<uintptr_t>(e.virtualKey), lParam);
        return;
    }
    plat::JoystickReading& r = joyState[e.joystick];
    // Button codes start at 0x101: button 1 becomes bit 0, and button 8 (0x108) becomes bit 7.
    // Lower codes are the four directions.
    if (e.joyControl >= 0x100) {
        uint32_t bit = 1u << (e.joyControl - 0x101);
        r.buttons = e.down ? (r.buttons | bit) : (r.buttons & ~bit);
    } else {
        bool* held = joyHeld[e.joystick];
        held[e.joyControl - 1] = e.down;
        // An axis runs from 0 (up or left) to 65535 (down or right) with 0x7FFF at rest. Up wins
        // while both up and down are held; releasing up then gives 65535, not the centre.
        r.y = held[0] ? 0 : (held[1] ? 65535 : 0x7FFF);
        r.x = held[2] ? 0 : (held[3] ? 65535 : 0x7FFF);
    }
    plat::headless::SetJoystick(e.joystick, r);
}

bool WriteShot(const std::string& file) {
    // The lock is held until the PNG is written, because FrontSurface gives a plain pointer to a
    // picture that must not change meanwhile.
    std::lock_guard<std::mutex> lock(display->FrontLock());
    const plat::Surface* front = display->FrontSurface();
    return front != nullptr && plat::WritePng(file.c_str(), *front);
}

std::string ReadFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    // Tells only whether the file could be opened: an empty file gives "" with ok true.
    ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The result is the bad-usage code, so a caller can print and leave in one statement. --help
// ignores it, prints to standard output and exits 0.
int Usage(const std::string& message, FILE* out = stderr) {
    if (!message.empty()) std::fprintf(out, "playtest: %s\n", message.c_str());
    std::fprintf(out,
                 "usage: playtest --data DIR --frames N [--script FILE] [--shot N:FILE.png ...] "
                 "[--log FILE] [options]\noptions:\n%s",
                 playtest_detail::OptionHelp().c_str());
    return kExitBadUsage;
}

// The options of this file, registered like any other.
PlaytestOptionRegistrar dataOption({"--data", true,
    "DIR  the game's working directory (its data folder)",
    [](const std::string& v, std::string& error) {
        // Takes effect at once for the whole process, so relative names used after it would
        // resolve inside DIR. That is why the other handlers here pass file names through
        // FromStartDir.
        if (chdir(v.c_str()) != 0) {
            error = "cannot enter the folder \"" + v + "\"";
            return false;
        }
        playtest_detail::MutableSettings().dataDir = v;
        return true;
    }});

PlaytestOptionRegistrar framesOption({"--frames", true,
    "N  frame passes to run before the window is closed",
    [](const std::string& v, std::string& error) {
        bool ok;
        uint64_t n = ParseCount(v, ok);
        // Zero is refused here because main takes frames == 0 to mean that the option was not
        // given.
        if (!ok || n == 0) {
            error = "expected a positive number of frames, not \"" + v + "\"";
            return false;
        }
        playtest_detail::MutableSettings().frames = n;
        return true;
    }});

// Read after --data has been entered? The script path is taken as given (relative
// paths from where playtest was started), so it is read at once.
std::string startDir;

// Needs startDir, which main fills before it reads any option. With startDir "/work", "a.png"
// becomes "/work/a.png"; absolute and empty names come back unchanged.
std::string FromStartDir(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return startDir + "/" + path;
}

PlaytestOptionRegistrar scriptOption({"--script", true,
    "FILE  input events, one a line: FRAME +KEY or FRAME -KEY",
    [](const std::string& v, std::string& error) {
        bool ok;
        std::string text = ReadFile(FromStartDir(v), ok);
        if (!ok) {
            error = "cannot read the script \"" + v + "\"";
            return false;
        }
        std::string why;
        if (!ParseScript(text, scriptEvents, why)) {
            error = v + ": " + why;
            return false;
        }
        return true;
    }});

PlaytestOptionRegistrar shotOption({"--shot", true,
    "N:FILE.png  write the picture on the screen after pass N (may be repeated); N.K:FILE.png the\n"
    "             K-th picture between those of passes N and N+1 (--video modern with --refresh above 20)",
    [](const std::string& v, std::string& error) {
        // Splits at the first colon, so the file name may contain more of them. "12.3:a.png" gives
        // n = 12, k = 3 and the file a.png. Without a colon the number part is empty, ParseCount
        // fails, and the value is refused.
        size_t colon = v.find(':');
        const std::string when = colon == std::string::npos ? std::string() : v.substr(0, colon);
        const size_t dot = when.find('.');
        bool ok = false, okK = true;
        uint64_t n = ParseCount(when.substr(0, dot), ok);
        uint64_t k = 0;
        if (dot != std::string::npos) k = ParseCount(when.substr(dot + 1), okK);
        // K stops at 15 because the highest --refresh, 320, draws 320 / 20 = 16 pictures a step,
        // which leaves 15 between two passes.
        if (!ok || !okK || n == 0 || colon + 1 >= v.size() || (dot != std::string::npos && (k == 0 || k > 15))) {
            error = "expected N:FILE.png or N.K:FILE.png with N a frame pass from 1 and K from 1 to 15, not \"" +
                    v + "\"";
            return false;
        }
        if (dot == std::string::npos) shots.emplace(n, FromStartDir(v.substr(colon + 1)));
        else inBetweenShots.emplace(std::make_pair(n, static_cast<int>(k)), FromStartDir(v.substr(colon + 1)));
        return true;
    }});

PlaytestOptionRegistrar refreshOption({"--refresh", true,
    "HZ  the display's refresh rate (default 20: one picture a step; --video modern draws HZ / 20 a step)",
    [](const std::string& v, std::string& error) {
        bool ok = false;
        const uint64_t hz = ParseCount(v, ok);
        if (!ok || hz < 20 || hz > 320) {
            error = "expected a refresh rate from 20 to 320, not \"" + v + "\"";
            return false;
        }
        plat::headless::SetDisplayRefreshRate(static_cast<int>(hz));
        return true;
    }});

// The picture just handed to the window, as the window shows it.
bool WriteShownPicture(const std::string& file) {
    std::shared_ptr<const plat::Surface> shown;
    {
        std::lock_guard<std::mutex> lock(display->FrontLock());
        shown = display->ShownPicture();
    }
    // Written after the lock is released: the shared pointer keeps the picture alive, so the slow
    // PNG work does not hold up the display.
    return shown != nullptr && plat::WritePng(file.c_str(), *shown);
}

PlaytestOptionRegistrar logOption({"--log", true,
    "FILE  write the program's debug output to FILE instead of standard error",
    [](const std::string& v, std::string&) {
        // Only the name is kept; main opens the file once the whole command line has been
        // accepted, so usage errors still reach the real standard error.
        logFile = FromStartDir(v);
        return true;
    }});

PlaytestOptionRegistrar timeoutOption({"--timeout", true,
    "SECONDS  give up (exit 3) when the run takes longer in real time (default 600)",
    [](const std::string& v, std::string& error) {
        bool ok;
        uint64_t n = ParseCount(v, ok);
        if (!ok || n == 0 || n > 86400) {
            error = "expected a number of seconds, not \"" + v + "\"";
            return false;
        }
        timeoutSeconds = static_cast<int>(n);
        return true;
    }});

}  // namespace

int main(int argc, char** argv) {
    plat::UseHeadlessBackend();
    // Must come before the option loop, since --data changes the current directory and later file
    // names are still taken from here.
    startDir = plat::CurrentDirectory();

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage("", stdout);
            return 0;
        }
        std::string value;
        size_t eq = arg.find('=');
        // Only arguments that begin with "--" are split, and at the first '=', so
        // "--shot=12:a=b.png" gives the value "12:a=b.png".
        bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
        std::string name = inlineValue ? arg.substr(0, eq) : arg;
        const PlaytestOption* option = playtest_detail::FindOption(name);
        if (!option) return Usage("unknown option \"" + arg + "\"");
        if (option->takesValue) {
            // The next argument is taken as the value whatever it looks like, even when it starts
            // with dashes.
            if (inlineValue) value = arg.substr(eq + 1);
            else if (i + 1 < argc) value = argv[++i];
            else return Usage(name + " needs a value");
        } else if (inlineValue) {
            return Usage(name + " takes no value");
        }
        std::string error;
        if (!option->handler(value, error)) {
            std::fprintf(stderr, "playtest: %s: %s\n", name.c_str(), error.c_str());
            return kExitBadUsage;
        }
    }
    const PlaytestSettings& settings = CurrentPlaytestSettings();
    if (settings.dataDir.empty()) return Usage("--data DIR is required");
    if (settings.frames == 0) return Usage("--frames N is required");
    for (const auto& shot : shots)
        if (shot.first > settings.frames)
            return Usage("--shot " + std::to_string(shot.first) + " lies after the last frame pass");
    // Picture N.K is drawn during pass N + 1, so that pass must exist: with --frames 100, 99.3 is
    // accepted and 100.1 is refused.
    for (const auto& shot : inBetweenShots)
        if (shot.first.first + 1 > settings.frames)
            return Usage("--shot " + std::to_string(shot.first.first) + "." + std::to_string(shot.first.second) +
                         " lies after the last frame pass");

    if (!logFile.empty()) {
        int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "playtest: --log: cannot write \"%s\"\n", logFile.c_str());
            return kExitBadUsage;
        }
        // Descriptor 2 itself is replaced, so everything written to standard error from here on
        // lands in the file, including messages of the start hooks. Flushing first sends earlier
        // text to the old target.
        std::fflush(stderr);
        dup2(fd, 2);
        close(fd);
    }

    if (int rc = playtest_detail::RunStartHooks()) return rc;

    // Joysticks the script uses are plugged in from the start.
    int joysticks = 0;
    // The count is the highest index used plus one: a script that only uses JOY2 plugs in three.
    // Keyboard events carry -1 and add none.
    for (const ScriptEvent& e : scriptEvents)
        if (e.joystick + 1 > joysticks) joysticks = e.joystick + 1;
    plat::headless::SetJoystickCount(joysticks);
    // Events of frame 0 are applied here, after the joystick count is set, so that they are in
    // force before the first pass.
    for (const ScriptEvent& e : scriptEvents)
        if (e.frame == 0) ApplyEvent(e);

    const uint64_t frames = settings.frames;
    plat::headless::AddFramePassHook(plat::PassPoint::BeforeInput, [](uint64_t pass) {
        runningPass.store(pass);
        // Set while the game thread waits for its first release: it reads it in its frames.
        if (pass == 1 && !inBetweenShots.empty() && display != nullptr)
            display->inBetweenShown = [](int k) {
                // During pass p the pictures lie between those of p - 1 and p, so in pass 13 the
                // third one answers to --shot 12.3.
                const uint64_t p = runningPass.load();
                if (p == 0) return;
                auto range = inBetweenShots.equal_range(std::make_pair(p - 1, k));
                for (auto it = range.first; it != range.second;) {
                    if (!WriteShownPicture(it->second)) {
                        std::fprintf(stderr, "playtest: cannot write the picture \"%s\"\n", it->second.c_str());
                        ++shotFailures;
                    }
                    // Erased even when writing failed: that failure is already counted, and what
                    // remains after the run is exactly what was never drawn.
                    it = inBetweenShots.erase(it);
                }
            };
        for (const ScriptEvent& e : scriptEvents)
            if (e.frame == pass) ApplyEvent(e);
    });
    plat::headless::AddFramePassHook(plat::PassPoint::AfterFrame, [frames](uint64_t pass) {
        auto range = shots.equal_range(pass);
        for (auto it = range.first; it != range.second; ++it) {
            if (!WriteShot(it->second)) {
                std::fprintf(stderr, "playtest: cannot write the picture \"%s\"\n", it->second.c_str());
                ++shotFailures;
            }
        }
        // Closed as a user would: the window's close button.
        if (pass == frames) plat::PostWindowMessage(msg::Close, 0, 0);
    });

    // A run that hangs must not hang its caller (a test, CI) for ever.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(timeoutSeconds));
        std::fprintf(stderr, "playtest: gave up after %d s of real time\n", timeoutSeconds);
        // _exit skips stdio flushing, destructors and the finish hooks, so the message has to be
        // flushed by hand.
        std::fflush(stderr);
        _exit(3);
    }).detach();

    KorrinMain(KorrinGameWithBody());

    const RunReport& report = LastRunReport();
    int result = 0;
    if (!report.reachedLoop) {
        std::fprintf(stderr, "playtest: the program ended during start-up\n");
        result = 1;
    } else if (!report.endedByQuit || !gameThreadFinished.load()) {
        std::fprintf(stderr, "playtest: the program did not end cleanly\n");
        result = 1;
    } else if (report.passes < frames) {
        // Only a note: a program that quits cleanly before the last pass still counts as a
        // success.
        std::fprintf(stderr, "playtest: note: the program ended by itself after %llu of %llu frame passes\n",
                     static_cast<unsigned long long>(report.passes),
                     static_cast<unsigned long long>(frames));
    }
    // The least refresh rate named is 20 * (K + 1): picture 3 needs 80 Hz, which draws four
    // pictures a step, three of them in between.
    for (const auto& shot : inBetweenShots) {
        std::fprintf(stderr, "playtest: no picture %llu.%d was drawn (it needs --video modern, a --refresh of at least "
                     "%d and a moving 3D scene)\n",
                     static_cast<unsigned long long>(shot.first.first), shot.first.second, 20 * (shot.first.second + 1));
        ++shotFailures;
    }
    if (shotFailures.load() > 0 && result == 0) result = 1;
    // Finish hooks run after a failed run too, so traces and captures still get closed. Their code
    // counts only when nothing failed earlier; the first failure decides the exit code.
    int finish = playtest_detail::RunFinishHooks();
    if (finish != 0 && result == 0) result = finish;
    std::fflush(stderr);
    // The game's static objects go down with the process; the run has ended cleanly.
    return result;
}
