// net_race_bench.cpp - what the lockstep adds to one frame of the networked
// two-player race, waiting excluded: packing the local flags, encoding and
// sending them, taking the peer's step message off the link and decoding it,
// the queue, and every 20th frame the state hash of both cars and its check.
// The peer's messages are there before each frame (an in-memory link), so no
// frame waits. A second measurement adds the session transport's send (ENet on
// loopback) of one step message, the part of the cost that leaves the process,
// as a reliable message and as the race's unsequenced datagram; and the MAC's
// own cost per datagram, sealing and checking.
#include <benchmark/benchmark.h>

#include <sodium.h>

#include <memory>

#include "game/data_files.h"
#include "game/race/flying_car.h"
#include "game/race/race_two_player.h"
#include "net/net_race.h"
#include "support/net_race_pipe.h"
#include "net/net_session.h"
#include "platform/net/session_transport.h"
#include "platform/net/wire.h"
#include "race_bench_bed.h"

namespace {

race_bench::Bed& TheBed() {
    static race_bench::Bed bed("korrin_net_race_bench");
    return bed;
}

using netrace_test::Pipe;
using netrace_test::PipeLink;

void BM_NetRaceLockstepFrame(benchmark::State& state) {
    TheBed();
    FlyingCar car1(1, kEngineSound, 1, kSkidSound, 2, kCrashSound, 3, "car.x", 0);
    FlyingCar car2(2, kEngineSound, 4, kSkidSound, 5, kCrashSound, 6, "car.x", 4);
    auto pipe = std::make_shared<Pipe>();
    netrace::Session host(std::make_unique<PipeLink>(pipe, true), true, {});
    netrace::Session guest(std::make_unique<PipeLink>(pipe, false), false, {});
    host.SendReady(1, 1, "");
    guest.SendReady(2, 0, "");
    int car = 0, course = 0;
    std::string music;
    host.WaitReady(car, course, music, nullptr);
    guest.WaitReady(car, course, music, nullptr);
    host.BeginRace();
    guest.BeginRace();
    // The guest runs ahead by the input delay, so that the host never waits.
    for (int i = 0; i < 3; ++i) guest.SendLocal(0);
    uint8_t flags = 0;
    for (auto _ : state) {
        // The peer's frame (not measured): its step for the host to take.
        state.PauseTiming();
        guest.SendLocal(flags);
        guest.Poll();  // it takes the host's steps, and with them their acknowledgement
        state.ResumeTiming();

        car1.controls = CarControls{.throttle = (flags & 1) != 0, .left = (flags & 4) != 0};
        host.SendLocal(ToNetByte(car1.controls));
        uint8_t f1 = 0, f2 = 0;
        if (host.NextStep(f1, f2, nullptr, nullptr) != netrace::Outcome::Ok) {
            state.SkipWithError(host.Why().c_str());
            break;
        }
        const uint32_t step = host.StepsRun() - 1;
        if (step % netrace::kCheckInterval == 0) host.CheckState(step, CarStateHash(car1, car2));
        benchmark::DoNotOptimize(f1);
        benchmark::DoNotOptimize(f2);
        flags = static_cast<uint8_t>((flags + 5) & 15);
    }
    car1.RemoveFromScene();
    car2.RemoveFromScene();
}
BENCHMARK(BM_NetRaceLockstepFrame);

// A session hosted on loopback and a member joined to it by address.
bool HostAndMember(benchmark::State& state, std::unique_ptr<plat::net::Transport>& hostSide,
                   std::unique_ptr<plat::net::Transport>& member) {
    plat::net::TransportSettings settings;
    settings.sessionPort = 0;
    settings.discoveryPort = 0;
    plat::net::SetTransportSettings(settings);
    hostSide = plat::net::Transport::Create();
    plat::net::ConnectionData local;
    local.kind = plat::net::ServiceKind::ThisComputer;
    plat::net::SessionDesc desc;
    desc.application = NetSession::kApplicationId;
    desc.maxPlayers = 2;
    if (!hostSide || !hostSide->InitializeConnection(local) || !hostSide->Open(desc, plat::net::OpenMode::Create)) {
        state.SkipWithError("cannot host");
        return false;
    }
    member = plat::net::Transport::Create();
    if (!member->OpenAt(hostSide->HostAddress(), NetSession::kApplicationId)) {
        state.SkipWithError("cannot join");
        return false;
    }
    return true;
}

// Step messages from the member to the host, one a loop, sent by send (the
// reliable channel or the sealed datagram); the host's draining is not timed.
template <typename Send>
void SendSteps(benchmark::State& state, std::vector<uint8_t> flags, Send send) {
    std::unique_ptr<plat::net::Transport> hostSide, member;
    if (!HostAndMember(state, hostSide, member)) return;
    netrace::Message m;
    m.kind = netrace::Kind::Step;
    m.race = 1;
    m.flags = std::move(flags);
    std::vector<uint8_t> drained;
    for (auto _ : state) {
        ++m.step;
        send(*member, netrace::Encode(m));
        state.PauseTiming();
        while (hostSide->ReceiveGameData(drained)) {
        }
        state.ResumeTiming();
    }
}

// One step message through the transport: a host on loopback and a member
// joined by address; the member sends, the host's service thread takes it.
void BM_NetRaceTransportSend(benchmark::State& state) {
    SendSteps(state, {}, [](plat::net::Transport& t, const std::vector<uint8_t>& data) { t.SendGameData(data); });
}
BENCHMARK(BM_NetRaceTransportSend);

// One step datagram through the transport, as the race sends it: unsequenced,
// sealed with its sequence number and MAC.
void BM_NetRaceTransportSendDatagram(benchmark::State& state) {
    SendSteps(state, {1, 5, 9}, [](plat::net::Transport& t, const std::vector<uint8_t>& data) {
        t.SendGameDatagram(data);
    });
}
BENCHMARK(BM_NetRaceTransportSendDatagram);

// The MAC's own cost per datagram: a step datagram of three steps sealed
// (sequence number and crypto_auth), and checked on arrival.
std::vector<uint8_t> StepPayload() {
    netrace::Message m;
    m.kind = netrace::Kind::Step;
    m.race = 0x80010001u;
    m.step = 1234;
    m.flags = {1, 5, 9};
    m.ack = 1230;
    return netrace::Encode(m);
}

void BM_NetDatagramSeal(benchmark::State& state) {
    namespace wire = plat::net::wire;
    const std::vector<uint8_t> payload = StepPayload();
    wire::SessionKey key{};
    randombytes_buf(key.data(), key.size());
    uint64_t sequence = 0;
    for (auto _ : state) {
        std::vector<uint8_t> sealed = wire::EncodeGameData(payload, wire::kChannelDatagram, ++sequence, key);
        benchmark::DoNotOptimize(sealed.data());
    }
}
BENCHMARK(BM_NetDatagramSeal);

void BM_NetDatagramCheck(benchmark::State& state) {
    namespace wire = plat::net::wire;
    wire::SessionKey key{};
    randombytes_buf(key.data(), key.size());
    const std::vector<uint8_t> sealed = wire::EncodeGameData(StepPayload(), wire::kChannelDatagram, 7, key);
    for (auto _ : state) {
        wire::Message m;
        std::string why;
        const bool ok = wire::Decode(sealed.data(), sealed.size(), m, why) &&
                        wire::GameDataAuthentic(sealed.data(), sealed.size(), key);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_NetDatagramCheck);

}  // namespace

BENCHMARK_MAIN();
