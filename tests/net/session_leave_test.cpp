// session_leave_test.cpp - a member that sends and leaves at once: its last
// messages, some of them lost on a poor link and sent again, reach the host
// before its goodbye does, as a race's last steps must. A slow link's answers
// to a member's requests are waited for.
#include <chrono>
#include <memory>
#include <numeric>
#include <thread>

#include "net/net_session.h"
#include "platform/net/udp_relay.h"
#include "support/net_fixture.h"
#include "support/time_scale.h"

using namespace nettest;

namespace {

class SessionLeaveTest : public NetTest {
protected:
    // A host of four with its player, and a guest joined to it through a relay
    // impaired so.
    void HostAndGuest(const char* name, const plat::net::RelayImpairment& how) {
        plat::net::SetTransportSettings(settings);
        Script({kLocal});
        ASSERT_EQ(host->ChooseConnection(), 1);
        ASSERT_EQ(host->CreateSession(name, 4), 1);
        ASSERT_EQ(host->CreatePlayer("alice"), 1);
        relay = plat::net::UdpRelay::Start(host->dp->HostAddress(), how);
        ASSERT_TRUE(relay);
        guest = plat::net::Transport::Create();
        ASSERT_TRUE(guest);
        ASSERT_TRUE(guest->OpenAt(relay->Address(), NetSession::kApplicationId));
    }
    void TearDown() override {
        guest.reset();  // before the library stops
        relay.reset();
        host.reset();
        NetTest::TearDown();
    }
    std::unique_ptr<NetSession> host = std::make_unique<NetSession>();
    std::unique_ptr<plat::net::UdpRelay> relay;
    std::unique_ptr<plat::net::Transport> guest;
};

TEST_F(SessionLeaveTest, WhatAMemberSentJustBeforeLeavingReachesTheHostOverALossyLink) {
    settings.connectTimeoutMs = 5000 * TestTimeScale();
    settings.leaveTimeoutMs = 8000 * TestTimeScale();
    plat::net::RelayImpairment how;
    how.delayMs = 30;
    how.lossPercent = 10;
    how.seed = 11;
    HostAndGuest("leave", how);
    if (HasFatalFailure()) return;

    // Each message goes out in a datagram of its own; one in ten is dropped.
    constexpr int kMessages = 30;
    for (int i = 0; i < kMessages; ++i) ASSERT_TRUE(guest->SendGameData({static_cast<uint8_t>(i), 0x5a}));
    guest.reset();  // leaves at once, as a program that ends after its race

    std::vector<int> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10 * TestTimeScale());
    while (got.size() < size_t(kMessages) && std::chrono::steady_clock::now() < end) {
        std::vector<uint8_t> m;
        while (host->dp->ReceiveGameData(m)) got.push_back(m.empty() ? -1 : m[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<int> want(kMessages);
    std::iota(want.begin(), want.end(), 0);
    EXPECT_EQ(got, want);
    EXPECT_GT(relay->Dropped(), 0u);
}

TEST_F(SessionLeaveTest, AMembersRequestIsAnsweredOverALinkSlowerThanTheJoinsReplyTime) {
    // The answer takes a round trip of 1.2 s, beyond the join's 0.8 s (the
    // fixture's): a request gets the room ENet's resends need on a poor link.
    settings.connectTimeoutMs = 4000 * TestTimeScale();
    settings.requestTimeoutMs = plat::net::TransportSettings{}.requestTimeoutMs * TestTimeScale();
    ASSERT_GT(1200u, settings.replyTimeoutMs);
    plat::net::RelayImpairment how;
    how.delayMs = 600;
    HostAndGuest("slow", how);
    if (HasFatalFailure()) return;
    const auto asked = std::chrono::steady_clock::now();
    uint32_t id = 0;
    EXPECT_TRUE(guest->CreatePlayer(&id, "bob", "bob"));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1200));
    std::vector<std::string> names;
    EXPECT_TRUE(guest->EnumPlayers([&](const plat::net::PlayerInfo& p) {
        names.push_back(p.shortName);
        return true;
    }));
    EXPECT_EQ(names.size(), 2u);
}

}  // namespace
