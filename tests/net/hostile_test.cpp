// hostile_test.cpp - the transport among peers that do not play by its rules, on
// loopback: a responder that answers an enumeration with more than 100 sessions
// and with malformed answers, and a raw ENet peer that sends garbage, talks
// before it joins, and asks with oversized names. Nothing of it is listed or
// kept, and the session goes on working for a proper guest.
#include <enet/enet.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <thread>

#include "support/net_fixture.h"
#include "net/net_session.h"
#include "platform/net/wire.h"
#include "support/time_scale.h"

using namespace nettest;
namespace w = plat::net::wire;

namespace {

class HostileTest : public NetTest {};

ENetAddress Loopback(uint16_t port, const char* ip = "127.0.0.1") {
    ENetAddress a{};
    enet_address_set_host_ip(&a, ip);
    a.port = port;
    return a;
}

void SendRaw(ENetSocket s, const ENetAddress& to, const std::vector<uint8_t>& bytes) {
    ENetBuffer b{};
    b.data = const_cast<uint8_t*>(bytes.data());
    b.dataLength = bytes.size();
    enet_socket_send(s, &to, &b, 1);
}

// Answers the first enumeration request on the discovery port with the given
// answers (each made from the request's nonce), then stops.
class FakeResponder {
public:
    using Answers = std::function<std::vector<std::vector<uint8_t>>(uint32_t nonce)>;
    FakeResponder(uint16_t port, Answers answers) {
        enet_initialize();
        sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        enet_socket_set_option(sock, ENET_SOCKOPT_REUSEADDR, 1);
        ENetAddress bind = Loopback(port, "127.255.255.255");
        EXPECT_EQ(enet_socket_bind(sock, &bind), 0);
        thread = std::thread([this, answers] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (std::chrono::steady_clock::now() < end) {
                enet_uint32 cond = ENET_SOCKET_WAIT_RECEIVE;
                if (enet_socket_wait(sock, &cond, 50) != 0 || !(cond & ENET_SOCKET_WAIT_RECEIVE)) continue;
                uint8_t buf[4096];
                ENetAddress from{};
                ENetBuffer b{buf, sizeof buf};
                const int n = enet_socket_receive(sock, &from, &b, 1);
                w::Message m;
                std::string why;
                if (n <= 0 || !w::Decode(buf, size_t(n), m, why)) continue;
                for (const auto& a : answers(m.requestId)) SendRaw(sock, from, a);
                return;
            }
        });
    }
    ~FakeResponder() {
        thread.join();
        enet_socket_destroy(sock);
    }

private:
    ENetSocket sock;
    std::thread thread;
};

plat::net::SessionDesc Desc(int i) {
    plat::net::SessionDesc d;
    d.application = NetSession::kApplicationId;
    d.instance.bytes[0] = uint8_t(i);
    d.instance.bytes[1] = uint8_t(i >> 8);
    d.maxPlayers = 8;
    d.currentPlayers = 2;
    std::snprintf(d.name, sizeof d.name, "s%03d", i);
    return d;
}

