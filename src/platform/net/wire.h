// wire.h - the packets of the session transport as they travel, and the checks
// every received one passes before it is used. Local to platform/net (and its
// tests). Integers are little-endian; texts are a length byte and UTF-8 bytes.
//
// Enumeration (plain UDP): a request is broadcast to the discovery port; each host
// of a session of that application answers from its session socket, so the answer
// names the host's address. A request is padded to the size of the answer, so a
// forged sender address gets nothing larger than it sent.
// Session (ENet, reliable, channel 0): join, create a player, list the players,
// and the game's own messages, which the transport carries without reading them.
// The join carries each side's public key of an X25519 key exchange (libsodium's
// crypto_kx): from it both derive one key per direction, and every game message
// and datagram carries a sequence number and a MAC (crypto_auth, HMAC-SHA-512-256)
// over its bytes under the sender's key.
#pragma once
#include <cstddef>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/session_transport.h"

namespace plat::net::wire {

constexpr uint32_t kMagic = 0x4E53524B;  // "KRSN"
constexpr uint8_t kVersion = 3;
constexpr uint32_t kConnectData = 0x4B520003;  // ENet connect data of our clients
// ENet's disconnect data of a member or host that leaves on purpose; a peer
// that times out comes with 0.
constexpr uint32_t kGoodbye = 0x4B520B1E;
constexpr uint8_t kChannelReliable = 0;  // session messages, the game's own in order
constexpr uint8_t kChannelDatagram = 1;  // unsequenced: game datagrams, round-trip probes
constexpr size_t kChannels = 2;
constexpr size_t kMaxPacket = 4096;            // nothing we send is larger

enum class Type : uint8_t {
    EnumRequest = 1,
    EnumReply = 2,
    JoinRequest = 3,
    JoinAccept = 4,
    JoinRefused = 5,
    CreatePlayerRequest = 6,
    CreatePlayerReply = 7,
    PlayerListRequest = 8,
    PlayerListReply = 9,
    GameData = 10,  // a game's own message between the host and a member
    Ping = 11,      // host: a round-trip probe; the member answers at once
    Pong = 12,
    Cookie = 13,    // host, raw UDP: the connect data a connect from that address must carry
};

constexpr size_t kHeaderSize = 6;
constexpr size_t kDescSize = 80;
constexpr size_t kEnumReplySize = kHeaderSize + 4 + kDescSize;
constexpr size_t kEnumRequestSize = kEnumReplySize;  // padded, see above
constexpr size_t kMaxGameData = kMaxGameDataBytes;
constexpr size_t kKeyBytes = 32;  // a public key of the exchange, a session key
constexpr size_t kMacBytes = 32;
using PublicKey = std::array<uint8_t, kKeyBytes>;
using SessionKey = std::array<uint8_t, kKeyBytes>;

struct Message {
    Type type = Type::EnumRequest;
    uint32_t requestId = 0;  // nonce of an enumeration, id of a request
    Guid application, instance;
    SessionDesc desc;
    uint8_t reason = 0;
    bool ok = false;
    uint32_t playerId = 0;
    PlayerInfo player;                // a create request
    std::vector<PlayerInfo> players;  // a list reply
    std::vector<uint8_t> payload;     // game data
    PublicKey publicKey{};            // a join request or accept
    uint8_t channel = 0;              // game data: the channel it was sent on
    uint64_t sequence = 0;            // game data: the sender's count on that channel
};

std::vector<uint8_t> EncodeEnumRequest(uint32_t nonce, const Guid& application);
std::vector<uint8_t> EncodeEnumReply(uint32_t nonce, const SessionDesc& desc);
std::vector<uint8_t> EncodeJoinRequest(const Guid& application, const Guid& instance, const PublicKey& key);
std::vector<uint8_t> EncodeJoinAccept(const SessionDesc& desc, const PublicKey& key);
std::vector<uint8_t> EncodeJoinRefused(uint8_t reason);
std::vector<uint8_t> EncodeCreatePlayerRequest(uint32_t requestId, const std::string& shortName,
                                               const std::string& longName);
std::vector<uint8_t> EncodeCreatePlayerReply(uint32_t requestId, bool ok, uint32_t playerId);
std::vector<uint8_t> EncodePlayerListRequest(uint32_t requestId);
std::vector<uint8_t> EncodePlayerListReply(uint32_t requestId, const std::vector<PlayerInfo>& players);
std::vector<uint8_t> EncodeCookie(uint32_t cookie);
std::vector<uint8_t> EncodePing(uint32_t id);
std::vector<uint8_t> EncodePong(uint32_t id);
// Game data sealed under the sender's key: the channel it goes on, its length,
// the payload, its sequence number, and the MAC over everything before it.
// Empty when the payload is empty or longer than kMaxGameData.
std::vector<uint8_t> EncodeGameData(const std::vector<uint8_t>& payload, uint8_t channel, uint64_t sequence,
                                    const SessionKey& key);
// Whether a decoded game data packet's MAC is right under key (constant time).
bool GameDataAuthentic(const uint8_t* data, size_t size, const SessionKey& key);

// Decodes and checks one packet. False, with the reason in why, for anything
// that is not exactly a well-formed packet within the limits.
bool Decode(const uint8_t* data, size_t size, Message& out, std::string& why);

// A name as we keep and send it: cut to maxBytes without splitting a character.
std::string BoundedName(const char* text, size_t maxBytes);
// Whether a received text may be shown and logged: valid UTF-8, no control characters.
bool IsPrintableUtf8(const std::string& text);

// The 80-byte description, as it travels.
void PutDesc(std::vector<uint8_t>& out, const SessionDesc& desc);

}  // namespace plat::net::wire
