// race2_net_test.cpp - the networked two-player race: two playtest processes on
// loopback, each with its own scripted player, race to the end and write the
// same trace of both cars; so they do when the guest's datagrams are delayed,
// reordered and dropped; a peer killed mid-race ends the other with its message
// and no hang; data files that differ are refused before the race; and the
// record of a networked race plays back as the same race.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/net_fixture.h"
#include "playtest_fixture.h"
#include "support/time_scale.h"
#include "net/net_race.h"

namespace {

// A UDP port for the host that is free now and lies below the kernel's range
// of ephemeral ports (32768 and up), so that no socket bound to "any port" -
// the guest's, a relay's, another test's - can take it before the host binds it.
uint16_t HostPort() {
    static unsigned next = static_cast<unsigned>(getpid()) * 7919u;
    for (int tries = 0; tries < 1000; ++tries) {
        const uint16_t port = static_cast<uint16_t>(21000 + (next++ * 131u) % 7000);
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        const bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (free) return port;
    }
    return nettest::FreeUdpPort();
}

// Player 1's keys on both machines: the host's car goes straight on into the
// first wall (car 11 has durability 10, so it is wrecked there), the guest's
// steers left from the start.
constexpr const char* kHostScript = "0 +SPACE\n";
constexpr const char* kGuestScript = "0 +SPACE\n0 +LEFT\n";
constexpr const char* kRace = "--race2 1,11,3";

class NetRace : public racefix::PlaytestTest {
protected:
    void SetUp() override {
        racefix::PlaytestTest::SetUp();
        if (IsSkipped()) return;
        std::ofstream(dir + "/host.txt") << kHostScript;
        std::ofstream(dir + "/guest.txt") << kGuestScript;
        port = std::to_string(HostPort());
    }
    // Starts one side in the background; its output lands in NAME-log.txt and NAME-err.txt.
    pid_t Start(const std::string& name, const std::string& data, const std::string& arguments) {
        // A slow build stretches the silence that ends a race, unless the test sets its own.
        const std::string silence = arguments.find("--net-timeout") == std::string::npos && TestTimeScale() > 1
                                        ? " --net-timeout " + std::to_string(10000 * TestTimeScale())
                                        : "";
        const std::string cmd = "exec '" + tool + "' --data '" + data + "' --log '" + dir + "/" + name +
                                "-log.txt' --frames 5000 --timeout " + std::to_string(120 * TestTimeScale()) + " " +
                                arguments + silence + " > /dev/null 2> '" + dir + "/" + name + "-err.txt'";
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string HostArguments(const std::string& more = "") {
        return std::string(kRace) + " --net-host " + port + " --script '" + dir + "/host.txt' --trace '" + dir +
               "/host-trace.txt' " + more;
    }
    std::string GuestArguments(const std::string& more = "") {
        return std::string(kRace) + " --net-join 127.0.0.1:" + port + " --script '" + dir +
               "/guest.txt' --trace '" + dir + "/guest-trace.txt' " + more;
    }
    // Both sides to the end; their exit codes.
    std::pair<int, int> Race(const std::string& hostMore = "", const std::string& guestMore = "",
                             const std::string& guestData = KORRIN_BIN_DIR) {
        const pid_t host = Start("host", KORRIN_BIN_DIR, HostArguments(hostMore));
        const pid_t guest = Start("guest", guestData, GuestArguments(guestMore));
        const int g = Wait(guest);
        const int h = Wait(host);
        return {h, g};
    }
    std::string Said(const std::string& name) { return ReadFile(name + "-log.txt") + ReadFile(name + "-err.txt"); }

    std::string port;
};

// One line per step of each car, "car frame x y z speed durability lapCounter currentLap",
// car 1's and car 2's in turn.
void ExpectWholeRace(const std::vector<std::string>& lines) {
    ASSERT_GT(lines.size(), 2u * (19 + 29 + 20 + 59));
    ASSERT_EQ(lines.size() % 2, 0u);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        int car = 0, frame = 0;
        double x, y, z;
        int speed, durability, lapCounter, currentLap;
        ASSERT_TRUE(in >> car >> frame >> x >> y >> z >> speed >> durability >> lapCounter >> currentLap)
            << lines[i];
        EXPECT_EQ(car, static_cast<int>(i % 2) + 1) << lines[i];
        EXPECT_EQ(frame, static_cast<int>(i / 2) + 1) << lines[i];
    }
    // The host's car was wrecked: player 2 won.
    std::istringstream last(lines[lines.size() - 2]);
    int car, frame, speed, durability;
    double x, y, z;
    last >> car >> frame >> x >> y >> z >> speed >> durability;
    EXPECT_LE(durability, 0);
}

TEST_F(NetRace, TwoProcessesRaceToTheEndWithTheSameTrace) {
    const auto [host, guest] = Race();
    ASSERT_EQ(host, 0) << Said("host");
    ASSERT_EQ(guest, 0) << Said("guest");
    const std::vector<std::string> h = Lines("host-trace.txt");
    ExpectWholeRace(h);
    EXPECT_EQ(h, Lines("guest-trace.txt"));
    // Each machine drove its own car only: the guest's car turned left, the host's went straight.
    const std::string& lastRace = h[2 * (19 + 29 + 60) + 1];
    EXPECT_LT(std::atof(lastRace.substr(lastRace.find(' ', 2)).c_str()), 0.5) << lastRace;
}

TEST_F(NetRace, DelayedReorderedAndLostDatagramsChangeNothing) {
    // The reference: the same race on a clean link, with the same input delay
    // (left to the host, it would pick a longer one for the slow link).
    ASSERT_EQ(Race("--net-input-delay 4"), std::make_pair(0, 0)) << Said("host") << Said("guest");
    const std::vector<std::string> clean = Lines("host-trace.txt");
    std::remove((dir + "/host-trace.txt").c_str());
    std::remove((dir + "/guest-trace.txt").c_str());

    const auto [host, guest] = Race("--net-input-delay 4", "--net-delay 100 --net-loss 5");
    ASSERT_EQ(host, 0) << Said("host");
    ASSERT_EQ(guest, 0) << Said("guest");
    EXPECT_EQ(Lines("host-trace.txt"), clean);
    EXPECT_EQ(Lines("guest-trace.txt"), clean);
    // The relay really dropped some.
    const std::string said = Said("guest");
    const size_t at = said.find("relay passed ");
    ASSERT_NE(at, std::string::npos) << said;
    unsigned long long passed = 0, dropped = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + at, "relay passed %llu and dropped %llu", &passed, &dropped), 2);
    EXPECT_GT(dropped, 0u);
    EXPECT_LT(dropped * 100, (passed + dropped) * 10);  // about 5 %
}

