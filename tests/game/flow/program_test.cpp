// The whole program under playtest, driven by scripts through every screen: what
// the screens return and when (from --flow-trace), the files a recorded race
// writes, and a clean end when the window is closed on any screen.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "support/flow_fixture.h"
#include "support/time_scale.h"
#include "platform/files.h"

namespace {

struct TraceLine {
    int frame = 0;
    std::string event, value;
};

struct RunResult {
    int exitCode = -1;
    std::vector<TraceLine> trace;
    std::string dir;  // the run's data folder, removed by the test

    // The first line of an event at or after a frame; frame 0 when there is none.
    TraceLine Find(const std::string& event, int fromFrame = 0) const {
        for (const TraceLine& l : trace)
            if (l.event == event && l.frame >= fromFrame) return l;
        return TraceLine{};
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const TraceLine& l : trace) out.push_back(l.event + " " + l.value);
        return out;
    }
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) out.push_back(line);
    return out;
}

// A short attract demo: course 1, car 1 and a few steps of throttle, so that a
// run without input gets through the demo and back to the logo quickly.
const std::string kShortDemo = [] {
    std::string t = "1\n1\n";
    for (int i = 0; i < 80; ++i) t += "u \n";
    return t;
}();

// Runs playtest for frames passes with the script in the data folder, its script,
// trace and logs in out, with env (shell assignments) in front of the command and
// options after it.
RunResult PlaytestWith(const std::string& data, const std::string& out, const std::string& script, int frames,
                     const std::string& env = "", const std::string& options = "") {
    RunResult r;
    r.dir = data;
    flowfix::WriteFile(out + "/script.txt", script);
    const std::string cmd = env + " " + std::string(KORRIN_TOOLS_DIR) + "/playtest --data '" + data +
                            "' --frames " + std::to_string(frames) + " --timeout " +
                            std::to_string(120 * TestTimeScale()) + " --script '" + out +
                            "/script.txt' --flow-trace '" + out + "/trace.txt' --log '" + out +
                            "/log.txt' " + options + " > '" + out + "/stdout.txt'";
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const std::string& line : Lines(Slurp(out + "/trace.txt"))) {
        TraceLine l;
        std::stringstream s(line);
        s >> l.frame >> l.event;
        std::getline(s, l.value);
        if (!l.value.empty() && l.value[0] == ' ') l.value.erase(0, 1);
        r.trace.push_back(l);
    }
    return r;
}

// A fresh data folder with the short demo.
std::string DemoDataFolder() {
    const std::string dir = flowfix::MakeDataFolder({"zdemo.txt"});
    if (!dir.empty()) flowfix::WriteFile(dir + "/zdemo.txt", kShortDemo);
    return dir;
}

// Runs playtest on a fresh data folder (which also takes its outputs) for frames
// passes with the script; prepare may add to the folder first, options go on
// playtest's command line.
RunResult PlaytestIn(const std::string& script, int frames,
                     const std::function<void(const std::string&)>& prepare, const std::string& options = "") {
    const std::string dir = DemoDataFolder();
    if (dir.empty()) return RunResult{};
    if (prepare) prepare(dir);
    return PlaytestWith(dir, dir, script, frames, "", options);
}

RunResult Playtest(const std::string& script, int frames) { return PlaytestIn(script, frames, nullptr); }

// Press and release of a key at a pass, as script lines.
std::string Press(int pass, const std::string& key) {
    return std::to_string(pass) + " +" + key + "\n" + std::to_string(pass + 1) + " -" + key + "\n";
}

// Skip the title, choose "1p_Rec", confirm course 1, car 1 and the music, end
// the race with A at pass 200, and after its 19 run-out frames confirm the results.
const std::string kRecordScript = Press(10, "SPACE") + Press(20, "DOWN") + Press(30, "SPACE") +
                                  Press(50, "SPACE") + Press(70, "SPACE") + Press(90, "SPACE") +
                                  Press(200, "A") + Press(225, "SPACE");