TEST_F(HostileTest, MoreThanAHundredSessionsShowAHundredAndLogOnce) {
    FakeResponder responder(settings.discoveryPort, [](uint32_t nonce) {
        std::vector<std::vector<uint8_t>> out;
        // Malformed or foreign answers first: none of them may be listed.
        auto spoilt = w::EncodeEnumReply(nonce, Desc(900));
        spoilt[10 + 40] = 99;  // 99 players allowed
        out.push_back(spoilt);
        out.push_back(w::EncodeEnumReply(nonce + 1, Desc(901)));  // not our request
        plat::net::SessionDesc foreign = Desc(902);
        foreign.application.bytes[3] ^= 0x55;
        out.push_back(w::EncodeEnumReply(nonce, foreign));
        auto unterminated = w::EncodeEnumReply(nonce, Desc(903));
        std::memset(&unterminated[10 + 48], 'A', 32);
        out.push_back(unterminated);
        auto truncated = w::EncodeEnumReply(nonce, Desc(904));
        truncated.resize(40);
        out.push_back(truncated);
        out.push_back(std::vector<uint8_t>(3000, 0xFF));
        for (int i = 0; i < 105; ++i) out.push_back(w::EncodeEnumReply(nonce, Desc(i)));
        out.push_back(w::EncodeEnumReply(nonce, Desc(0)));  // the same session again
        return out;
    });
    NetSession s;
    Script({kLocal, "cancel"});
    ASSERT_EQ(s.ChooseConnection(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(s.JoinSession(), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(log, "セッション数が100を超えました\n"), 1) << log;
    EXPECT_EQ(Count(log, "タイムアウトしました\n"), 0) << log;  // the enumeration stopped at the cut
    EXPECT_GE(Count(log, "net: dropped an enumeration answer"), 4) << log;

    const auto shown = plat::headless::ListBoxLog().back();
    ASSERT_EQ(shown.items.size(), 101u);
    for (int i = 0; i < 100; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "s%03d 2/8", i);
        EXPECT_EQ(shown.items[size_t(i)], label);
    }
    EXPECT_EQ(shown.items.back(), "ｷｬﾝｾﾙ");
}

// A raw ENet peer of the test's own, for saying what a real member never would.
// Like a member it connects again with the cookie the host answers (unless told
// not to: a stranger that ignores it never gets a connection).
class RawPeer {
public:
    explicit RawPeer(uint16_t port, uint32_t connectData = w::kConnectData, bool takeCookie = true) {
        host = enet_host_create(nullptr, 1, w::kChannels, 0, 0);
        host->intercept = &RawPeer::Cookie;
        ENetAddress to = Loopback(port);
        peer = enet_host_connect(host, &to, w::kChannels, connectData);
        crypto_kx_keypair(publicKey.data(), secretKey);
        if (!takeCookie) return;
        cookie = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (cookie == 0 && std::chrono::steady_clock::now() < end) {
            ENetEvent e;
            enet_host_service(host, &e, 10);
        }
        if (cookie == 0) return;
        enet_peer_reset(peer);
        peer = enet_host_connect(host, &to, w::kChannels, cookie);
    }
    static int Cookie(ENetHost* h, ENetEvent*) {
        w::Message m;
        std::string why;
        if (!w::Decode(h->receivedData, h->receivedDataLength, m, why) || m.type != w::Type::Cookie) return 0;
        cookie = m.requestId;
        return 1;
    }
    static inline uint32_t cookie = 0;
    // The keys of a join the host accepted, as a real member derives them.
    bool DeriveKeys(const w::PublicKey& hosts) {
        return crypto_kx_client_session_keys(rx.data(), tx.data(), publicKey.data(), secretKey, hosts.data()) == 0;
    }
    ~RawPeer() {
        if (peer && connected) enet_peer_disconnect_now(peer, 0);
        enet_host_destroy(host);
    }
    // Services until an event of that type comes (or the bounded wait ends).
    bool WaitFor(ENetEventType type, std::vector<uint8_t>* packet = nullptr, int ms = 1500) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            ENetEvent e;
            if (enet_host_service(host, &e, 20) <= 0) continue;
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) connected = false;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                if (packet) packet->assign(e.packet->data, e.packet->data + e.packet->dataLength);
                enet_packet_destroy(e.packet);
            }
            if (e.type == type) return true;
        }
        return false;
    }
    void Send(const std::vector<uint8_t>& bytes, uint8_t channel = w::kChannelReliable) {
        enet_peer_send(peer, channel,
                       enet_packet_create(bytes.data(), bytes.size(),
                                          channel == w::kChannelReliable ? ENET_PACKET_FLAG_RELIABLE
                                                                         : ENET_PACKET_FLAG_UNSEQUENCED));
        enet_host_flush(host);
    }
    w::Message Answer() {
        std::vector<uint8_t> p;
        w::Message m;
        std::string why;
        if (!WaitFor(ENET_EVENT_TYPE_RECEIVE, &p)) return m;
        EXPECT_TRUE(w::Decode(p.data(), p.size(), m, why)) << why;
        return m;
    }

    ENetHost* host;
    ENetPeer* peer;
    bool connected = false;
    w::PublicKey publicKey{};
    uint8_t secretKey[w::kKeyBytes];
    w::SessionKey rx{}, tx{};
};

uint16_t PortOf(const std::string& address) {
    return uint16_t(std::stoi(address.substr(address.rfind(':') + 1)));
}

// Hosts a session on loopback with one player, alice; the port it listens on, 0
// when it could not.
uint16_t HostWithAlice(NetSession& host, const char* name, int maxPlayers) {
    Script({kLocal});
    if (host.ChooseConnection() != 1 || host.CreateSession(name, maxPlayers) != 1 || host.CreatePlayer("alice") != 1)
        return 0;
    return PortOf(host.dp->HostAddress());
}

