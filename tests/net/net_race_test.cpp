// net_race_test.cpp - the lockstep race's own rules, without a network: what a
// peer's message may hold, the input queue's order and delay, the agreement on
// data files, and two sessions over an in-memory link (desync found, a peer
// that leaves after sending its last steps, silence ended by the time limit).
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "net/net_race.h"
#include "support/net_race_pipe.h"
#include "platform/net/wire.h"

namespace {

using netrace::Kind;
using netrace::Message;
using netrace::Outcome;

std::vector<uint8_t> Encoded(const Message& m) { return netrace::Encode(m); }

// Every field is compared for every kind, including those a kind does not carry: these must come
// back at their default, since both the message sent and the freshly made one start from it. A new
// field in Message needs a value here and a comparison in the loop, or its loss goes unnoticed.
TEST(NetRaceMessage, EveryKindComesBackAsSent) {
    Message hello;
    hello.kind = Kind::Hello;
    hello.version = "korrin";
    hello.files = {{"Case-04-1.x", 0x1122334455667788ULL}, {"CarModel_02.x", 7}};
    hello.inputDelay = 5;
    Message agreed;
    agreed.kind = Kind::Agreed;
    agreed.inputDelay = 6;
    agreed.roundTripMs = 251;
    agreed.jitterMs = 17;
    Message ready;
    ready.kind = Kind::Ready;
    ready.serial = 3;
    ready.car = 11;
    ready.course = 5;
    ready.music = "midi\\BGM-612.mid";
    Message step;
    step.kind = Kind::Step;
    // The top bit is set and the value needs all four bytes, so a race number cut short on the way
    // would not compare equal.
    step.race = 0x80030001u;
    step.step = 1234;
    step.flags = {netrace::kThrottle | netrace::kLeft, netrace::kBrake, 0};
    step.ack = 1230;
    Message ack;  // no steps, only what the sender has
    ack.kind = Kind::Step;
    ack.step = 77;
    ack.ack = 76;
    Message check;
    check.kind = Kind::Check;
    check.race = 9;
    check.step = 40;
    check.hash = ~0ULL;
    Message bye;
    bye.kind = Kind::Bye;
    bye.race = 9;
    bye.reason = netrace::ByeReason::Desync;
    bye.step = 500;
    bye.flags = {netrace::kRight};
    for (const Message& m : {hello, agreed, ready, step, ack, check, bye}) {
        Message back;
        std::string why;
        ASSERT_TRUE(netrace::Decode(Encoded(m), back, why)) << why;
        EXPECT_EQ(back.kind, m.kind);
        EXPECT_EQ(back.version, m.version);
        EXPECT_EQ(back.files, m.files);
        EXPECT_EQ(back.serial, m.serial);
        EXPECT_EQ(back.car, m.car);
        EXPECT_EQ(back.course, m.course);
        EXPECT_EQ(back.music, m.music);
        EXPECT_EQ(back.race, m.race);
        EXPECT_EQ(back.step, m.step);
        EXPECT_EQ(back.flags, m.flags);
        EXPECT_EQ(back.ack, m.ack);
        EXPECT_EQ(back.inputDelay, m.inputDelay);
        EXPECT_EQ(back.roundTripMs, m.roundTripMs);
        EXPECT_EQ(back.jitterMs, m.jitterMs);
        EXPECT_EQ(back.hash, m.hash);
        EXPECT_EQ(back.reason, m.reason);
    }
}

// Each entry takes an encoding and changes one thing in it, so the refusal comes from that change.
// The patches use fixed byte positions, and a change to the message layout must be followed here.
TEST(NetRaceMessage, WhatAPeerMayNotSendIsRefused) {
    Message step;
    step.kind = Kind::Step;
    step.flags = {0};
    std::vector<uint8_t> good = Encoded(step);
    std::vector<uint8_t> badFlags = good;
    badFlags[good.size() - 5] = 0x10;  // the one step's flags, before the acknowledgement
    std::vector<uint8_t> manySteps = good;
    // With one step, a Step message ends in the count byte, one flags byte and four bytes of
    // acknowledgement: size - 6 is the count and size - 5 the flags.
    manySteps[good.size() - 6] = static_cast<uint8_t>(netrace::kMaxStepsPerDatagram + 1);
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> badMagic = good;
    badMagic[0] ^= 1;
    std::vector<uint8_t> badKind = good;
    badKind[1] = 99;
    Message bye;
    bye.kind = Kind::Bye;
    std::vector<uint8_t> badReason = Encoded(bye);
    badReason[6] = 0;  // after magic, kind and race
    Message agreed;
    agreed.kind = Kind::Agreed;
    // A delay within the range, so that only the byte patched below is wrong. It sits at index 2,
    // right after magic and kind; 0 and kMaxInputDelay + 1 are the values just outside either end.
    agreed.inputDelay = 3;
    std::vector<uint8_t> noDelay = Encoded(agreed), hugeDelay = Encoded(agreed);
    noDelay[2] = 0;
    hugeDelay[2] = static_cast<uint8_t>(netrace::kMaxInputDelay + 1);
    Message ready;
    ready.kind = Kind::Ready;
    ready.music = "midi\\ok.mid";
    std::vector<uint8_t> readyBytes = Encoded(ready);
    // Builds a Ready message around a music name that Encode is not asked about. The length byte
    // is taken from the name itself, so the length is right and only the name decides. It is a
    // single byte: names here must stay under 256 characters.
    auto withMusic = [&](const std::string& music) {
        std::vector<uint8_t> b(readyBytes.begin(), readyBytes.begin() + 8);  // magic, kind, serial, car, course
        b.push_back(static_cast<uint8_t>(music.size()));
        b.insert(b.end(), music.begin(), music.end());
        return b;
    };
    Message hello;
    hello.kind = Kind::Hello;
    std::vector<uint8_t> manyFiles = Encoded(hello);
    // A Hello without files ends in its count byte and its delay byte, so size - 2 is the count
    // and the last byte the delay.
    manyFiles[manyFiles.size() - 2] = static_cast<uint8_t>(netrace::kMaxFiles + 1);
    std::vector<uint8_t> helloDelay = Encoded(hello);
    helloDelay.back() = static_cast<uint8_t>(netrace::kMaxInputDelay + 1);
    const std::vector<std::vector<uint8_t>> refused = {
        {}, badFlags, manySteps, truncated, trailing, badMagic, badKind, badReason, noDelay, hugeDelay, helloDelay,
        withMusic("midi\\..\\..\\etc\\passwd.mid"), withMusic("/etc/x.mid"), withMusic("midi\\a/b.mid"),
        withMusic("midi\\song.wav"), withMusic("midi\\bad\x01.mid"), manyFiles};
    // A failure prints the position in the list above, counted from 0: 5 is badMagic, 11 the first
    // music name. An entry added in the middle shifts those after it.
    for (size_t i = 0; i < refused.size(); ++i) {
        Message m;
        std::string why;
        EXPECT_FALSE(netrace::Decode(refused[i], m, why)) << i;
        EXPECT_FALSE(why.empty()) << i;
    }
    Message m;
    std::string why;
    // The counterpart to the refusals: a message built by the same helper passes with a proper
    // name, so the ones above fail for their names and not for how they were put together.
    EXPECT_TRUE(netrace::Decode(withMusic("midi\\BGM-612.mid"), m, why)) << why;
}

TEST(NetRaceAgreement, TheFirstDifferenceIsNamed) {
    const std::vector<netrace::FileHash> mine = {{"Case-04-1.x", 1}, {"CarModel_02.x", 2}};
    EXPECT_EQ(netrace::Disagreement("v1", mine, "v1", mine), "");
    EXPECT_NE(netrace::Disagreement("v1", mine, "v2", mine).find("v2"), std::string::npos);
    // A changed hash, a file only we have and a file only the peer has all give the same text,
    // naming the file. The comparison therefore has to look through both lists, not just ours.
    EXPECT_EQ(netrace::Disagreement("v1", mine, "v1", {{"Case-04-1.x", 1}, {"CarModel_02.x", 3}}),
              "データファイルが違います: CarModel_02.x");
    EXPECT_EQ(netrace::Disagreement("v1", mine, "v1", {{"Case-04-1.x", 1}}),
              "データファイルが違います: CarModel_02.x");
    EXPECT_EQ(netrace::Disagreement("v1", {{"Case-04-1.x", 1}}, "v1", mine),
              "データファイルが違います: CarModel_02.x");
}

TEST(NetRaceQueue, TheFirstStepsRunEmptyAndEachLaterOneWaitsForBoth) {
    netrace::InputQueue q(3);
    // Neither starts at zero, so the zeros expected below show that Pop wrote both values.
    uint8_t local = 9, remote = 9;
    for (uint32_t s = 0; s < 3; ++s) {
        ASSERT_TRUE(q.Ready());
        // PushLocal returns the step in which the flags will run, the delay later: the 1 pushed in
        // the first round belongs to step 3, where the last Pop of this test finds it.
        EXPECT_EQ(q.PushLocal(static_cast<uint8_t>(s + 1)), s + 3);
        EXPECT_EQ(q.Pop(local, remote), s);
        EXPECT_EQ(local, 0);
        EXPECT_EQ(remote, 0);
    }
    EXPECT_FALSE(q.Ready());  // step 3: ours is here, the peer's not yet
    std::string why;
    ASSERT_TRUE(q.PushRemote(3, netrace::kBrake, why)) << why;
    ASSERT_TRUE(q.Ready());
    EXPECT_EQ(q.Pop(local, remote), 3u);
    EXPECT_EQ(local, 1);
    EXPECT_EQ(remote, netrace::kBrake);
}

TEST(NetRaceQueue, LateAndEarlyStepsWaitTheirTurnButTooFarAheadBreaksTheRules) {
    netrace::InputQueue q(3);
    std::string why;
    EXPECT_TRUE(q.PushRemote(4, netrace::kLeft, why));  // 3 is due: 4 comes again later
    EXPECT_TRUE(q.PushRemote(2, netrace::kLeft, why));  // long known (an empty first step)
    // Both calls returned true and stored nothing. True means only that the peer kept the rules;
    // whether a step was taken shows in RemoteKnown, which starts at the delay because steps 0 to
    // 2 are known to be empty.
    EXPECT_EQ(q.RemoteKnown(), 3u);
    // The peer can be at most the delay ahead of the flags it has from us.
    for (uint32_t s = 3; s < 7; ++s) ASSERT_TRUE(q.PushRemote(s, static_cast<uint8_t>(s), why)) << s << why;
    EXPECT_EQ(q.RemoteKnown(), 7u);
    // We have pushed nothing, so the peer has our empty steps 0 to 2 and can run those. In its
    // next frame it still sends its flags for step 6 before it must wait for our step 3. Step 7
    // would mean it ran step 3 without our flags. The PushLocal below supplies step 3, and 7
    // becomes allowed.
    EXPECT_FALSE(q.PushRemote(7, 0, why));
    EXPECT_FALSE(why.empty());
    q.PushLocal(0);
    EXPECT_TRUE(q.PushRemote(7, 0, why)) << why;
    EXPECT_TRUE(q.PushRemote(5, netrace::kBrake, why));  // twice: the first one holds
    uint8_t local = 0, remote = 0;
    for (uint32_t s = 0; s < 6; ++s) q.Pop(local, remote);
    // The last Pop was step 5, which holds the 5 pushed in the loop and not the later kBrake.
    EXPECT_EQ(remote, 5);
}

using netrace_test::Pipe;
using netrace_test::PipeLink;

// Two sessions joined by one in-memory pipe, past their Ready exchange and at the start of a race.
// Most tests drive both from a single thread, which works as long as what a side waits for has
// been sent before it is asked to run.
class NetRaceSession : public ::testing::Test {
protected:
    void SetUp() override {
        netrace::SessionOptions o;
        // Also the longest a test stands still when a side waits for something that never comes.
        o.timeoutMs = 200;
        host = std::make_unique<netrace::Session>(std::make_unique<PipeLink>(pipe, true), true, o);
        guest = std::make_unique<netrace::Session>(std::make_unique<PipeLink>(pipe, false), false, o);
        // Both Ready messages go out before either side waits: on one thread, a wait placed first
        // would find nothing and nobody could send it.
        host->SendReady(11, 1, "midi\\BGM-612.mid");
        guest->SendReady(3, 0, "");
        int car = 0, course = 0;
        std::string music;
        ASSERT_EQ(host->WaitReady(car, course, music, nullptr), Outcome::Ok);
        EXPECT_EQ(car, 3);
        ASSERT_EQ(guest->WaitReady(car, course, music, nullptr), Outcome::Ok);
        EXPECT_EQ(car, 11);
        EXPECT_EQ(course, 1);
        EXPECT_EQ(music, "midi\\BGM-612.mid");
        host->BeginRace();
        guest->BeginRace();
    }
    // One frame on one side: its flags out, then the step.
    Outcome Frame(netrace::Session& s, uint8_t flags, uint8_t& p1, uint8_t& p2) {
        // Flags go out before the wait. With a delay of 3, frame n needs the peer's flags from its
        // frame n - 3, so the sides can take turns without waiting, and one side alone can run
        // three frames before it needs the other.
        s.SendLocal(flags);
        return s.NextStep(p1, p2, nullptr, nullptr);
    }
    // Made before SetUp runs, and declared ahead of the sessions so that it is destroyed after
    // them.
    std::shared_ptr<Pipe> pipe = std::make_shared<Pipe>();
    std::unique_ptr<netrace::Session> host, guest;
};

TEST_F(NetRaceSession, BothSidesRunTheSameFlagsDelayedByThreeSteps) {
    // The first value is the host's flags and the second the guest's, on both sides. For n = 5 the
    // host sends 5 and the guest 35 & 15 = 3; in frame 8 both sides must read 5 and 3. The mask
    // keeps to the four flag bits.
    for (uint8_t n = 0; n < 30; ++n) {
        uint8_t h1, h2, g1, g2;
        ASSERT_EQ(Frame(*host, n & 15, h1, h2), Outcome::Ok) << host->Why();
        ASSERT_EQ(Frame(*guest, (n * 7) & 15, g1, g2), Outcome::Ok) << guest->Why();
        EXPECT_EQ(h1, g1);
        EXPECT_EQ(h2, g2);
        EXPECT_EQ(h1, n < 3 ? 0 : (n - 3) & 15);
        EXPECT_EQ(h2, n < 3 ? 0 : ((n - 3) * 7) & 15);
    }
}

TEST_F(NetRaceSession, ADifferentStateHashIsADesyncOnTheSideThatSeesIt) {
    uint8_t a, b;
    // Up to and including 20, so that both sides have run the step whose state is checked below.
    for (int n = 0; n <= 20; ++n) {
        ASSERT_EQ(Frame(*host, 0, a, b), Outcome::Ok);
        ASSERT_EQ(Frame(*guest, 0, a, b), Outcome::Ok);
    }
    EXPECT_EQ(host->CheckState(19, 1), Outcome::Ok);  // not a check step: nothing goes out
    EXPECT_EQ(host->CheckState(20, 1), Outcome::Ok);
    EXPECT_EQ(guest->CheckState(20, 2), Outcome::Ok);  // the host's check is not read yet
    // NextStep reads what has arrived, finds the host's hash 1 for step 20 against the guest's own
    // 2, and reports the desync in place of a step.
    EXPECT_EQ(Frame(*guest, 0, a, b), Outcome::Desync);
    EXPECT_NE(guest->Why().find("desync at step 20"), std::string::npos) << guest->Why();
    guest->EndRace(netrace::ByeReason::Desync);
    EXPECT_EQ(Frame(*host, 0, a, b), Outcome::Desync);
}

TEST_F(NetRaceSession, StepsSentBeforeThePeerLeftStillRun) {
    uint8_t a, b;
    ASSERT_EQ(Frame(*guest, 0, a, b), Outcome::Ok);
    for (int n = 0; n < 3; ++n) guest->SendLocal(netrace::kThrottle);
    guest->EndRace(netrace::ByeReason::Left);
    // Set before the host has read anything: it has to work through what is still in the pipe
    // before it may report that the peer left.
    pipe->guestGone = true;
    // Steps 0-2 empty, 3 from the guest's first frame, 4-6 from the three sent.
    for (int n = 0; n < 7; ++n) ASSERT_EQ(Frame(*host, 0, a, b), Outcome::Ok) << n << host->Why();
    EXPECT_EQ(b, netrace::kThrottle);
    // Step 7 was never sent, so only now does the departure count.
    EXPECT_EQ(Frame(*host, 0, a, b), Outcome::PeerLeft);
}

TEST_F(NetRaceSession, SilenceEndsTheWaitAfterTheTimeLimit) {
    uint8_t a, b;
    for (int n = 0; n < 3; ++n) ASSERT_EQ(Frame(*host, 0, a, b), Outcome::Ok);
    int waits = 0;
    host->SendLocal(0);
    // Steps 0 to 2 ran empty; step 3 needs flags the guest never sends. The callback runs during
    // the wait, and the 200 ms limit from SetUp ends it.
    EXPECT_EQ(host->NextStep(a, b, [&](uint32_t) { ++waits; }, nullptr), Outcome::TimedOut);
    EXPECT_GT(waits, 0);
}

TEST_F(NetRaceSession, LostDatagramsCostNoWaitAndChangeNoStep) {
    // One datagram in three is lost, both ways; later ones carry what it held.
    pipe->dropEvery = 3;
    int waits = 0;
    const auto waited = [&](uint32_t) { ++waits; };
    for (uint8_t n = 0; n < 60; ++n) {
        uint8_t h1, h2, g1, g2;
        host->SendLocal(n & 15);
        ASSERT_EQ(host->NextStep(h1, h2, waited, nullptr), Outcome::Ok) << host->Why();
        guest->SendLocal((n * 5) & 15);
        ASSERT_EQ(guest->NextStep(g1, g2, waited, nullptr), Outcome::Ok) << guest->Why();
        EXPECT_EQ(h1, g1);
        EXPECT_EQ(h2, g2);
        EXPECT_EQ(h1, n < 3 ? 0 : (n - 3) & 15);
        EXPECT_EQ(h2, n < 3 ? 0 : ((n - 3) * 5) & 15);
    }
    // 60 frames on two sides make at least 120 datagrams, a third of them 40. The check makes sure
    // that losses really took place, without which the zero waits would prove nothing.
    EXPECT_GT(pipe->dropped, 30);
    EXPECT_EQ(waits, 0);
}

TEST_F(NetRaceSession, StepsLostWhileBothWaitGoAgain) {
    uint8_t a, b;
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(Frame(*host, 0, a, b), Outcome::Ok);
        ASSERT_EQ(Frame(*guest, 0, a, b), Outcome::Ok);
    }
    // A short outage: the next datagrams of both sides are lost. Each side then
    // waits for the other's steps and sends its own again until they are there.
    pipe->dropNext = 12;
    std::vector<uint8_t> hostRan, guestRan;
    // The guest needs its own thread here: once the losses make both sides wait, each depends on
    // the other sending again meanwhile. If the guest fails it just returns, and its shorter list
    // then fails the comparison at the end.
    std::thread other([&] {
        for (uint8_t n = 0; n < 12; ++n) {
            uint8_t p1, p2;
            if (Frame(*guest, n & 15, p1, p2) != Outcome::Ok) return;
            // Both players' flags in one byte, the host's in the upper four bits. In round 4 the
            // flags of round 1 run, 3 from the host and 1 from the guest, which gives 0x31.
            guestRan.push_back(static_cast<uint8_t>(p1 << 4 | p2));
        }
    });
    for (uint8_t n = 0; n < 12; ++n) {
        uint8_t p1, p2;
        ASSERT_EQ(Frame(*host, (n * 3) & 15, p1, p2), Outcome::Ok) << host->Why();
        hostRan.push_back(static_cast<uint8_t>(p1 << 4 | p2));
    }
    // The thread fills guestRan without a lock, so it may be read only after the join.
    other.join();
    EXPECT_EQ(hostRan, guestRan);
    EXPECT_EQ(pipe->dropped, 12);
}