class FlowProgram : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& d : dirs) flowfix::RemoveFolder(d);
    }
    RunResult Run(const std::string& script, int frames,
                  const std::function<void(const std::string&)>& prepare = nullptr) {
        RunResult r = PlaytestIn(script, frames, prepare);
        dirs.push_back(r.dir);
        return r;
    }
    std::vector<std::string> dirs;
};

TEST_F(FlowProgram, LeftAloneTheTitleRunsOutTheDemoPlaysAndTheLogoComesBack) {
    const RunResult r = Run("", 700);
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_GE(r.trace.size(), 3u);
    EXPECT_EQ(r.trace[0].frame, 229);  // 30 frames of logo, 199 of title
    EXPECT_EQ(r.Events()[0], "title 0");
    EXPECT_EQ(r.Events()[1], "race-replay zdemo.txt course 0 car 0 laps 3");
    const TraceLine again = r.Find("title", 230);
    EXPECT_EQ(again.value, "0");
    // The short demo: countdown, its few race frames and the run-out.
    EXPECT_GT(again.frame - 229 - 229, 29 + 19);
    EXPECT_LT(again.frame - 229 - 229, 29 + 80 + 19);
}

TEST_F(FlowProgram, TheMenuLeftAloneTimesOutAfter200FramesIntoTheDemo) {
    // Moving the cursor does not hold the time-out off.
    const RunResult r = Run(Press(10, "SPACE") + Press(50, "DOWN") + Press(150, "DOWN"), 300);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.Find("title").frame, 12);
    const TraceLine menu = r.Find("menu");
    EXPECT_EQ(menu.value, "0");
    EXPECT_EQ(menu.frame, 12 + 200);  // its first frame is drawn in the title's last
    EXPECT_EQ(r.Find("race-replay").value, "zdemo.txt course 0 car 0 laps 3");
}

TEST_F(FlowProgram, RecordedRaceWritesItsFileAndItsReplayPlaysAtOnce) {
    const RunResult r = Run(kRecordScript, 700);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.Find("title").frame, 12);  // Space on the logo: one title frame
    EXPECT_EQ(r.Find("menu").value, "2");
    EXPECT_EQ(r.Find("menu").frame, 36);  // confirmed in frame 31, then NOW WAIT
    EXPECT_EQ(r.Find("course").value, "1");
    EXPECT_EQ(r.Find("car1").value, "1");
    const TraceLine music = r.Find("music");
    EXPECT_EQ(music.value.rfind("midi\\", 0), 0u);
    EXPECT_EQ(music.value.substr(music.value.size() - 4), ".mid");
    const TraceLine record = r.Find("race-record");
    EXPECT_EQ(record.value, "zzz.txt course 1 car 1 laps 3");
    const TraceLine replay = r.Find("race-replay");
    EXPECT_EQ(replay.value, "zzz.txt course 1 car 1 laps 3");
    // A at pass 200 ends the race; the 19 run-out frames follow, then the results
    // until Space (pass 225, read in the panel's next frame), then the replay.
    EXPECT_EQ(replay.frame, 227);

    const std::vector<std::string> lines = Lines(Slurp(r.dir + "/zzz.txt"));
    ASSERT_GT(lines.size(), 2u + 19 + 29 + 19);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], "1");
    // The replay ends with its records and the logo comes back.
    const TraceLine after = r.Find("title", replay.frame + 1);
    EXPECT_EQ(after.value, "0");
    EXPECT_LT(after.frame, replay.frame + static_cast<int>(lines.size()) + 29 + 19 + 229);
}

// An earlier recording of 500 lines, as a player would have it.
const std::string kOldRecording = [] {
    std::string t = "2\n3";
    for (int i = 0; i < 498; ++i) t += i % 2 ? "\nu " : "\nul";
    return t;
}();

