// wire_fuzz.cpp - libFuzzer target: arbitrary bytes through the session packet
// decoder. Any crash or sanitizer report is a fault; so is a packet that decodes
// but whose texts could not be shown, or whose message, sent again, reads back
// as something else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/wire.h"

namespace wire = plat::net::wire;

namespace {

// The packet we would send for a decoded message (empty for the enumeration
// request, whose padding is not ours to rebuild).
std::vector<uint8_t> Reencode(const wire::Message& m) {
    switch (m.type) {
    case wire::Type::EnumRequest: return {};
    case wire::Type::EnumReply: return wire::EncodeEnumReply(m.requestId, m.desc);
    case wire::Type::JoinRequest: return wire::EncodeJoinRequest(m.application, m.instance, m.publicKey);
    case wire::Type::JoinAccept: return wire::EncodeJoinAccept(m.desc, m.publicKey);
    case wire::Type::JoinRefused: return wire::EncodeJoinRefused(m.reason);
    case wire::Type::CreatePlayerRequest:
        return wire::EncodeCreatePlayerRequest(m.requestId, m.player.shortName, m.player.longName);
    case wire::Type::CreatePlayerReply: return wire::EncodeCreatePlayerReply(m.requestId, m.ok, m.playerId);
    case wire::Type::PlayerListRequest: return wire::EncodePlayerListRequest(m.requestId);
    case wire::Type::PlayerListReply: return wire::EncodePlayerListReply(m.requestId, m.players);
    case wire::Type::Ping: return wire::EncodePing(m.requestId);
    case wire::Type::Pong: return wire::EncodePong(m.requestId);
    case wire::Type::Cookie: return wire::EncodeCookie(m.requestId);
    case wire::Type::GameData: return {};  // its MAC is the sender's, under a key we do not have
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wire::Message m;
    std::string why;
    if (!wire::Decode(data, size, m, why)) {
        if (why.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    if (!wire::IsPrintableUtf8(m.desc.name) || !wire::IsPrintableUtf8(m.player.shortName) ||
        !wire::IsPrintableUtf8(m.player.longName))
        __builtin_trap();
    for (const plat::net::PlayerInfo& p : m.players)
        if (p.id == 0 || !wire::IsPrintableUtf8(p.shortName) || !wire::IsPrintableUtf8(p.longName)) __builtin_trap();
    const std::vector<uint8_t> again = Reencode(m);
    if (again.empty()) return 0;
    wire::Message back;
    if (!wire::Decode(again.data(), again.size(), back, why) || Reencode(back) != again) __builtin_trap();
    return 0;
}
