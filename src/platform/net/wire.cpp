// wire.cpp - encoding of the transport's packets and the checks on received ones
// (see wire.h).
#include "platform/net/wire.h"

#include <sodium.h>

#include <cstring>

namespace plat::net::wire {
namespace {

void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// Low byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01. Reader::U32
// puts it together the same way.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutKey(std::vector<uint8_t>& out, const PublicKey& k) { out.insert(out.end(), k.begin(), k.end()); }
void PutGuid(std::vector<uint8_t>& out, const Guid& g) {
    out.insert(out.end(), g.bytes, g.bytes + 16);
}
// One length byte, then the text without a terminating zero, as Reader::Name expects. A name that
// is too long is cut, not refused.
void PutName(std::vector<uint8_t>& out, const std::string& name) {
    const std::string n = BoundedName(name.c_str(), kPlayerNameMax);
    PutU8(out, static_cast<uint8_t>(n.size()));
    out.insert(out.end(), n.begin(), n.end());
}
// Starts every packet with the magic number, the version and the type, six bytes in all, which
// Decode checks in this order.
std::vector<uint8_t> Header(Type type) {
    std::vector<uint8_t> out;
    PutU32(out, kMagic);
    PutU8(out, kVersion);
    PutU8(out, static_cast<uint8_t>(type));
    return out;
}

// Reads within the packet only; any read past its end marks it bad.
struct Reader {
    const uint8_t* p;
    size_t size;
    size_t pos = 0;
    bool bad = false;

    // Once bad is set it stays set, and every later read gives zeros, so callers can read several
    // fields and test once. With size 10 and pos 8, Need(4) fails because 2 < 4. The subtraction
    // cannot wrap, since pos never passes size.
    bool Need(size_t n) {
        if (bad || size - pos < n) {
            bad = true;
            return false;
        }
        return true;
    }
    uint8_t U8() { return Need(1) ? p[pos++] : 0; }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(p[pos + i]) << (8 * i);
        pos += 4;
        return v;
    }
    uint64_t U64() {
        // Read in its own statement because the two halves must be taken in order, and C++ does
        // not fix the order of the operands of |.
        const uint64_t low = U32();
        return low | (uint64_t(U32()) << 32);
    }
    PublicKey Key() {
        PublicKey k{};
        if (Need(k.size())) {
            std::memcpy(k.data(), p + pos, k.size());
            pos += k.size();
        }
        return k;
    }
    Guid G() {
        Guid g;
        if (Need(16)) {
            std::memcpy(g.bytes, p + pos, 16);
            pos += 16;
        }
        return g;
    }
    // A length-prefixed name of at most maxBytes printable UTF-8 bytes.
    bool Name(std::string& out, size_t maxBytes, std::string& why) {
        const size_t n = U8();
        // Leaves why empty when the packet is too short, here and at the Need below; Decode then
        // reports a truncated packet.
        if (bad) return false;
        if (n > maxBytes) {
            why = "name longer than " + std::to_string(maxBytes) + " bytes";
            bad = true;
            return false;
        }
        if (!Need(n)) return false;
        out.assign(reinterpret_cast<const char*>(p + pos), n);
        pos += n;
        // This also refuses a zero byte inside the name, so the text is the same when later used
        // as a C string. An empty name is accepted.
        if (!IsPrintableUtf8(out)) {
            why = "name is not printable text";
            bad = true;
            return false;
        }
        return true;
    }
};

// Reads the fields in the order PutDesc writes them and then checks their values. A false return
// with an empty why means that the packet ended too soon.
bool ReadDesc(Reader& r, SessionDesc& d, std::string& why) {
    d.size = r.U32();
    d.flags = r.U32();
    d.instance = r.G();
    d.application = r.G();
    d.maxPlayers = r.U32();
    d.currentPlayers = r.U32();
    // Also catches a short read in any field above, as bad stays set.
    if (!r.Need(sizeof d.name)) return false;
    std::memcpy(d.name, r.p + r.pos, sizeof d.name);
    r.pos += sizeof d.name;
    if (d.size != kDescSize) return why = "description size is not 80", false;
    // Must come before the test for printable text, which reads d.name as a C string and would run
    // past the array without a zero in it.
    if (std::memchr(d.name, 0, sizeof d.name) == nullptr)
        return why = "session name without its end", false;
    if (!IsPrintableUtf8(d.name)) return why = "session name is not printable text", false;
    if (d.maxPlayers < 1 || d.maxPlayers > kMaxPlayersLimit)
        return why = "maximum players out of range", false;
    if (d.currentPlayers > d.maxPlayers) return why = "more players than the maximum", false;
    return true;
}

}  // namespace