TEST_F(FlowProgram, ClosingOnTheScreensBefore1pRecKeepsTheLastRecording) {
    struct Case {
        const char* screen;
        int frames;
    } cases[] = {{"course", 45}, {"car", 65}, {"music", 85}};
    auto withOld = [](const std::string& dir) { flowfix::WriteFile(dir + "/zzz.txt", kOldRecording); };
    std::vector<std::future<RunResult>> runs;
    for (const Case& c : cases)
        runs.push_back(std::async(std::launch::async, [&c, withOld] { return PlaytestIn(kRecordScript, c.frames, withOld); }));
    for (size_t i = 0; i < runs.size(); ++i) {
        const RunResult r = runs[i].get();
        dirs.push_back(r.dir);
        EXPECT_EQ(r.exitCode, 0) << cases[i].screen;
        // The recording race was entered and left before its first step.
        EXPECT_EQ(r.Find("race-record").event, "race-record") << cases[i].screen;
        EXPECT_EQ(Slurp(r.dir + "/zzz.txt"), kOldRecording) << cases[i].screen;
    }
}

TEST_F(FlowProgram, ARecordingThatCannotBeSavedIsNotFollowedByTheOldOnesReplay) {
    // A folder where the file should be: the save fails (even for root).
    const RunResult r = Run(kRecordScript, 330, [](const std::string& dir) {
        ASSERT_EQ(mkdir((dir + "/zzz.txt").c_str(), 0755), 0);
    });
    ASSERT_EQ(r.exitCode, 0);
    const TraceLine record = r.Find("race-record");
    EXPECT_EQ(record.value, "zzz.txt course 1 car 1 laps 3");
    // Straight on to the logo after the run-out, where the window closes.
    const std::vector<std::string> events = r.Events();
    const auto next = std::find(events.begin(), events.end(), "race-record " + record.value) + 1;
    ASSERT_NE(next, events.end());
    EXPECT_EQ(next->rfind("title ", 0), 0u) << testing::PrintToString(events);
    const std::string log = Slurp(r.dir + "/log.txt");
    EXPECT_NE(log.find("リプレイファイル[zzz.txt]を書き込めません"), std::string::npos) << log;
    EXPECT_NE(log.find("再生を行いません"), std::string::npos);
    // The player is told why, in a box over the game.
    EXPECT_NE(log.find("[message box] メッセージ: 記録を保存できませんでした: Is a directory\n"), std::string::npos) << log;
}