TEST_F(NetRace, APeerKilledMidRaceEndsTheOtherWithItsMessage) {
    // Nobody drives: the race goes on until the guest is killed in it.
    std::ofstream(dir + "/host.txt") << "";
    std::ofstream(dir + "/guest.txt") << "";
    // A short silence, so that the host tells of the kill soon; a slow build's
    // start-up alone may last longer than that, so it then gets the long one.
    const int silenceMs = TestTimeScale() > 1 ? 10000 * TestTimeScale() : 2000;
    const pid_t host = Start("host", KORRIN_BIN_DIR, HostArguments("--net-timeout " + std::to_string(silenceMs)));
    const pid_t guest = Start("guest", KORRIN_BIN_DIR, GuestArguments());
    // Kill the guest once the race proper is under way (bounded: 100 s).
    bool racing = false;
    for (int n = 0; n < 10000 * TestTimeScale() && !racing; ++n) {
        racing = Lines("guest-trace.txt").size() > 2u * (19 + 29 + 30);
        if (!racing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(racing) << Said("guest");
    kill(guest, SIGKILL);
    Wait(guest);
    // Exit 4, not 3 (playtest's own give-up after its --timeout): the race ended
    // by itself, with its message.
    EXPECT_EQ(Wait(host), 4) << Said("host");
    const std::string said = Said("host");
    EXPECT_TRUE(said.find("通信が途絶えました") != std::string::npos ||
                said.find("相手がレースを抜けました") != std::string::npos)
        << said;
    EXPECT_NE(said.find("playtest: network race: "), std::string::npos) << said;
}

TEST_F(NetRace, APlayerWhoLeavesWithAEndsTheRaceForBoth) {
    // The guest presses "A" in race frame 40 or so: its race ends as at one keyboard.
    std::ofstream(dir + "/guest.txt") << kGuestScript << "70 +A\n";
    const auto [host, guest] = Race();
    EXPECT_EQ(guest, 0) << Said("guest");
    EXPECT_EQ(host, 4) << Said("host");
    EXPECT_NE(Said("host").find("相手がレースを抜けました"), std::string::npos) << Said("host");
    // The steps both ran are the same; the host ran those the guest had sent.
    const std::vector<std::string> h = Lines("host-trace.txt"), g = Lines("guest-trace.txt");
    ASSERT_GT(g.size(), 2u * (19 + 29 + 30));
    ASSERT_GE(h.size(), 2u * (19 + 29 + 30));
    const size_t guestRace = g.size() - 2 * 59;  // the guest's result frames follow its race
    ASSERT_LE(guestRace, h.size());
    EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + static_cast<long>(guestRace)),
              std::vector<std::string>(g.begin(), g.begin() + static_cast<long>(guestRace)));
}

