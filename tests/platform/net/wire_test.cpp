// wire_test.cpp - every packet of the transport decodes as it was encoded, and a
// truncated, oversized, out-of-range or otherwise malformed one never does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/net/wire.h"

using namespace plat::net;
namespace w = plat::net::wire;

namespace {

// The valid baseline that the refusal cases spoil. One player of at most four keeps it within the
// limits, and the case that writes 5 as the current count relies on the maximum staying at 4.
SessionDesc SampleDesc() {
    SessionDesc d;
    d.flags = 0x44;
    d.instance.bytes[0] = 7;
    d.application.bytes[15] = 9;
    d.maxPlayers = 4;
    d.currentPlayers = 1;
    std::strcpy(d.name, "テスト");
    return d;
}

// Feeds both the decode test and the truncation test, so a packet added here is checked whole, at
// every shorter length and with a byte too many. Each entry has to be acceptable as it stands.
std::vector<std::vector<uint8_t>> EveryValidPacket() {
    const std::vector<PlayerInfo> two = {{11, "alice", "Alice A"}, {12, "ボブ", "bob"}};
    return {
        w::EncodeEnumRequest(5, SampleDesc().application),
        w::EncodeEnumReply(5, SampleDesc()),
        w::EncodeJoinRequest(SampleDesc().application, SampleDesc().instance, w::PublicKey{7, 7, 7}),
        w::EncodeJoinAccept(SampleDesc(), w::PublicKey{8, 8, 8}),
        w::EncodePing(41),
        w::EncodePong(41),
        w::EncodeGameData({1, 2, 3}, w::kChannelDatagram, 12345678901ULL, w::SessionKey{1}),
        w::EncodeJoinRefused(2),
        w::EncodeCreatePlayerRequest(3, "alice", "Alice A"),
        w::EncodeCreatePlayerReply(3, true, 99),
        w::EncodePlayerListRequest(4),
        w::EncodePlayerListReply(4, two),
    };
}

// Decodes into a fresh message each time, so nothing carries over between packets. The reason is
// copied out whatever the verdict.
bool Decodes(const std::vector<uint8_t>& p, std::string* why = nullptr) {
    w::Message m;
    std::string reason;
    const bool ok = w::Decode(p.data(), p.size(), m, reason);
    if (why) *why = reason;
    return ok;
}

TEST(Wire, EveryPacketDecodesAsEncoded) {
    // Byte 5 is the type, after four magic bytes and the version; the cast makes a failure print
    // it as a number, not a character.
    for (const auto& p : EveryValidPacket()) EXPECT_TRUE(Decodes(p)) << int(p[5]);

    w::Message m;
    std::string why;
    auto reply = w::EncodeEnumReply(77, SampleDesc());
    ASSERT_TRUE(w::Decode(reply.data(), reply.size(), m, why)) << why;
    EXPECT_EQ(m.requestId, 77u);
    EXPECT_STREQ(m.desc.name, "テスト");
    EXPECT_EQ(m.desc.maxPlayers, 4u);
    EXPECT_EQ(m.desc.currentPlayers, 1u);
    EXPECT_TRUE(m.desc.instance == SampleDesc().instance);
    EXPECT_EQ(reply.size(), w::kEnumRequestSize);  // an answer is no larger than its request

    auto list = w::EncodePlayerListReply(4, {{11, "alice", "Alice A"}, {12, "ボブ", "bob"}});
    ASSERT_TRUE(w::Decode(list.data(), list.size(), m, why)) << why;
    // Has to stop the test on a wrong count, because the lines below index both players.
    ASSERT_EQ(m.players.size(), 2u);
    EXPECT_EQ(m.players[1].id, 12u);
    EXPECT_EQ(m.players[1].shortName, "ボブ");
    EXPECT_EQ(m.players[0].longName, "Alice A");
}

TEST(Wire, EveryTruncationAndAnyTrailingByteIsRefused) {
    for (const auto& p : EveryValidPacket()) {
        // Runs from the empty packet to one byte short. Cuts that fall between fields count too: a
        // player list ending neatly after its first player still says it holds two, so it must be
        // refused.
        for (size_t n = 0; n < p.size(); ++n) {
            const std::vector<uint8_t> cut(p.begin(), p.begin() + long(n));
            EXPECT_FALSE(Decodes(cut)) << "type " << int(p[5]) << " cut to " << n;
        }
        auto longer = p;
        // A packet has to be used up exactly; leftover bytes are an error even when all before
        // them is valid.
        longer.push_back(0);
        EXPECT_FALSE(Decodes(longer)) << "type " << int(p[5]);
    }
}

// Offsets in an enumeration answer: header 6, nonce 4, then the description.
constexpr size_t kDesc = 10;
// These come to 50, 54 and 58 in the packet; a 32-byte name from 58 ends at byte 89.
constexpr size_t kDescMax = kDesc + 40, kDescCurrent = kDesc + 44, kDescName = kDesc + 48;

// Overwrites four bytes in place, lowest first, so 96 becomes 60 00 00 00 in hex. There is no
// bounds check: at + 3 must lie inside the packet.
void PutU32(std::vector<uint8_t>& p, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(Wire, ADescriptionOutsideTheLimitsIsRefused) {
    // The lambdas capture nothing, which lets them convert to plain function pointers. 0xFFFFFFFF
    // would be -1 if read as signed and pass a bare upper limit; 32 letters leave no room for the
    // name's terminator; C0 AF is a two-byte spelling of '/', which UTF-8 forbids.
    const struct {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    } cases[] = {
        {"size not 80", [](std::vector<uint8_t>& p) { PutU32(p, kDesc, 96); }},
        {"no players allowed", [](std::vector<uint8_t>& p) { PutU32(p, kDescMax, 0); }},
        {"33 players allowed", [](std::vector<uint8_t>& p) { PutU32(p, kDescMax, 33); }},
        {"a huge maximum", [](std::vector<uint8_t>& p) { PutU32(p, kDescMax, 0xFFFFFFFF); }},
        {"more players than the maximum", [](std::vector<uint8_t>& p) { PutU32(p, kDescCurrent, 5); }},
        {"a name filling all 32 bytes", [](std::vector<uint8_t>& p) { std::memset(&p[kDescName], 'a', 32); }},
        {"a control character", [](std::vector<uint8_t>& p) { p[kDescName] = '\n'; }},
        {"an escape sequence", [](std::vector<uint8_t>& p) { p[kDescName] = 0x1B; }},
        {"broken UTF-8", [](std::vector<uint8_t>& p) { p[kDescName] = 0xE3; p[kDescName + 1] = 'a'; }},
        {"an overlong encoding", [](std::vector<uint8_t>& p) { p[kDescName] = 0xC0; p[kDescName + 1] = 0xAF; }},
        {"wrong magic", [](std::vector<uint8_t>& p) { p[0] ^= 1; }},
        {"another version", [](std::vector<uint8_t>& p) { p[4] = w::kVersion + 1; }},
        {"an unknown type", [](std::vector<uint8_t>& p) { p[5] = 200; }},
    };
    for (const auto& c : cases) {
        // Encoded anew for each case, so one case's damage can't be what gets the next refused.
        auto p = w::EncodeEnumReply(1, SampleDesc());
        c.spoil(p);
        EXPECT_FALSE(Decodes(p)) << c.what;
    }
}

// A create request and a player list written by hand, as a hostile peer would.
std::vector<uint8_t> Raw(w::Type type, const std::vector<uint8_t>& body) {
    // Puts a correct header on any body, unchecked. The real encoder cuts long names, so it could
    // not produce the oversized ones needed here.
    std::vector<uint8_t> p = {0x4B, 0x52, 0x53, 0x4E, w::kVersion, uint8_t(type)};
    p.insert(p.end(), body.begin(), body.end());
    return p;
}
// A length byte, then that many fill bytes with no terminator: Name(3) is 3, 'x', 'x', 'x'.
// Lengths above 255 would wrap in the first byte.
std::vector<uint8_t> Name(size_t length, uint8_t fill = 'x') {
    std::vector<uint8_t> n(1 + length, fill);
    n[0] = uint8_t(length);
    return n;
}
// A braced {33} among the parts is a vector holding the single byte 33, not 33 zero bytes; the
// cases use that for counts and flags.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The number 1 with its lowest byte first, used as a request id and as a player id.
const std::vector<uint8_t> kId = {1, 0, 0, 0};
const std::vector<uint8_t> kZeroId = {0, 0, 0, 0};

TEST(Wire, NamesAndCountsBeyondTheLimitsAreRefused) {
    using T = w::Type;
    // Must pass first: it shows the handmade layout is right and that 31 bytes are allowed, so the
    // 32-byte case below fails for its length.
    EXPECT_TRUE(Decodes(Raw(T::CreatePlayerRequest, Cat({kId, Name(31), Name(31)}))));
    // A listed player is an id, a short name and a long name; a create reply is the request id, a
    // flag byte and the new id. The unpadded request is only 26 bytes, and accepting it would let
    // a small packet draw a much larger answer.
    const struct {
        const char* what;
        std::vector<uint8_t> packet;
    } cases[] = {
        {"short name of 32 bytes", Raw(T::CreatePlayerRequest, Cat({kId, Name(32), Name(3)}))},
        {"long name of 255 bytes", Raw(T::CreatePlayerRequest, Cat({kId, Name(3), Name(255)}))},
        {"name longer than the packet", Raw(T::CreatePlayerRequest, Cat({kId, {20, 'a', 'b'}}))},
        {"name with a NUL", Raw(T::CreatePlayerRequest, Cat({kId, Name(3, 0), Name(3)}))},
        {"33 players", Raw(T::PlayerListReply, Cat({kId, {33}}))},
        {"255 players", Raw(T::PlayerListReply, Cat({kId, {255}}))},
        {"fewer players than counted", Raw(T::PlayerListReply, Cat({kId, {2}, kId, Name(1), Name(1)}))},
        {"a player of id 0", Raw(T::PlayerListReply, Cat({kId, {1}, kZeroId, Name(1), Name(1)}))},
        {"a listed name of 40 bytes", Raw(T::PlayerListReply, Cat({kId, {1}, kId, Name(40), Name(1)}))},
        {"created as id 0", Raw(T::CreatePlayerReply, Cat({kId, {1}, kZeroId}))},
        {"a result flag of 2", Raw(T::CreatePlayerReply, Cat({kId, {2}, kId}))},
        {"an enumeration request unpadded", Raw(T::EnumRequest, Cat({kId, std::vector<uint8_t>(16, 0)}))},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so a reason left by an earlier case can't satisfy the check.
        std::string why;
        EXPECT_FALSE(Decodes(c.packet, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    std::vector<uint8_t> huge(w::kMaxPacket + 1, 0);
    EXPECT_FALSE(Decodes(huge));
    w::Message m;
    std::string why;
    // A null pointer with length zero has to be refused without being read.
    EXPECT_FALSE(w::Decode(nullptr, 0, m, why));
}

TEST(Wire, NamesAreCutBetweenCharacters) {
    EXPECT_EQ(w::BoundedName("abc", 31), "abc");
    EXPECT_EQ(w::BoundedName(std::string(40, 'a').c_str(), 31), std::string(31, 'a'));
    // 11 three-byte characters are 33 bytes: ten of them fit in 31.
    std::string kana;
    for (int i = 0; i < 11; ++i) kana += "あ";
    const std::string cut = w::BoundedName(kana.c_str(), 31);
    EXPECT_EQ(cut.size(), 30u);
    // A plain cut at byte 31 would keep the first byte of the eleventh character without its other
    // two, which is broken UTF-8.
    EXPECT_TRUE(w::IsPrintableUtf8(cut));
    EXPECT_EQ(w::BoundedName(nullptr, 31), "");
    // What is sent is what was cut.
    w::Message m;
    std::string why;
    // Passes all 33 bytes, so the encoder itself has to shorten the name; sent whole, it would be
    // over the limit and refused.
    auto p = w::EncodeCreatePlayerRequest(1, kana, "x");
    ASSERT_TRUE(w::Decode(p.data(), p.size(), m, why)) << why;
    EXPECT_EQ(m.player.shortName, cut);
}

}  // namespace