// The signals that ask a program to end (the terminal closed: SIGHUP; Ctrl-\:
// SIGQUIT) close the game as the player's close does: the race being recorded is
// saved, the shutdown runs and the exit status is 0.
TEST_F(FlowProgram, ClosingSignalsSaveTheRecordingRaceAndEndWithZero) {
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
    // No A: the race would run on; the signal ends it.
    const std::string script = Press(10, "SPACE") + Press(20, "DOWN") + Press(30, "SPACE") + Press(50, "SPACE") +
                               Press(70, "SPACE") + Press(90, "SPACE") + "100 +SPACE\n";
    auto run = [&script](int sig) {
        const std::string dir = DemoDataFolder();
        flowfix::WriteFile(dir + "/script.txt", script);
        // The shot tells that the race has run some steps (pass 170: some 40 after the countdown).
        const std::string cmd = "exec '" + std::string(KORRIN_TOOLS_DIR) + "/playtest' --data '" + dir +
                                "' --frames 100000 --script '" + dir + "/script.txt' --flow-trace '" + dir +
                                "/trace.txt' --log '" + dir + "/log.txt' --shot 170:'" + dir +
                                "/racing.png' > /dev/null 2>&1";
        const pid_t pid = fork();
        if (pid == 0) {
            // As a shell starts it: std::system in another thread of this process
            // ignores these two for as long as it runs.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGQUIT, SIG_DFL);
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        struct stat st;
        for (int i = 0; i < 1200 && stat((dir + "/racing.png").c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(pid, sig);
        int status = 0;
        for (int i = 0; i < 1200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);  // a hang is a failure, not a stuck suite
            waitpid(pid, &status, 0);
        }
        return std::make_pair(dir, status);
    };
    std::vector<std::future<std::pair<std::string, int>>> runs;
    for (int sig : signals) runs.push_back(std::async(std::launch::async, run, sig));
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto [dir, status] = runs[i].get();
        dirs.push_back(dir);
        const std::string name = strsignal(signals[i]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": status " << status;
        EXPECT_GT(Lines(Slurp(dir + "/zzz.txt")).size(), 2u + 5) << name << ": the race so far is saved";
        const std::string log = Slurp(dir + "/log.txt");
        EXPECT_NE(log.find("シグナル " + std::to_string(signals[i]) + " を受けました。終了します\n"), std::string::npos)
            << name << "\n" << log;
        EXPECT_NE(log.find("メインスレッド終了関数終端"), std::string::npos) << name;
    }
}

// An installed copy where no folder of the user's own can be made: the recording
// is refused with a word to the player, and nothing is written among the game's data.
TEST_F(FlowProgram, WithNoDataFolderOfTheUsersOwnTheRecordingIsRefusedAndSaidSo) {
    const std::string out = DemoDataFolder();
    const std::string data = DemoDataFolder();
    ASSERT_FALSE(out.empty() || data.empty());
    dirs.push_back(out);
    dirs.push_back(data);
    ASSERT_EQ(chmod(data.c_str(), 0555), 0);
    // /proc takes no new folders, for root either.
    const RunResult r = PlaytestWith(data, out, kRecordScript, 330, "XDG_DATA_HOME=/proc/korrin-none HOME=/proc/korrin-none");
    chmod(data.c_str(), 0755);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.Find("race-record").value, " course 1 car 1 laps 3");
    struct stat st;
    EXPECT_NE(stat((data + "/zzz.txt").c_str(), &st), 0) << "written into the game's data";
    const std::string log = Slurp(out + "/log.txt");
    EXPECT_NE(log.find("[message box] メッセージ: 記録を保存できませんでした: 記録を置くフォルダを作れません\n"),
              std::string::npos)
        << log;
}

// An installed copy: the data folder is read-only, so the recorded race goes to
// the user's data folder, which is made private, and its replay is read from there.
TEST_F(FlowProgram, AReadOnlyDataFolderRecordsIntoTheUsersDataFolderAndPlaysItBack) {
    const std::string out = DemoDataFolder();  // a writable folder for the outputs
    const std::string data = DemoDataFolder();
    ASSERT_FALSE(out.empty() || data.empty());
    dirs.push_back(out);
    dirs.push_back(data);
    ASSERT_EQ(chmod(data.c_str(), 0555), 0);
    // The game's own test of the folder; it goes by the folder's permission bits,
    // so the folder counts as read-only for root too.
    ASSERT_FALSE(plat::FolderIsWritable(data));
    const std::string xdg = out + "/xdg-data";
    const RunResult r = PlaytestWith(data, out, kRecordScript, 700, "XDG_DATA_HOME='" + xdg + "'");
    chmod(data.c_str(), 0755);
    ASSERT_EQ(r.exitCode, 0);

    const std::string recorded = xdg + "/korrin/zzz.txt";
    EXPECT_EQ(r.Find("race-record").value, recorded + " course 1 car 1 laps 3");
    const TraceLine replay = r.Find("race-replay");
    EXPECT_EQ(replay.value, recorded + " course 1 car 1 laps 3");
    struct stat st;
    EXPECT_NE(stat((data + "/zzz.txt").c_str(), &st), 0);
    ASSERT_EQ(stat((xdg + "/korrin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::vector<std::string> lines = Lines(Slurp(recorded));
    ASSERT_GT(lines.size(), 2u + 19 + 29 + 19);
    EXPECT_EQ(lines[0], "1");
    // The replay found its file: it runs through every recorded step (a missing
    // file would end it in its first frame) before the logo comes back.
    const TraceLine after = r.Find("title", replay.frame + 1);
    EXPECT_EQ(after.value, "0");
    EXPECT_GT(after.frame, replay.frame + static_cast<int>(lines.size()) - 2);
}

TEST_F(FlowProgram, ReplayBeforeAnyRecordingEndsAtOnceAndTheLogoComesBack) {
    const std::string script = Press(10, "SPACE") + Press(20, "DOWN") + Press(25, "DOWN") + Press(30, "SPACE") +
                               Press(50, "SPACE");
    const RunResult r = Run(script, 450);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.Find("menu").value, "3");
    EXPECT_TRUE(r.Find("course").event.empty());  // music only
    const TraceLine music = r.Find("music");
    EXPECT_EQ(music.frame, 57);
    EXPECT_EQ(r.Find("race-replay").value, "zzz.txt course 1 car 1 laps 99");
    const TraceLine after = r.Find("title", music.frame + 1);
    EXPECT_EQ(after.value, "0");
    EXPECT_LE(after.frame, music.frame + 29 + 2 + 19 + 229);
}

TEST_F(FlowProgram, TwoPlayersChooseOneAfterTheOtherEachWithTheirOwnKeys) {
    // Up from "1P Game" wraps to "Sumple VS"; player 2's screen ignores Space.
    const std::string script = Press(10, "SPACE") + Press(20, "UP") + Press(30, "SPACE") + Press(50, "SPACE") +
                               Press(70, "DOWN") + Press(75, "SPACE") + Press(85, "SPACE") + Press(88, "Q") +
                               Press(91, "Q") + Press(95, "Z") + Press(110, "SPACE") + Press(200, "A");
    const RunResult r = Run(script, 560);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.Find("menu").value, "4");
    EXPECT_EQ(r.Find("car1").value, "2");
    EXPECT_EQ(r.Find("car2").value, "3");
    const TraceLine race = r.Find("race-two-player");
    EXPECT_EQ(race.value, "course 1 car 2 car2 3");
    EXPECT_EQ(r.Find("title", race.frame).value, "0");
}

TEST_F(FlowProgram, CancellingACourseOrCarGoesBackToTheLogoWithoutARace) {
    struct Case {
        std::string script;
        const char* cancelled;
    } cases[] = {
        {Press(10, "SPACE") + Press(30, "SPACE") + Press(50, "B"), "course"},
        {Press(10, "SPACE") + Press(30, "SPACE") + Press(50, "SPACE") + Press(70, "B"), "car1"},
    };
    std::vector<std::future<RunResult>> runs;
    for (const Case& c : cases) runs.push_back(std::async(std::launch::async, Playtest, c.script, 340));
    for (size_t i = 0; i < runs.size(); ++i) {
        const RunResult r = runs[i].get();
        dirs.push_back(r.dir);
        ASSERT_EQ(r.exitCode, 0) << cases[i].cancelled;
        const TraceLine cancel = r.Find(cases[i].cancelled);
        EXPECT_EQ(cancel.value, "-1") << cases[i].cancelled;
        // Straight back to the logo: the next result is the title's, 229 frames on.
        bool next = false;
        for (const TraceLine& l : r.trace) {
            if (l.frame <= cancel.frame || next) continue;
            if (l.event.find("-shown") != std::string::npos) continue;
            EXPECT_EQ(l.event, "title") << cases[i].cancelled;
            EXPECT_EQ(l.frame, cancel.frame + 229) << cases[i].cancelled;
            next = true;
        }
        EXPECT_TRUE(next) << cases[i].cancelled;
        EXPECT_TRUE(r.Find("race-one-player").event.empty());
    }
}

TEST_F(FlowProgram, ClosingTheWindowOnAnyScreenEndsTheProgramCleanly) {
    const std::string twoPlayers = Press(10, "SPACE") + Press(20, "UP") + Press(30, "SPACE") + Press(50, "SPACE") +
                                   Press(70, "SPACE");
    // Each screen left because the window closed returns its quit result, and
    // the steps after it are entered and left at once.
    struct Case {
        const char* screen;
        std::string script;
        int frames;
        const char* quitResult;  // an event the run must hold
    } cases[] = {
        {"logo", "", 5, "title 1"},
        {"title", "", 100, "title 1"},
        {"menu", kRecordScript, 25, "menu 0"},
        {"course", kRecordScript, 45, "course 0"},
        {"car", kRecordScript, 65, "car1 0"},
        {"player 2's car", twoPlayers, 85, "car2 0"},
        {"music", kRecordScript, 85, "music "},
        {"recording race", kRecordScript, 160, "race-replay zzz.txt course 1 car 1 laps 3"},
        {"demo", "", 260, "race-replay zdemo.txt course 0 car 0 laps 3"},
    };
    std::vector<std::future<RunResult>> runs;
    for (const Case& c : cases) runs.push_back(std::async(std::launch::async, Playtest, c.script, c.frames));
    for (size_t i = 0; i < runs.size(); ++i) {
        const RunResult r = runs[i].get();
        dirs.push_back(r.dir);
        EXPECT_EQ(r.exitCode, 0) << cases[i].screen;
        const std::string log = Slurp(r.dir + "/log.txt");
        EXPECT_NE(log.find("サブスレッド終了"), std::string::npos) << cases[i].screen;
        const std::vector<std::string> events = r.Events();
        EXPECT_NE(std::find(events.begin(), events.end(), cases[i].quitResult), events.end())
            << cases[i].screen << ": " << testing::PrintToString(events);
        // Nothing runs after the close: the logo does not come back.
        EXPECT_EQ(std::count_if(r.trace.begin(), r.trace.end(), [](const TraceLine& l) { return l.event == "title"; }), 1)
            << cases[i].screen;
    }
    // The race being recorded when the window closed still saved its drive.
    const RunResult& recorded = Playtest(kRecordScript, 160);
    dirs.push_back(recorded.dir);
    const std::vector<std::string> lines = Lines(Slurp(recorded.dir + "/zzz.txt"));
    ASSERT_GT(lines.size(), 2u + 19 + 29);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], "1");
    // The screens after the closed one were entered and left at once.
    EXPECT_EQ(recorded.Find("race-replay").value, "zzz.txt course 1 car 1 laps 3");
}