TEST_F(NetRace, DifferentDataFilesAreRefusedBeforeTheRace) {
    // The guest's data: the game's own, but one car model differs by a byte.
    const std::string guestData = dir + "/guest-data";
    ASSERT_EQ(mkdir(guestData.c_str(), 0755), 0);
    ASSERT_EQ(std::system(("for f in '" KORRIN_BIN_DIR "'/*; do ln -s \"$f\" '" + guestData + "'/; done").c_str()),
              0);
    const std::string model = guestData + "/CarModel_14d.x";
    const std::string text = ReadFile(model);
    ASSERT_FALSE(text.empty());
    std::remove(model.c_str());
    std::ofstream(model) << text << "\n";

    const auto [host, guest] = Race("", "", guestData);
    EXPECT_EQ(host, 4);
    EXPECT_EQ(guest, 4);
    for (const char* side : {"host", "guest"}) {
        const std::string said = Said(side);
        EXPECT_NE(said.find("データファイルが違います: CarModel_14d.x"), std::string::npos) << said;
        EXPECT_TRUE(Lines(std::string(side) + "-trace.txt").empty()) << side;
    }
}

TEST_F(NetRace, StatesThatGoApartEndTheRaceWithADesyncAndBothRecords) {
    // The host's car 1 is moved a little after race step 50: the check of step 60 differs.
    const auto [host, guest] = Race("--net-test-desync 50 --net-record host-record.txt",
                                    "--net-record guest-record.txt");
    EXPECT_EQ(host, 4) << Said("host");
    EXPECT_EQ(guest, 4) << Said("guest");
    for (const char* side : {"host", "guest"}) {
        const std::string said = Said(side);
        EXPECT_NE(said.find("desync: 同期がずれました"), std::string::npos) << side << ": " << said;
        const std::vector<std::string> record = Lines(std::string(side) + "-record.txt");
        EXPECT_GE(record.size(), 3u + 19 + 29 + 61) << side;
        EXPECT_LE(record.size(), 3u + 19 + 29 + 61 + 20) << side;
    }
    // The same up to the nudge, apart after it.
    const std::vector<std::string> h = Lines("host-trace.txt"), g = Lines("guest-trace.txt");
    const size_t nudged = 2 * (19 + 29 + 51);  // the line of car 1 after race step 50
    ASSERT_GT(h.size(), nudged);
    ASSERT_GT(g.size(), nudged);
    EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + static_cast<long>(nudged) - 2),
              std::vector<std::string>(g.begin(), g.begin() + static_cast<long>(nudged) - 2));
    EXPECT_NE(h[nudged], g[nudged]);
}

