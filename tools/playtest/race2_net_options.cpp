// race2_net_options.cpp - playtest's networked two-player race: with --race2
// COURSE,CAR1,CAR2, --net-host [ADDR:]PORT hosts a session at PORT on every
// address (or on ADDR only; the host takes the course and player 1) and
// --net-join HOST:PORT joins one (the guest plays player 2); each process runs
// its side of the race in lockstep with player 1's keys (its --script).
// --races N has the host race N times, each with the next guest to join.
// --net-delay MS, --net-loss PERCENT and --net-partition STEP:MS send the
// joining side's traffic through a relay that delays (plus or minus half the
// delay), reorders and drops datagrams, or cuts the link for a while.
// --net-input-delay STEPS and --net-timeout MS change the lockstep's settings,
// --net-record FILE keeps both players' inputs, --replay2 FILE plays such a
// record back. A race that ended early (the link lost, the peer gone, a desync,
// refused data) is told on standard error and ends playtest with exit code 4
// (after the host's N races, when one of them did).
#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/game_thread.h"
#include "testing/game_thread_testing.h"
#include "game/flow/net_play.h"
#include "game/race/flying_car.h"
#include "game/race/race_two_player.h"
#include "net/net_race.h"
#include "net/net_session.h"
#include "platform/net/session_transport.h"
#include "platform/net/udp_relay.h"
#include "playtest_options.h"
#include "race_trace.h"

bool Race2Given();  // race2_options.cpp