TEST_F(HostileTest, APeerThatBreaksTheRulesIsIgnoredAndTheSessionGoesOn) {
    NetSession host;
    const uint16_t port = HostWithAlice(host, "guarded", 4);
    ASSERT_NE(port, 0);
    const plat::net::SessionDesc desc = host.dp->OpenDescription();

    ::testing::internal::CaptureStderr();
    {
        // Not of this program: it knows nothing of cookies and never gets a connection.
        RawPeer stranger(port, 0x12345678, false);
        EXPECT_FALSE(stranger.WaitFor(ENET_EVENT_TYPE_CONNECT, nullptr, 1000));
    }
    RawPeer rogue(port);
    ASSERT_TRUE(rogue.WaitFor(ENET_EVENT_TYPE_CONNECT));
    // Before joining: a request is not answered, garbage is dropped.
    rogue.Send(w::EncodeCreatePlayerRequest(1, "early", "early"));
    rogue.Send(w::EncodePlayerListRequest(2));
    rogue.Send({1, 2, 3});
    rogue.Send(std::vector<uint8_t>(3000, 0x4B));
    // A join for another session is refused.
    plat::net::Guid wrong = desc.instance;
    wrong.bytes[0] ^= 1;
    rogue.Send(w::EncodeJoinRequest(desc.application, wrong, rogue.publicKey));
    EXPECT_EQ(rogue.Answer().type, w::Type::JoinRefused);
    // Joined, it still cannot pass an oversized or unprintable name.
    rogue.Send(w::EncodeJoinRequest(desc.application, desc.instance, rogue.publicKey));
    const w::Message accepted = rogue.Answer();
    EXPECT_EQ(accepted.type, w::Type::JoinAccept);
    EXPECT_STREQ(accepted.desc.name, "guarded");
    std::vector<uint8_t> oversized = {0x4B, 0x52, 0x53, 0x4E, w::kVersion,
                                      uint8_t(w::Type::CreatePlayerRequest), 3, 0, 0, 0, 200};
    oversized.insert(oversized.end(), 200, 'z');
    oversized.push_back(1);
    oversized.push_back('z');
    rogue.Send(oversized);
    rogue.Send(w::EncodeCreatePlayerRequest(4, "bell\a", "x"));
    rogue.Send(w::EncodePlayerListReply(5, {{1, "fake", "fake"}}));  // only the host lists
    rogue.Send(w::EncodePlayerListRequest(6));
    const w::Message list = rogue.Answer();
    EXPECT_EQ(list.type, w::Type::PlayerListReply);
    EXPECT_EQ(list.requestId, 6u);
    ASSERT_EQ(list.players.size(), 1u);
    EXPECT_EQ(list.players[0].shortName, "alice");

    // Garbage on the discovery port too.
    ENetSocket u = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    enet_socket_set_option(u, ENET_SOCKOPT_BROADCAST, 1);
    SendRaw(u, Loopback(settings.discoveryPort, "127.255.255.255"), {9, 9, 9});
    SendRaw(u, Loopback(settings.discoveryPort, "127.255.255.255"), w::EncodeEnumReply(1, desc));
    enet_socket_destroy(u);

    // A proper guest still joins, and sees only the two real players.
    NetSession guest;
    Script({kLocal, "guarded 1/4"});
    ASSERT_EQ(guest.ChooseConnection(), 1);
    ASSERT_EQ(guest.JoinSession(), 1);
    ASSERT_EQ(guest.CreatePlayer("bob"), 1);
    ASSERT_EQ(guest.EnumPlayers(), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(guest.playerCount, 2);
    EXPECT_EQ((std::set<std::string>{guest.playerNames[0], guest.playerNames[1]}),
              (std::set<std::string>{"alice", "bob"}));

    EXPECT_NE(log.find("connects without a cookie with one, and kept nothing of them"), std::string::npos) << log;
    EXPECT_EQ(Count(log, ": not in the session"), 2) << log;
    EXPECT_NE(log.find("not a packet of ours"), std::string::npos) << log;
    EXPECT_NE(log.find("another session"), std::string::npos) << log;
    EXPECT_NE(log.find("name longer than 31 bytes"), std::string::npos) << log;
    EXPECT_NE(log.find("name is not printable text"), std::string::npos) << log;
    EXPECT_NE(log.find("not a request to the host"), std::string::npos) << log;
    EXPECT_NE(log.find("dropped an enumeration packet"), std::string::npos) << log;
}

TEST_F(HostileTest, APeerThatNeverJoinsIsDisconnected) {
    NetSession host;
    Script({kLocal});
    ASSERT_EQ(host.ChooseConnection(), 1);
    ASSERT_EQ(host.CreateSession("idle", 2), 1);
    RawPeer idle(PortOf(host.dp->HostAddress()));
    ASSERT_TRUE(idle.WaitFor(ENET_EVENT_TYPE_CONNECT));
    // Let go after the connect time-out (800 ms here), so that no slot is held for ever.
    EXPECT_TRUE(idle.WaitFor(ENET_EVENT_TYPE_DISCONNECT, nullptr, 2500));
}

TEST_F(HostileTest, AConnectFloodIsCutQuicklyAndARealGuestThenJoins) {
    NetSession host;
    const uint16_t port = HostWithAlice(host, "flooded", 2);
    ASSERT_NE(port, 0);

    ::testing::internal::CaptureStderr();
    // 500 connects that never complete their handshake: the flooder asks for
    // its cookie, then never services its host again after sending them.
    ENetHost* flooder = enet_host_create(nullptr, 501, 1, 0, 0);
    ASSERT_NE(flooder, nullptr);
    const ENetAddress to = Loopback(port);
    flooder->intercept = &RawPeer::Cookie;
    RawPeer::cookie = 0;
    enet_host_connect(flooder, &to, 1, w::kConnectData);
    for (int n = 0; n < 150 && RawPeer::cookie == 0; ++n) {
        ENetEvent e;
        enet_host_service(flooder, &e, 10);
    }
    ASSERT_NE(RawPeer::cookie, 0u);
    for (int i = 0; i < 500; ++i) enet_host_connect(flooder, &to, 1, RawPeer::cookie);
    enet_host_flush(flooder);
    // And 500 datagrams of garbage on the discovery port, each one a dropped packet.
    ENetSocket u = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    enet_socket_set_option(u, ENET_SOCKOPT_BROADCAST, 1);
    for (int i = 0; i < 500; ++i) SendRaw(u, Loopback(settings.discoveryPort, "127.255.255.255"), {9, 9, 9});
    enet_socket_destroy(u);
    const auto flooded = std::chrono::steady_clock::now();

    // A real guest from the same address tries as a player would, again and
    // again; the half-open connects are let go after the host's halfOpenMs,
    // long enough for a handshake over a lossy link (ENet's own time-out would
    // have kept them for about 30 s).
    std::optional<NetSession> guest;
    bool joined = false;
    const auto cut = std::chrono::milliseconds(settings.halfOpenMs) + std::chrono::seconds(3 * TestTimeScale());
    while (!joined && std::chrono::steady_clock::now() - flooded < cut + std::chrono::seconds(3 * TestTimeScale())) {
        guest.emplace();
        Script({kLocal, "flooded 1/2"});
        joined = guest->ChooseConnection() == 1 && guest->JoinSession() == 1 && guest->CreatePlayer("bob") == 1;
    }
    const auto waited = std::chrono::steady_clock::now() - flooded;
    RecordProperty("guest_joined_after_ms",
                   int(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
    enet_host_destroy(flooder);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(joined) << log.substr(0, 4000);
    EXPECT_LT(waited, cut);
    EXPECT_EQ(host.dp->OpenDescription().currentPlayers, 2u);
    EXPECT_NE(log.find("connections that never completed"), std::string::npos);
    // The dropped packets are told of, but not one line each.
    EXPECT_LT(Count(log, "dropped an enumeration packet"), 100) << log.substr(0, 4000);
    // Told after the second has passed (the host's service loop does it).
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ::testing::internal::CaptureStderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string later = ::testing::internal::GetCapturedStderr();
    EXPECT_NE((log + later).find("more packets dropped in a second"), std::string::npos) << log + later;
}

TEST_F(HostileTest, ForgedChangedAndReplayedGameDataIsDroppedAndCounted) {
    NetSession host;
    const uint16_t port = HostWithAlice(host, "sealed", 2);
    ASSERT_NE(port, 0);
    const plat::net::SessionDesc desc = host.dp->OpenDescription();
    ::testing::internal::CaptureStderr();
    RawPeer member(port);
    ASSERT_TRUE(member.WaitFor(ENET_EVENT_TYPE_CONNECT));
    member.Send(w::EncodeJoinRequest(desc.application, desc.instance, member.publicKey));
    const w::Message accepted = member.Answer();
    ASSERT_EQ(accepted.type, w::Type::JoinAccept);
    ASSERT_TRUE(member.DeriveKeys(accepted.publicKey));

    // What the host takes: only game data sealed with the member's key, each once.
    const auto taken = [&] {
        std::vector<std::vector<uint8_t>> got;
        std::vector<uint8_t> one;
        for (int n = 0; n < 50; ++n) {
            member.WaitFor(ENET_EVENT_TYPE_NONE, nullptr, 10);  // keeps the member's side going
            while (host.dp->ReceiveGameData(one)) got.push_back(one);
        }
        return got;
    };
    const auto genuine = w::EncodeGameData({1, 1}, w::kChannelReliable, 1, member.tx);
    member.Send(genuine);
    EXPECT_EQ(taken(), (std::vector<std::vector<uint8_t>>{{1, 1}}));

    const w::SessionKey guessed{};
    std::vector<uint8_t> changed = w::EncodeGameData({2, 2}, w::kChannelReliable, 2, member.tx);
    changed[9] ^= 4;  // a flag flipped on the way
    const auto datagram = w::EncodeGameData({4, 4}, w::kChannelDatagram, 1, member.tx);
    member.Send(genuine);                                                           // replayed
    member.Send(w::EncodeGameData({3, 3}, w::kChannelReliable, 3, guessed));         // forged
    member.Send(changed);                                                           // changed
    member.Send(w::EncodeGameData({5, 5}, w::kChannelDatagram, 1, member.tx));      // on the other channel's count
    member.Send(datagram, w::kChannelDatagram);
    member.Send(datagram, w::kChannelDatagram);                                     // replayed datagram
    member.Send(w::EncodeGameData({6, 6}, w::kChannelReliable, 9, member.tx));      // genuine, later
    EXPECT_EQ(taken(), (std::vector<std::vector<uint8_t>>{{4, 4}, {6, 6}}));
    EXPECT_EQ(host.dp->ForgedDropped(), 3u);   // the forged, the changed, the one on the wrong channel
    EXPECT_EQ(host.dp->ReplaysDropped(), 2u);  // the two replays
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("dropped game data from 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find("not authentic (3 so far)"), std::string::npos) << log;
    EXPECT_NE(log.find("a replay, or too old (2 so far)"), std::string::npos) << log;
}

TEST_F(HostileTest, AGuestJoinsDuringAFloodOfTenThousandConnectsFromForgedAddresses) {
    NetSession host;
    const uint16_t port = HostWithAlice(host, "stormy", 2);
    ASSERT_NE(port, 0);
    ::testing::internal::CaptureStderr();
    // 10,000 connects in 10 s from 200 addresses of the loopback net, 50 each,
    // none of which ever reads an answer: as connects with forged senders look.
    std::atomic<bool> flooding{true};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        std::vector<ENetHost*> senders;
        const ENetAddress to = Loopback(port);
        const auto start = std::chrono::steady_clock::now();
        for (int a = 0; a < 200 && flooding.load(); ++a) {
            ENetAddress from{};
            char ip[32];
            std::snprintf(ip, sizeof ip, "127.1.%d.%d", a / 100, 1 + a % 100);
            enet_address_set_host_ip(&from, ip);
            ENetHost* h = enet_host_create(&from, 50, 1, 0, 0);
            if (!h) continue;
            for (int i = 0; i < 50; ++i) enet_host_connect(h, &to, 1, static_cast<uint32_t>(a * 50 + i + 1));
            enet_host_flush(h);
            sent += 50;
            senders.push_back(h);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(50 * (a + 1)));
        }
        for (ENetHost* h : senders) enet_host_destroy(h);
    });
    // Two seconds into the flood, a guest comes and joins at its first try.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    NetSession guest;
    Script({kLocal, "stormy 1/2"});
    const auto tried = std::chrono::steady_clock::now();
    const bool joined = guest.ChooseConnection() == 1 && guest.JoinSession() == 1 && guest.CreatePlayer("bob") == 1;
    const auto took = std::chrono::steady_clock::now() - tried;
    const int sentWhenJoined = sent.load();
    flood.join();
    flooding = false;
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(joined) << log.substr(0, 4000);
    EXPECT_LT(took, std::chrono::seconds(3 * TestTimeScale()));
    EXPECT_GT(sentWhenJoined, 0);
    EXPECT_LT(sentWhenJoined, 10000);  // the flood was still under way
    EXPECT_EQ(sent.load(), 10000);
    EXPECT_EQ(host.dp->OpenDescription().currentPlayers, 2u);
    EXPECT_NE(log.find("connects without a cookie with one, and kept nothing of them"), std::string::npos)
        << log.substr(0, 4000);
}

}  // namespace