TEST_F(NetRace, TheGameJoinedByAddressRacesThroughItsMenus) {
    // The guest is the game itself, as korrin --net HOST:PORT runs it, in a data
    // folder of its own (the record of the race is written there).
    const std::string guestData = dir + "/guest-data";
    ASSERT_EQ(mkdir(guestData.c_str(), 0755), 0);
    ASSERT_EQ(std::system(("for f in '" KORRIN_BIN_DIR "'/*; do ln -s \"$f\" '" + guestData + "'/; done").c_str()),
              0);
    // Title skipped, up to "Sumple VS"; car 1 with player 1's keys; then full
    // throttle. The wait for the host's greeting may take some frames, so space
    // is pressed again and again until the car screen must have seen one (the
    // later presses fall on the waits and the race, where they only drive).
    std::string menus = "10 +SPACE\n11 -SPACE\n20 +UP\n21 -UP\n30 +SPACE\n31 -SPACE\n";
    for (int frame = 50; frame <= 290; frame += 4)
        menus += std::to_string(frame) + " +SPACE\n" + std::to_string(frame + 1) + " -SPACE\n";
    menus += "300 +SPACE\n";
    std::ofstream(dir + "/menus.txt") << menus;
    const pid_t host = Start("host", KORRIN_BIN_DIR, HostArguments());
    const pid_t guest = Start("guest", guestData,
                              "--frames 800 --net-play 127.0.0.1:" + port + " --script '" + dir + "/menus.txt' --trace '" + dir +
                                  "/guest-trace.txt' --flow-trace '" + dir + "/flow.txt'");
    // The guest ends after its 800 frame passes (the race ends near frame 300, or
    // later when the waits took frames); the host after the race.
    EXPECT_EQ(Wait(host), 0) << Said("host");
    EXPECT_EQ(Wait(guest), 0) << Said("guest");
    std::vector<std::string> events;
    for (const std::string& line : Lines("flow.txt")) {
        if (line.find("-shown") != std::string::npos) continue;
        events.push_back(line.substr(line.find(' ') + 1));
    }
    const std::vector<std::string> expected = {"title 1", "menu 4", "car2 1",
                                               "race-two-player-net course 1 car 11 car2 1",
                                               "race-two-player-result 2"};
    ASSERT_GE(events.size(), expected.size()) << ReadFile("flow.txt");
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + expected.size()), expected);
    // The same race on both machines, and its record beside the game.
    const std::vector<std::string> h = Lines("host-trace.txt"), g = Lines("guest-trace.txt");
    ExpectWholeRace(h);
    ASSERT_GE(g.size(), h.size());
    EXPECT_EQ(std::vector<std::string>(g.begin(), g.begin() + static_cast<long>(h.size())), h);
    const std::vector<std::string> record = Lines("guest-data/zzz_vs.txt");
    ASSERT_GT(record.size(), 3u + 19 + 29);
    EXPECT_EQ(std::vector<std::string>(record.begin(), record.begin() + 3),
              (std::vector<std::string>{"1", "11", "1"}));
}

TEST_F(NetRace, AnOutageWithinTheLimitIsWaitedOutAndTheRaceGoesOnAlikeOnBothSides) {
    // The guest's relay cuts the link for 8 s from race step 50: both hold,
    // then carry on where they stood.
    const auto [host, guest] = Race("", "--net-partition 50:8000");
    ASSERT_EQ(host, 0) << Said("host");
    ASSERT_EQ(guest, 0) << Said("guest");
    const std::vector<std::string> h = Lines("host-trace.txt");
    ExpectWholeRace(h);
    EXPECT_EQ(h, Lines("guest-trace.txt"));
    EXPECT_NE(Said("guest").find("the link is cut for 8000 ms after race step 50"), std::string::npos) << Said("guest");
}

TEST_F(NetRace, AnOutageBeyondTheLimitEndsBothWithTheConnectionLost) {
    // Beyond the limit in force: a slow build's races get a limit as many times
    // longer as its time scale, and so does this outage.
    const auto [host, guest] = Race("", "--net-partition 50:" + std::to_string(12000 * TestTimeScale()));
    EXPECT_EQ(host, 4) << Said("host");
    EXPECT_EQ(guest, 4) << Said("guest");
    for (const char* side : {"host", "guest"}) {
        const std::string said = Said(side);
        EXPECT_NE(said.find("playtest: network race: 通信が途絶えました"), std::string::npos) << side << ": " << said;
        EXPECT_EQ(said.find("相手がレースを抜けました"), std::string::npos) << side << ": " << said;
    }
    // The same steps on both sides up to the cut; one side may have run a few
    // steps further, as far as the input delay lets it.
    const std::vector<std::string> h = Lines("host-trace.txt"), g = Lines("guest-trace.txt");
    ASSERT_GE(h.size(), 2u * (19 + 29 + 50));
    ASSERT_GE(g.size(), 2u * (19 + 29 + 50));
    const size_t common = std::min(h.size(), g.size());
    EXPECT_LE(std::max(h.size(), g.size()) - common, 2u * (netrace::kMaxAgreedDelay + 1));
    EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + static_cast<long>(common)),
              std::vector<std::string>(g.begin(), g.begin() + static_cast<long>(common)));
}

TEST_F(NetRace, TheHostRacesThreeGuestsOneAfterAnother) {
    const pid_t host = Start("host", KORRIN_BIN_DIR, HostArguments("--races 3"));
    std::vector<std::string> guests;
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "guest" + std::to_string(n);
        const std::string trace = dir + "/" + name + "-trace.txt";
        const pid_t guest = Start(name, KORRIN_BIN_DIR,
                                  std::string(kRace) + " --net-join 127.0.0.1:" + port + " --script '" + dir +
                                      "/guest.txt' --trace '" + trace + "'");
        ASSERT_EQ(Wait(guest), 0) << Said(name) << Said("host");
        const std::vector<std::string> g = Lines(name + "-trace.txt");
        ExpectWholeRace(g);
        guests.insert(guests.end(), g.begin(), g.end());
    }
    EXPECT_EQ(Wait(host), 0) << Said("host");
    // The host's trace holds the three races in turn, each one as its guest ran it.
    EXPECT_EQ(Lines("host-trace.txt"), guests);
    EXPECT_NE(Said("host").find("race 3 of 3: completed"), std::string::npos) << Said("host");
}