// Cuts at a character boundary, so the result can be shorter than maxBytes: "abcé" is five bytes,
// and with a limit of 4 it becomes "abc". Null gives an empty string.
std::string BoundedName(const char* text, size_t maxBytes) {
    if (!text) return {};
    size_t n = std::strlen(text);
    if (n <= maxBytes) return std::string(text, n);
    n = maxBytes;
    // Step back over continuation bytes so that no character is split.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text, n);
}

// Accepts well-formed UTF-8 without control characters, and the empty string. Each pass of the
// loop decodes one character and moves past it.
bool IsPrintableUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return false;
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // The leading bits give the length, and the rest of the byte starts the code point. A
        // continuation byte in this place matches none of the cases and is refused.
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else return false;
        // Checked before the loop reads the continuation bytes, which could otherwise lie past the
        // end.
        if (n - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC, the
            // euro sign.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The smallest code point that needs this many bytes. C0 AF decodes to 0x2F, below 0x80,
        // so this longer spelling of "/" is refused. Surrogates and values above 0x10FFFF are no
        // characters either.
        const uint32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x80 && cp < 0xA0) return false;  // C1 controls
        i += len;
    }
    return true;
}

void PutDesc(std::vector<uint8_t>& out, const SessionDesc& d) {
    PutU32(out, kDescSize);
    PutU32(out, d.flags);
    PutGuid(out, d.instance);
    PutGuid(out, d.application);
    PutU32(out, d.maxPlayers);
    PutU32(out, d.currentPlayers);
    // Zeroed, so that the bytes after the name go out as zeros and not as leftover memory.
    char name[sizeof d.name] = {};
    const std::string n = BoundedName(d.name, kSessionNameMax);
    std::memcpy(name, n.data(), n.size());
    out.insert(out.end(), name, name + sizeof name);
}

std::vector<uint8_t> EncodeEnumRequest(uint32_t nonce, const Guid& application) {
    auto out = Header(Type::EnumRequest);
    PutU32(out, nonce);
    PutGuid(out, application);
    // Pads with zeros to a fixed size, and Decode refuses a request of any other length.
    out.resize(kEnumRequestSize, 0);
    return out;
}

std::vector<uint8_t> EncodeEnumReply(uint32_t nonce, const SessionDesc& desc) {
    auto out = Header(Type::EnumReply);
    PutU32(out, nonce);
    PutDesc(out, desc);
    return out;
}

std::vector<uint8_t> EncodeJoinRequest(const Guid& application, const Guid& instance, const PublicKey& key) {
    auto out = Header(Type::JoinRequest);
    PutGuid(out, application);
    PutGuid(out, instance);
    PutKey(out, key);
    return out;
}

std::vector<uint8_t> EncodeJoinAccept(const SessionDesc& desc, const PublicKey& key) {
    auto out = Header(Type::JoinAccept);
    PutDesc(out, desc);
    PutKey(out, key);
    return out;
}

std::vector<uint8_t> EncodeJoinRefused(uint8_t reason) {
    auto out = Header(Type::JoinRefused);
    PutU8(out, reason);
    return out;
}

std::vector<uint8_t> EncodeCreatePlayerRequest(uint32_t requestId, const std::string& shortName,
                                               const std::string& longName) {
    auto out = Header(Type::CreatePlayerRequest);
    PutU32(out, requestId);
    PutName(out, shortName);
    PutName(out, longName);
    return out;
}