TEST(NetRaceAgree, TheHostPicksTheDelayFromTheRoundTripOrItsOwnSettingAndTheGuestTakesIt) {
    // A 0 in hostForces or guestForces means that side has no delay set. An unmeasurable link
    // gives the default delay, not the least one.
    struct Case {
        const char* what;
        bool measurable;
        uint32_t roundTripMs, jitterMs;
        int hostForces, guestForces;
        int expected;
    };
    const Case cases[] = {
        {"loopback: the least", true, 1, 0, 0, 0, netrace::kMinAgreedDelay},
        {"250 ms round trip, 20 ms jitter", true, 250, 20, 0, 0, 6},
        {"exactly four steps", true, 180, 20, 0, 0, 4},
        {"a very slow link: the most", true, 900, 100, 0, 0, netrace::kMaxAgreedDelay},
        {"nothing measured", false, 0, 0, 0, 0, netrace::kDefaultInputDelay},
        {"the host's setting wins", true, 250, 20, 5, 3, 5},
        {"the guest's setting does not", true, 1, 0, 0, 7, netrace::kMinAgreedDelay},
    };
    for (const Case& c : cases) {
        // A new pipe for each case, so no message of the previous agreement is left in it.
        auto pipe = std::make_shared<Pipe>();
        pipe->measurable = c.measurable;
        pipe->roundTripMs = c.roundTripMs;
        pipe->jitterMs = c.jitterMs;
        netrace::SessionOptions ho, go;
        ho.inputDelay = c.hostForces;
        go.inputDelay = c.guestForces;
        netrace::Session host(std::make_unique<PipeLink>(pipe, true), true, ho);
        netrace::Session guest(std::make_unique<PipeLink>(pipe, false), false, go);
        // The guest greets first; the host answers with its greeting and its choice.
        std::string message;
        int polls = 0;
        // False three times, true on the fourth call.
        const auto stopSoon = [&] { return ++polls > 3; };
        // Host and guest share this thread, so the guest's first call cannot finish. It leaves its
        // greeting in the pipe and is stopped; the host then has all it needs, and the guest's
        // second call finds the answer waiting. Agree must therefore be callable again after Quit.
        EXPECT_EQ(guest.Agree("v", {}, stopSoon, message), Outcome::Quit) << c.what;
        EXPECT_EQ(host.Agree("v", {}, nullptr, message), Outcome::Ok) << c.what << message;
        EXPECT_EQ(guest.Agree("v", {}, nullptr, message), Outcome::Ok) << c.what << message;
        EXPECT_EQ(host.InputDelay(), c.expected) << c.what;
        EXPECT_EQ(guest.InputDelay(), c.expected) << c.what;
        // The round trip is reported only if the delay came from it: with the host's setting of 5,
        // the guest reports 0 although the link would measure 250.
        EXPECT_EQ(guest.RoundTripMs(), c.hostForces > 0 || !c.measurable ? 0 : c.roundTripMs) << c.what;
    }
}

