// flow_fixture.h - what the game-flow tests share: a data folder made of the
// generated game data (linked, so a test may add or replace files), the library
// started headless in it, and a screen run on a game thread that is released one
// frame at a time, with the keys and joysticks of each frame set in between.
#pragma once
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/frame_loop.h"
#include "app/input.h"
#include "app/shell.h"
#include "testing/test_host.h"
#include "display/display.h"
#include "game/flow_trace.h"
#include "game/flow/game_thread.h"
#include "testing/game_thread_testing.h"
#include "platform/input.h"

namespace flowfix {

// A fresh folder under /tmp with links to every file of the game data but those
// named in leaveOut ("midi" is a folder of links of its own unless left out).
inline std::string MakeDataFolder(const std::set<std::string>& leaveOut = {}) {
    char pattern[] = "/tmp/korrin_flow_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return std::string();
    const std::string dir = pattern;
    const std::string bin = KORRIN_BIN_DIR;
    if (DIR* d = opendir(bin.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || name == "zzz.txt" || leaveOut.count(name)) continue;
            if (name == "midi") {
                const std::string cmd = "mkdir -p '" + dir + "/midi' && ln -s '" + bin + "/midi/'*.mid '" + dir + "/midi/'";
                if (std::system(cmd.c_str()) != 0) return std::string();
                continue;
            }
            if (symlink((bin + "/" + name).c_str(), (dir + "/" + name).c_str()) != 0) return std::string();
        }
        closedir(d);
    }
    return dir;
}

inline void RemoveFolder(const std::string& dir) {
    if (dir.rfind("/tmp/korrin_flow_", 0) != 0) return;
    const std::string cmd = "rm -rf '" + dir + "'";
    [[maybe_unused]] int rc = std::system(cmd.c_str());
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// One frame's input: keys and joystick controls held down (all others up).
struct Held {
    std::vector<int> keys;
    std::vector<std::pair<int, int>> joystick;  // (joystick, button bits)
};

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        dir = MakeDataFolder(LeaveOut());
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(StartLibraryForTests(), 1);
        plat::headless::SetJoystickCount(2);
        EnumerateJoysticks();
        EnableJoystick(1);
        ResetGameThreadForTests();
        SetFlowObserver([this](const std::string& event, const std::string& value) {
            events.push_back(event + " " + value);
        });
    }
    void TearDown() override {
        SetFlowObserver(nullptr);
        ResetGameThreadForTests();
        StopLibraryForTests();
        [[maybe_unused]] int rc = chdir(oldDir.c_str());
        RemoveFolder(dir);
    }
    virtual std::set<std::string> LeaveOut() const { return {}; }

    // Runs screen on a game thread. Every WaitNextFrame waits for a release; before
    // the release that follows the n-th wait, input(n) gives what is held down for
    // the code that runs up to the next wait (input(0): before the first one), and
    // atWait(n) may look at the screen. Returns the number of waits.
    int Run(const std::function<void()>& screen, const std::function<Held(int)>& input = nullptr,
            const std::function<void(int)>& atWait = nullptr) {
        ResetGameThreadForTests();
        frameBusy.store(true);
        Apply(input ? input(0) : Held{});
        plat::NoteGameThreadRunning(true);
        std::atomic<bool> done{false};
        std::thread game([&] {
            screen();
            done.store(true);
            plat::NoteGameThreadRunning(false);
        });
        int waits = 0;
        for (int n = 1;; ++n) {
            plat::headless::AwaitGameFrameWaits(static_cast<uint64_t>(n));
            if (done.load()) break;
            waits = n;
            if (atWait) atWait(n);
            Apply(input ? input(n) : Held{});
            PollJoysticks();
            GameFrameTick();
        }
        game.join();
        return waits;
    }

    static void Apply(const Held& held) {
        plat::headless::ReleaseAllKeys();
        for (int key : held.keys) plat::headless::SetKeyDown(key, true);
        for (int j = 0; j < 2; ++j) {
            plat::JoystickReading r;
            for (const auto& b : held.joystick)
                if (b.first == j) r.buttons |= static_cast<uint32_t>(b.second);
            plat::headless::SetJoystick(j, r);
        }
    }

    // Events of one kind, in order ("course-shown" gives its values).
    std::vector<std::string> Values(const std::string& event) const {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.rfind(event + " ", 0) == 0) out.push_back(e.substr(event.size() + 1));
        return out;
    }

    std::string oldDir, dir;
    std::vector<std::string> events;
};

}  // namespace flowfix