// When ok is true the player id must not be 0, or Decode refuses the reply.
std::vector<uint8_t> EncodeCreatePlayerReply(uint32_t requestId, bool ok, uint32_t playerId) {
    auto out = Header(Type::CreatePlayerReply);
    PutU32(out, requestId);
    PutU8(out, ok ? 1 : 0);
    PutU32(out, playerId);
    return out;
}

std::vector<uint8_t> EncodePlayerListRequest(uint32_t requestId) {
    auto out = Header(Type::PlayerListRequest);
    PutU32(out, requestId);
    return out;
}

std::vector<uint8_t> EncodePlayerListReply(uint32_t requestId,
                                           const std::vector<PlayerInfo>& players) {
    auto out = Header(Type::PlayerListReply);
    PutU32(out, requestId);
    // Players beyond the limit are left out without an error, as Decode would refuse the whole
    // reply with a larger count.
    const size_t count = players.size() > size_t(kMaxPlayersLimit) ? kMaxPlayersLimit : players.size();
    PutU8(out, static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        PutU32(out, players[i].id);
        PutName(out, players[i].shortName);
        PutName(out, players[i].longName);
    }
    return out;
}

std::vector<uint8_t> EncodeCookie(uint32_t cookie) {
    auto out = Header(Type::Cookie);
    PutU32(out, cookie);
    return out;
}

std::vector<uint8_t> EncodePing(uint32_t id) {
    auto out = Header(Type::Ping);
    PutU32(out, id);
    return out;
}

std::vector<uint8_t> EncodePong(uint32_t id) {
    auto out = Header(Type::Pong);
    PutU32(out, id);
    return out;
}

// Layout: header, channel, two-byte length, payload, sequence, authentication tag. Returns an
// empty vector for a payload that is empty or too long, so the caller must check before sending.
std::vector<uint8_t> EncodeGameData(const std::vector<uint8_t>& payload, uint8_t channel, uint64_t sequence,
                                    const SessionKey& key) {
    // Stops the build if the sizes used on the wire ever differ from those libsodium reads and
    // writes through the bare pointers below.
    static_assert(crypto_auth_BYTES == kMacBytes && crypto_auth_KEYBYTES == kKeyBytes);
    if (payload.empty() || payload.size() > kMaxGameData) return {};
    auto out = Header(Type::GameData);
    PutU8(out, channel);
    // The length goes low byte first: 300 is sent as 2C 01.
    out.push_back(static_cast<uint8_t>(payload.size() & 0xFF));
    out.push_back(static_cast<uint8_t>(payload.size() >> 8));
    out.insert(out.end(), payload.begin(), payload.end());
    PutU64(out, sequence);
    // The tag covers everything before it, header, channel and sequence included, so a change to
    // any of them shows. Taken before the resize, which makes room for the tag itself.
    const size_t covered = out.size();
    out.resize(covered + kMacBytes);
    crypto_auth(out.data() + covered, out.data(), covered, key.data());
    return out;
}

// Recomputes the tag over all but the last kMacBytes and compares. The size test must come first,
// since size - kMacBytes would wrap around for a shorter packet.
bool GameDataAuthentic(const uint8_t* data, size_t size, const SessionKey& key) {
    if (size < kHeaderSize + kMacBytes) return false;
    return crypto_auth_verify(data + size - kMacBytes, data, size - kMacBytes, key.data()) == 0;
}