namespace {

constexpr int kExitNetRaceEnded = 4;

struct NetSettings {
    int hostPort = 0;         // --net-host
    std::string hostAddress;  // --net-host ADDR:PORT; empty: every address
    int races = 1;            // --races
    int partitionStep = -1, partitionMs = 0;  // --net-partition
    std::string joinAddress;  // --net-join
    int delayMs = -1, lossPercent = -1;
    int inputDelay = 0;  // 0: the host picks it from the round trip
    int timeoutMs = static_cast<int>(netrace::kDefaultTimeoutMs);
    std::string recordFile;
    std::string replay2File;
    int desyncStep = -1;  // --net-test-desync
    std::string playAddress;  // --net-play: the game's own --net HOST:PORT
};
NetSettings net;

// What the race thread leaves for the finish hook.
std::string failure;
std::unique_ptr<plat::net::UdpRelay> relay;

bool Hosting() { return net.hostPort != 0; }
bool Networked() { return Hosting() || !net.joinAddress.empty(); }

bool GiveUp() { return quitRequested.load(); }

// Host: waits (a minute at most) for a guest other than the one before.
bool WaitForGuest(uint32_t previous, std::string& why) {
    for (int n = 0; n < 6000 && !GiveUp(); ++n) {
        const uint32_t member = netSession.dp->Member();
        if (member != 0 && member != previous && netSession.EnumPlayers() == 1 && netSession.playerCount >= 2)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return why = "no guest came", false;
}

// Opens the session: host (every address, or the one given) or join.
bool OpenSession(std::string& why) {
    plat::net::TransportSettings settings = plat::net::GetTransportSettings();
    // ENet holds on to a silent peer a little longer than the race waits for it.
    settings.peerTimeoutMs = static_cast<uint32_t>(net.timeoutMs) + plat::net::kPeerTimeoutGraceMs;
    if (Hosting()) {
        // The test's own port for the session and for enumerations, so that
        // parallel runs never meet.
        settings.sessionPort = static_cast<uint16_t>(net.hostPort);
        settings.discoveryPort = static_cast<uint16_t>(net.hostPort);
        // Beside a session socket on every address the port is taken: guests
        // join by address, so enumerations go to a port of the system's choice.
        if (net.hostAddress != "127.0.0.1") settings.discoveryPort = 0;
    }
    plat::net::SetTransportSettings(settings);
    netSession.dp = plat::net::Transport::Create();
    if (!netSession.dp) return why = "the network layer cannot start", false;
    if (Hosting()) {
        // Loopback is this computer's service; any other address one of the LAN's.
        plat::net::ConnectionData service;
        service.kind = net.hostAddress == "127.0.0.1" ? plat::net::ServiceKind::ThisComputer
                                                      : plat::net::ServiceKind::Lan;
        if (service.kind == plat::net::ServiceKind::Lan) {
            settings.lanAddress = net.hostAddress;
            plat::net::SetTransportSettings(settings);
            netSession.dp = plat::net::Transport::Create();
            if (!netSession.dp) return why = "the network layer cannot start", false;
        }
        if (!netSession.dp->InitializeConnection(service))
            return why = "no interface has the address " + net.hostAddress, false;
        if (netSession.CreateSession("playtest", 2) != 1) return why = "cannot host at the port", false;
        if (netSession.CreatePlayer("Player 1") != 1) return why = "cannot create the player", false;
        return true;
    }
    std::string address = net.joinAddress;
    if (net.delayMs >= 0 || net.lossPercent >= 0 || net.partitionStep >= 0) {
        plat::net::RelayImpairment how;
        how.delayMs = net.delayMs < 0 ? 0 : net.delayMs;
        how.jitterMs = how.delayMs / 2;
        how.lossPercent = net.lossPercent < 0 ? 0 : net.lossPercent;
        relay = plat::net::UdpRelay::Start(address, how);
        if (!relay) return why = "cannot start the relay to " + address, false;
        address = relay->Address();
    }
    if (!netSession.dp->OpenAt(address, NetSession::kApplicationId)) return why = "cannot join " + net.joinAddress, false;
    netSession.sessionOpen = 1;
    if (netSession.CreatePlayer("Player 2") != 1) return why = "cannot create the player", false;
    return true;
}

// One race with the guest now in the session; empty when it ran to its end,
// else why it did not.
std::string RaceOnce(int course, int car1, int car2) {
    netrace::SessionOptions options;
    options.inputDelay = net.inputDelay;
    options.timeoutMs = static_cast<uint32_t>(net.timeoutMs);
    netrace::Session session(netrace::SessionLink(), Hosting(), options);
    std::string message;
    netrace::Outcome o = session.Agree(netrace::kProgramVersion, RaceDataHashes(), GiveUp, message);
    if (o != netrace::Outcome::Ok) return message.empty() ? session.Why() : message;
    std::fprintf(stderr, "playtest: input delay %d steps, round trip %u ms (jitter %u ms)\n", session.InputDelay(),
                 session.RoundTripMs(), session.JitterMs());
    // The host's choice of course and its car, the guest's car.
    session.SendReady(Hosting() ? car1 : car2, course, "");
    int peerCar = 0, peerCourse = course;
    std::string music;
    o = session.WaitReady(peerCar, peerCourse, music, GiveUp);
    if (o != netrace::Outcome::Ok) return session.Why();
    if (Hosting()) car2 = peerCar;
    else car1 = peerCar, course = peerCourse;
    std::vector<NetStepHook> hooks;
    if (net.desyncStep >= 0) {
        const uint32_t at = static_cast<uint32_t>(net.desyncStep);
        hooks.push_back([at](FlyingCar& one, FlyingCar&, uint32_t step) {
            if (step != at) return;
            const Vec3 p = one.body.GetPosition();
            one.body.SetPosition(p.x + 0.01f, p.y, p.z);
        });
    }
    if (net.partitionStep >= 0 && relay) {
        const uint32_t at = static_cast<uint32_t>(net.partitionStep);
        const int ms = net.partitionMs;
        hooks.push_back([at, ms](FlyingCar&, FlyingCar&, uint32_t step) {
            if (step != at) return;
            std::fprintf(stderr, "playtest: the link is cut for %d ms after race step %u\n", ms, step);
            relay->Partition(ms);
        });
    }
    const NetStepHook hook = [hooks](FlyingCar& one, FlyingCar& two, uint32_t step) {
        for (const NetStepHook& h : hooks) h(one, two, step);
    };
    o = RunNetTwoPlayerRace(session, music, course, car1, car2, net.recordFile, message, hook);
    std::fprintf(stderr, "playtest: race steps that waited longer than a frame: %u (longest %u ms)\n",
                 session.LongWaits(), session.LongestWaitMs());
    if (o != netrace::Outcome::Ok && !quitRequested.load()) return message + " (" + session.Why() + ")";
    return {};
}

void RunNetRace(int course, int car1, int car2) {
    std::string why;
    if (!OpenSession(why)) {
        failure = why;
        return;
    }
    if (!Hosting()) {
        failure = RaceOnce(course, car1, car2);
        return;
    }
    // The host: each race with the next guest; one that did not run to its end
    // is told, and the next guest still gets its race.
    uint32_t previous = 0;
    int completed = 0;
    for (int race = 1; race <= net.races && !GiveUp(); ++race) {
        if (!WaitForGuest(previous, why)) {
            failure = why;
            return;
        }
        previous = netSession.dp->Member();
        const std::string ended = RaceOnce(course, car1, car2);
        // Each guest races once and then leaves; one whose goodbye was lost on
        // the way is let go after a while, so that its place is free for the next.
        const uint32_t member = previous;  // the guest of this race, not one come since
        for (int n = 0; n < 500 && !netSession.dp->PeerGone(member); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        netSession.dp->DropMembers(member);
        if (ended.empty()) ++completed;
        else failure = ended;
        if (net.races > 1)
            std::fprintf(stderr, "playtest: race %d of %d: %s\n", race, net.races,
                         ended.empty() ? "completed" : ("ended early: " + ended).c_str());
    }
    if (net.races > 1 && completed < net.races)
        failure = std::to_string(completed) + " of " + std::to_string(net.races) + " races completed; the last to end early: " + failure;
}

int StartNet() {
    if (!net.playAddress.empty()) {
        if (Networked() || !net.replay2File.empty()) {
            std::fprintf(stderr, "playtest: --net-play cannot be combined with --net-host, --net-join or --replay2\n");
            return 2;
        }
        // The program as korrin --net HOST:PORT runs it: the mode loop, with the
        // session joined at start-up.
        RequestNetPlay(net.playAddress, net.inputDelay);
        SetTraceCarColumn(true);
        return 0;
    }
    if (!Networked() && net.replay2File.empty()) {
        if (net.delayMs >= 0 || net.lossPercent >= 0 || net.partitionStep >= 0 || net.races > 1 ||
            !net.recordFile.empty()) {
            std::fprintf(stderr,
                         "playtest: --net-delay, --net-loss, --net-partition, --races and --net-record need --net-host or --net-join\n");
            return 2;
        }
        return 0;
    }
    if (Networked() && !Race2Given()) {
        std::fprintf(stderr, "playtest: --net-host and --net-join need --race2 COURSE,CAR1,CAR2\n");
        return 2;
    }
    if (Hosting() && !net.joinAddress.empty()) {
        std::fprintf(stderr, "playtest: --net-host and --net-join cannot be combined\n");
        return 2;
    }
    if (Hosting() && (net.delayMs >= 0 || net.lossPercent >= 0 || net.partitionStep >= 0)) {
        std::fprintf(stderr, "playtest: --net-delay, --net-loss and --net-partition apply to the joining side (--net-join)\n");
        return 2;
    }
    if (net.races > 1 && !Hosting()) {
        std::fprintf(stderr, "playtest: --races applies to the hosting side (--net-host)\n");
        return 2;
    }
    if (!net.replay2File.empty()) {
        if (Networked() || gameThreadBody) {
            std::fprintf(stderr, "playtest: --replay2 cannot be combined with another race\n");
            return 2;
        }
        const std::string file = net.replay2File;
        gameThreadBody = [file] {
            if (!RunTwoPlayerReplay("", file)) failure = "no two-player race in " + file;
        };
        return 0;
    }
    SetTraceCarColumn(true);
    return 0;
}

int FinishNet() {
    // The session leaves first: what it still has to send of the race goes
    // through the relay, which must outlive it.
    netSession.dp.reset();
    netSession.sessionOpen = 0;
    if (relay)
        std::fprintf(stderr, "playtest: relay passed %llu and dropped %llu datagrams\n",
                     static_cast<unsigned long long>(relay->Passed()),
                     static_cast<unsigned long long>(relay->Dropped()));
    relay.reset();
    if (failure.empty()) return 0;
    std::fprintf(stderr, "playtest: network race: %s\n", failure.c_str());
    return kExitNetRaceEnded;
}

bool hooksAdded = false;
void AddHooksOnce() {
    if (hooksAdded) return;
    hooksAdded = true;
    AddPlaytestStartHook(StartNet);
    AddPlaytestFinishHook(FinishNet);
}

bool ParsePort(const std::string& text, int& port) {
    return ParseOptionInt(text, port) && port >= 1 && port <= 65535;
}

// A host name or address, a colon, then a port.
bool IsHostPort(const std::string& text) {
    const size_t colon = text.rfind(':');
    int port = 0;
    return colon != std::string::npos && colon != 0 && ParsePort(text.substr(colon + 1), port);
}

PlaytestOptionRegistrar hostOption({
    "--net-host", true,
    "[ADDR:]PORT  with --race2: host the networked race at PORT on every address, or on ADDR only (player 1)",
    [](const std::string& value, std::string& error) {
        const size_t colon = value.rfind(':');
        const std::string port = colon == std::string::npos ? value : value.substr(colon + 1);
        if (!ParsePort(port, net.hostPort)) return error = "expected [ADDR:]PORT, a port from 1 to 65535", false;
        net.hostAddress = colon == std::string::npos ? "" : value.substr(0, colon);
        in_addr a{};
        if (colon != std::string::npos && inet_pton(AF_INET, net.hostAddress.c_str(), &a) != 1)
            return error = "expected an IPv4 address before the port, e.g. 192.168.1.5:40000", false;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar racesOption({
    "--races", true, "N  with --net-host: race N times, each with the next guest to join (exit 0 when all N ran to the end)",
    [](const std::string& value, std::string& error) {
        if (!ParseOptionInt(value, net.races) || net.races < 1 || net.races > 1000)
            return error = "expected a number of races from 1 to 1000", false;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar partitionOption({
    "--net-partition", true,
    "STEP:MS  with --net-join: the relay drops everything both ways for MS milliseconds from race step STEP",
    [](const std::string& value, std::string& error) {
        const size_t colon = value.find(':');
        if (colon == std::string::npos || !ParseOptionInt(value.substr(0, colon), net.partitionStep) ||
            !ParseOptionInt(value.substr(colon + 1), net.partitionMs) || net.partitionStep < 0 ||
            net.partitionMs < 1 || net.partitionMs > 600000)
            return error = "expected STEP:MS, a step from 0 and milliseconds from 1 to 600000", false;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar joinOption({
    "--net-join", true, "HOST:PORT  with --race2: join the networked race hosted there (player 2)",
    [](const std::string& value, std::string& error) {
        if (!IsHostPort(value)) return error = "expected HOST:PORT, e.g. 127.0.0.1:40000", false;
        net.joinAddress = value;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar playOption({
    "--net-play", true, "HOST:PORT  run the game as korrin --net HOST:PORT does (\"Sumple VS\" races that host)",
    [](const std::string& value, std::string& error) {
        if (!IsHostPort(value)) return error = "expected HOST:PORT, e.g. 127.0.0.1:40000", false;
        net.playAddress = value;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar delayOption({
    "--net-delay", true, "MS  delay the joining side's datagrams by MS plus or minus MS/2 (reordering them)",
    [](const std::string& value, std::string& error) {
        if (!ParseOptionInt(value, net.delayMs) || net.delayMs < 0 || net.delayMs > 5000)
            return error = "expected milliseconds from 0 to 5000", false;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar lossOption({
    "--net-loss", true, "PERCENT  drop this share of the joining side's datagrams",
    [](const std::string& value, std::string& error) {
        if (!ParseOptionInt(value, net.lossPercent) || net.lossPercent < 0 || net.lossPercent > 90)
            return error = "expected a percentage from 0 to 90", false;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar inputDelayOption({
    "--net-input-delay", true, "STEPS  the lockstep's input delay; the host's wins (default: the host picks 2-10 from the round trip)",
    [](const std::string& value, std::string& error) {
        if (!ParseOptionInt(value, net.inputDelay) || net.inputDelay < 1 || net.inputDelay > netrace::kMaxInputDelay)
            return error = "expected steps from 1 to " + std::to_string(netrace::kMaxInputDelay), false;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar timeoutOption({
    "--net-timeout", true, "MS  end the networked race after this long without data (default 10000)",
    [](const std::string& value, std::string& error) {
        if (!ParseOptionInt(value, net.timeoutMs) || net.timeoutMs < 100 || net.timeoutMs > 600000)
            return error = "expected milliseconds from 100 to 600000", false;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar recordOption({
    "--net-record", true, "FILE  record both players' inputs of the networked race",
    [](const std::string& value, std::string& error) {
        if (value.empty()) return error = "expected a file name", false;
        net.recordFile = FromStartFolder(value);
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar desyncOption({
    "--net-test-desync", true, "STEP  move this side's car 1 by 0.01 after race step STEP (a desync, for tests)",
    [](const std::string& value, std::string& error) {
        if (!ParseOptionInt(value, net.desyncStep) || net.desyncStep < 0)
            return error = "expected a step from 0", false;
        AddHooksOnce();
        return true;
    }});

PlaytestOptionRegistrar replay2Option({
    "--replay2", true, "FILE  play a recorded two-player race back on the split screen",
    [](const std::string& value, std::string& error) {
        if (value.empty()) return error = "expected a file name", false;
        net.replay2File = FromStartFolder(value);
        AddHooksOnce();
        return true;
    }});

}  // namespace

// For race2_options.cpp: whether --race2 runs networked, and its race.
bool Race2IsNetworked() { return Networked(); }
void RunNetworkedRace2(int course, int car1, int car2) { RunNetRace(course, car1, car2); }