TEST_F(NetRaceSession, GarbageFromThePeerEndsTheRace) {
    // Put straight into the host's inbox. Step 0 is empty and could run without the peer, so the
    // result also shows that arrived data is read even when the next step is ready.
    pipe->toHost.push_back({1, 2, 3});
    uint8_t a, b;
    EXPECT_EQ(Frame(*host, 0, a, b), Outcome::BadData);
}

TEST(NetRaceWire, GameDataTravelsWithinItsBoundSealedUnderTheSendersKey) {
    using namespace plat::net;
    // The two keys differ in a single bit.
    const wire::SessionKey key{0x11, 0x22}, other{0x11, 0x23};
    const std::vector<uint8_t> payload(wire::kMaxGameData, 0x5A);
    const std::vector<uint8_t> bytes = wire::EncodeGameData(payload, wire::kChannelDatagram, 42, key);
    wire::Message m;
    std::string why;
    ASSERT_TRUE(wire::Decode(bytes.data(), bytes.size(), m, why)) << why;
    EXPECT_EQ(m.type, wire::Type::GameData);
    EXPECT_EQ(m.payload, payload);
    EXPECT_EQ(m.channel, wire::kChannelDatagram);
    EXPECT_EQ(m.sequence, 42u);
    // Decode is given no key and so cannot tell who sent the data; the MAC is a separate check
    // that the caller has to make.
    EXPECT_TRUE(wire::GameDataAuthentic(bytes.data(), bytes.size(), key));
    EXPECT_FALSE(wire::GameDataAuthentic(bytes.data(), bytes.size(), other));
    // Any byte changed on the way, the sequence number or the channel included, breaks the MAC.
    for (size_t at : {size_t(6), size_t(9), bytes.size() - wire::kMacBytes - 1, bytes.size() - 1}) {
        // A fresh copy each time, so exactly one bit differs. The positions are the channel, the
        // sequence number, the last payload byte and the last byte of the MAC.
        std::vector<uint8_t> changed = bytes;
        changed[at] ^= 1;
        EXPECT_FALSE(wire::GameDataAuthentic(changed.data(), changed.size(), key)) << at;
    }
    // A payload over the bound and an empty one both yield no bytes at all, so an empty result is
    // how a caller learns that nothing can be sent.
    EXPECT_TRUE(wire::EncodeGameData(std::vector<uint8_t>(wire::kMaxGameData + 1), 0, 1, key).empty());
    EXPECT_TRUE(wire::EncodeGameData({}, 0, 1, key).empty());
    std::vector<uint8_t> lying = wire::EncodeGameData({1, 2, 3}, 0, 1, key);
    lying[7] = 4;  // says four bytes, carries three
    EXPECT_FALSE(wire::Decode(lying.data(), lying.size(), m, why));
    std::vector<uint8_t> nowhere = wire::EncodeGameData({1, 2, 3}, 0, 1, key);
    nowhere[6] = 7;  // no such channel
    // The length and the channel are checked by Decode itself, before any key comes into play.
    EXPECT_FALSE(wire::Decode(nowhere.data(), nowhere.size(), m, why));
}

}  // namespace