TEST_F(NetRace, AGuestKilledMidRaceJoinsAgainAndRaces) {
    // A short silence limit, so that the host soon tells of the kill.
    const std::string silence = "--net-timeout " + std::to_string(3000 * TestTimeScale());
    std::ofstream(dir + "/idle.txt") << "";
    const pid_t host = Start("host", KORRIN_BIN_DIR, HostArguments("--races 2 " + silence));
    const pid_t first = Start("first", KORRIN_BIN_DIR,
                              std::string(kRace) + " --net-join 127.0.0.1:" + port + " --script '" + dir +
                                  "/idle.txt' --trace '" + dir + "/first-trace.txt' " + silence);
    bool racing = false;
    for (int n = 0; n < 10000 * TestTimeScale() && !racing; ++n) {
        racing = Lines("first-trace.txt").size() > 2u * (19 + 29 + 30);
        if (!racing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(racing) << Said("first");
    kill(first, SIGKILL);
    Wait(first);
    // Once the host has given the first race up, the guest starts again and joins.
    bool givenUp = false;
    for (int n = 0; n < 2000 * TestTimeScale() && !givenUp; ++n) {
        givenUp = Said("host").find("race 1 of 2: ended early") != std::string::npos;
        if (!givenUp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(givenUp) << Said("host");
    EXPECT_NE(Said("host").find("通信が途絶えました"), std::string::npos) << Said("host");
    const pid_t again = Start("again", KORRIN_BIN_DIR,
                              std::string(kRace) + " --net-join 127.0.0.1:" + port + " --script '" + dir +
                                  "/guest.txt' --trace '" + dir + "/again-trace.txt'");
    EXPECT_EQ(Wait(again), 0) << Said("again");
    // One of the two races ran to its end: the host says so with exit 4.
    EXPECT_EQ(Wait(host), 4) << Said("host");
    EXPECT_NE(Said("host").find("race 2 of 2: completed"), std::string::npos) << Said("host");
    const std::vector<std::string> g = Lines("again-trace.txt"), h = Lines("host-trace.txt");
    ExpectWholeRace(g);
    ASSERT_GT(h.size(), g.size());
    EXPECT_EQ(std::vector<std::string>(h.end() - static_cast<long>(g.size()), h.end()), g);
}

// The delay each side says it races with.
int SaidDelay(const std::string& said, unsigned& roundTrip, unsigned& jitter) {
    const size_t at = said.find("playtest: input delay ");
    int delay = -1;
    if (at == std::string::npos ||
        std::sscanf(said.c_str() + at, "playtest: input delay %d steps, round trip %u ms (jitter %u ms)", &delay,
                    &roundTrip, &jitter) != 3)
        return -1;
    return delay;
}

TEST_F(NetRace, DifferentInputDelaysRaceWithTheHosts) {
    const auto [host, guest] = Race("--net-input-delay 5", "--net-input-delay 3");
    ASSERT_EQ(host, 0) << Said("host");
    ASSERT_EQ(guest, 0) << Said("guest");
    unsigned rtt = 0, jitter = 0;
    EXPECT_EQ(SaidDelay(Said("host"), rtt, jitter), 5) << Said("host");
    EXPECT_EQ(SaidDelay(Said("guest"), rtt, jitter), 5) << Said("guest");
    EXPECT_EQ(Lines("host-trace.txt"), Lines("guest-trace.txt"));
    // Had the guest raced with its own 3, the steps would not have matched.
}

TEST_F(NetRace, ASlowLinkGetsTheDelayThatCoversItsRoundTrip) {
    // About 250 ms there and back (125 ms each way, plus or minus 62).
    const auto [host, guest] = Race("", "--net-delay 125");
    ASSERT_EQ(host, 0) << Said("host");
    ASSERT_EQ(guest, 0) << Said("guest");
    unsigned rtt = 0, jitter = 0, guestRtt = 0, guestJitter = 0;
    const int delay = SaidDelay(Said("host"), rtt, jitter);
    EXPECT_EQ(SaidDelay(Said("guest"), guestRtt, guestJitter), delay) << Said("guest");
    EXPECT_EQ(guestRtt, rtt);
    EXPECT_GE(rtt, 150u);
    EXPECT_LE(rtt, 400u);
    EXPECT_EQ(delay, netrace::PickInputDelay(rtt, jitter)) << rtt << " " << jitter;
    EXPECT_GE(delay, 5);  // at least the round trip itself
    EXPECT_EQ(Lines("host-trace.txt"), Lines("guest-trace.txt"));
}

TEST_F(NetRace, BadValuesAndCombinationsAreRefused) {
    const char* refused[] = {
        "--race2 1,1,1 --net-host 0",
        "--race2 1,1,1 --net-host 70000",
        "--race2 1,1,1 --net-join 127.0.0.1",
        "--race2 1,1,1 --net-join :5000",
        "--race2 1,1,1 --net-join 127.0.0.1:5000 --net-loss 95",
        "--race2 1,1,1 --net-join 127.0.0.1:5000 --net-delay -1",
        "--race2 1,1,1 --net-join 127.0.0.1:5000 --net-input-delay 0",
        "--race2 1,1,1 --net-host 5000 --net-join 127.0.0.1:5000",
        "--race2 1,1,1 --net-host 5000 --net-delay 100",
        "--net-host 5000",
        "--race2 1,1,1 --net-delay 100",
        "--race2 1,1,1 --net-host 5000 --replay2 x.txt",
        "--race2 1,1,1 --net-host 1.2.3:5000",
        "--race2 1,1,1 --net-host 5000 --races 0",
        "--race2 1,1,1 --net-join 127.0.0.1:5000 --races 2",
        "--race2 1,1,1 --net-host 5000 --net-partition 50:8000",
        "--race2 1,1,1 --net-join 127.0.0.1:5000 --net-partition 50",
        "--race2 1,1,1 --net-join 127.0.0.1:5000 --net-partition 50:0",
    };
    for (const char* arguments : refused) {
        EXPECT_EQ(Run(KORRIN_BIN_DIR, std::string("--frames 10 ") + arguments), 2) << arguments;
        EXPECT_NE((ReadFile("err.txt") + ReadFile("log.txt")).find("playtest: "), std::string::npos) << arguments;
    }
}

TEST_F(NetRace, AnAddressTheGameCannotJoinIsSaidAndTheGameGoesOnWithoutASession) {
    // korrin --net HOST reads and looks up HOST as the session chooser's field does.
    const struct {
        const char* address;
        const char* said;
    } cases[] = {
        {"'[::1]:5000'", "IPv6 のアドレスには接続できません (このゲームの通信は IPv4 のみです)"},
        {"::1:5000", "IPv6 のアドレスには接続できません (このゲームの通信は IPv4 のみです)"},
        {"'a$b:5000'", "「a$b:5000」はアドレスではありません"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(KORRIN_BIN_DIR, std::string("--frames 10 --net-play ") + c.address), 0) << c.address;
        const std::string said = ReadFile("err.txt") + ReadFile("log.txt");
        EXPECT_NE(said.find(std::string("[message box] メッセージ: ") + c.said), std::string::npos) << said;
        EXPECT_EQ(said.find("net: "), std::string::npos) << said;  // nothing was sent anywhere
    }
}

TEST_F(NetRace, TheRecordOfANetworkedRacePlaysBackAsTheSameRace) {
    ASSERT_EQ(Race("--net-record host-record.txt", "--net-record guest-record.txt"), std::make_pair(0, 0))
        << Said("host") << Said("guest");
    const std::vector<std::string> raced = Lines("host-trace.txt");
    EXPECT_EQ(ReadFile("host-record.txt"), ReadFile("guest-record.txt"));
    const std::vector<std::string> record = Lines("host-record.txt");
    ASSERT_GT(record.size(), 3u);
    EXPECT_EQ(record[0], "1");
    EXPECT_EQ(record[1], "11");
    EXPECT_EQ(record[2], "3");

    ASSERT_EQ(Run(KORRIN_BIN_DIR, "--frames 5000 --replay2 host-record.txt --trace played.txt"), 0)
        << ReadFile("log.txt") << ReadFile("err.txt");
    // The one-keyboard trace has no car column; the steps are the same.
    const std::vector<std::string> played = Lines("played.txt");
    ASSERT_EQ(played.size(), raced.size());
    for (size_t i = 0; i < raced.size(); ++i) ASSERT_EQ(raced[i].substr(2), played[i]) << i;
}

}  // namespace