// Accepts a packet only when all its fields are valid and fill it exactly. On false, why holds the
// reason and m may be partly filled, so it must not be used.
bool Decode(const uint8_t* data, size_t size, Message& m, std::string& why) {
    why.clear();
    if (!data || size > kMaxPacket) return why = "packet too large", false;
    Reader r{data, size};
    // A packet shorter than four bytes reads as 0 and sets bad, so it too ends here.
    if (r.U32() != kMagic || r.bad) return why = "not a packet of ours", false;
    if (r.U8() != kVersion) return why = "unknown version", false;
    const uint8_t type = r.U8();
    if (r.bad) return why = "truncated header", false;
    // Clears what an earlier packet left in m, so fields this type does not carry hold their
    // defaults.
    m = Message{};
    switch (static_cast<Type>(type)) {
    case Type::EnumRequest:
        m.requestId = r.U32();
        m.application = r.G();
        if (size != kEnumRequestSize) return why = "enumeration request of the wrong size", false;
        // Steps over the padding without looking at it; otherwise the check for trailing bytes
        // would refuse the request.
        r.pos = size;
        break;
    case Type::EnumReply:
        m.requestId = r.U32();
        if (!ReadDesc(r, m.desc, why)) break;
        break;
    case Type::JoinRequest:
        m.application = r.G();
        m.instance = r.G();
        m.publicKey = r.Key();
        break;
    case Type::JoinAccept:
        if (!ReadDesc(r, m.desc, why)) break;
        m.publicKey = r.Key();
        break;
    case Type::JoinRefused: m.reason = r.U8(); break;
    case Type::CreatePlayerRequest:
        m.requestId = r.U32();
        if (!r.Name(m.player.shortName, kPlayerNameMax, why)) break;
        // The result needs no test: a failure sets bad, and the checks after the switch see it.
        r.Name(m.player.longName, kPlayerNameMax, why);
        break;
    case Type::CreatePlayerReply: {
        m.requestId = r.U32();
        const uint8_t ok = r.U8();
        m.playerId = r.U32();
        if (ok > 1) return why = "bad result flag", false;
        m.ok = ok == 1;
        // Tests bad first, because a truncated packet also gives id 0 and should be reported as
        // truncated.
        if (!r.bad && m.ok && m.playerId == 0) return why = "player id 0", false;
        break;
    }
    case Type::PlayerListRequest:
    case Type::Ping:
    case Type::Pong:
    case Type::Cookie: m.requestId = r.U32(); break;
    case Type::PlayerListReply: {
        m.requestId = r.U32();
        const uint8_t count = r.U8();
        if (r.bad) break;
        if (count > kMaxPlayersLimit) return why = "more than 32 players", false;
        // Stops at the first bad entry, so a large count in a short packet adds no more players
        // than the packet holds.
        for (uint8_t i = 0; i < count && !r.bad; ++i) {
            PlayerInfo p;
            p.id = r.U32();
            if (!r.bad && p.id == 0) return why = "player id 0", false;
            if (!r.Name(p.shortName, kPlayerNameMax, why)) break;
            if (!r.Name(p.longName, kPlayerNameMax, why)) break;
            m.players.push_back(std::move(p));
        }
        break;
    }
    // Only the form is checked here, as Decode has no key. Payload and sequence prove nothing
    // about the sender until GameDataAuthentic has passed on the same bytes.
    case Type::GameData: {
        m.channel = r.U8();
        const size_t n = size_t(r.U8()) | (size_t(r.U8()) << 8);
        if (r.bad) break;
        if (m.channel != kChannelReliable && m.channel != kChannelDatagram) return why = "game data on no channel of ours", false;
        // Tested before the copy, so the length field cannot ask for more than kMaxGameData bytes.
        if (n == 0 || n > kMaxGameData) return why = "game data of a bad length", false;
        if (!r.Need(n)) break;
        m.payload.assign(r.p + r.pos, r.p + r.pos + n);
        r.pos += n;
        m.sequence = r.U64();
        if (r.Need(kMacBytes)) r.pos += kMacBytes;  // checked by GameDataAuthentic, with the key
        break;
    }
    default: return why = "unknown packet type " + std::to_string(type), false;
    }
    m.type = static_cast<Type>(type);
    // why is tested before bad because Reader::Name sets both, and its reason says more than
    // "truncated packet".
    if (!why.empty()) return false;
    if (r.bad) return why = "truncated packet", false;
    // Every byte must belong to a field, so a valid packet with anything appended is refused.
    if (r.pos != size) return why = "trailing bytes", false;
    return true;
}

}  // namespace plat::net::wire