TEST_F(FlowProgram, LosingTheDisplayUnderARecordingRaceEndsAsACloseDoes) {
    const RunResult r = PlaytestIn(kRecordScript, 400, nullptr, "--lose-display 160");
    dirs.push_back(r.dir);
    EXPECT_EQ(r.exitCode, 1);  // ended, but not as the player asked
    const std::string log = Slurp(r.dir + "/log.txt");
    const std::string line = "ディスプレイとの接続が失われたため終了します\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line));  // once
    // The game thread was asked to quit and ended; nothing aborted on the way.
    EXPECT_NE(log.find("サブスレッド終了"), std::string::npos) << log;
    EXPECT_NE(log.find("メインスレッド終了関数終端"), std::string::npos) << log;
    EXPECT_EQ(log.find("terminate"), std::string::npos) << log;
    // The race being recorded saved what was driven up to the loss.
    const std::vector<std::string> lines = Lines(Slurp(r.dir + "/zzz.txt"));
    ASSERT_GT(lines.size(), 2u + 19 + 29);
    EXPECT_EQ(lines[0], "1");
    // The screens after it were entered and left, as after a close; the logo never came back.
    EXPECT_EQ(r.Find("race-replay").value, "zzz.txt course 1 car 1 laps 3");
    EXPECT_EQ(std::count_if(r.trace.begin(), r.trace.end(), [](const TraceLine& l) { return l.event == "title"; }), 1);
}

}  // namespace
