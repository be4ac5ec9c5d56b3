// net_race.cpp - the lockstep race's messages, agreement, input queue and
// session (see net_race.h).
#include "net/net_race.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "net/net_session.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/net/session_transport.h"
#include "platform/net/wire.h"

namespace netrace {
namespace {

// Encode puts this byte first, and Decode refuses a message that starts with anything else before
// it looks at the kind.
constexpr uint8_t kMagic = 0xB7;  // first byte of every message of this race

// Taken from the steady clock, which does not follow changes of the wall clock. Its origin has no
// meaning, so only differences between two calls may be used.
uint64_t NowMs() {
    // Network time limits are real time, also under the headless backend's virtual clock.
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// Least significant byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02
// 01. Reader::U32 puts it together again the same way, and the 64-bit pair works alike.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// A run of consecutive steps: the number of the first, a count in one byte, then one flag byte per
// step. Flags beyond the limit are left out, and the count is that of the bytes really written.
// The limit must fit in a byte.
void PutSteps(std::vector<uint8_t>& out, uint32_t first, const std::vector<uint8_t>& flags) {
    PutU32(out, first);
    const size_t n = flags.size() > kMaxStepsPerDatagram ? kMaxStepsPerDatagram : flags.size();
    PutU8(out, static_cast<uint8_t>(n));
    out.insert(out.end(), flags.begin(), flags.begin() + static_cast<long>(n));
}
// A length byte and then the text without a terminator. The limit counts bytes, not characters.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
    const size_t n = text.size() > kMaxNameBytes ? kMaxNameBytes : text.size();
    PutU8(out, static_cast<uint8_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(n));
}

// Texts as the session transport lets them through: valid UTF-8, no control characters.
bool IsPrintable(const std::string& text) { return plat::net::wire::IsPrintableUtf8(text); }

// Reads a message front to back. The first failure sets bad for good: from then on the number
// reads return 0 and pos stays put, so Decode can read several fields in a row and test bad once.
// It only refers to the bytes, which must outlive it.
struct Reader {
    const std::vector<uint8_t>& b;
    size_t pos = 0;
    bool bad = false;
    // pos never passes the end, so the subtraction cannot wrap; comparing what is left with n also
    // avoids an overflowing pos + n.
    bool Need(size_t n) {
        if (bad || b.size() - pos < n) bad = true;
        return !bad;
    }
    uint8_t U8() { return Need(1) ? b[pos++] : 0; }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(b[pos + i]) << (8 * i);
        pos += 4;
        return v;
    }
    uint64_t U64() {
        if (!Need(8)) return 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(b[pos + i]) << (8 * i);
        pos += 8;
        return v;
    }
    // A run of step flags: the first step, a count within [least, kMaxStepsPerDatagram], the flags.
    bool Steps(uint32_t& first, std::vector<uint8_t>& flags, size_t least, std::string& why) {
        first = U32();
        const size_t n = U8();
        if (bad) return false;
        // The comma expression stores the reason, marks the reader bad and returns false. Runs
        // that simply end too early leave why empty, and Decode then reports them as truncated.
        if (n < least || n > kMaxStepsPerDatagram) return why = "a bad number of steps", bad = true, false;
        if (!Need(n)) return false;
        flags.assign(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos + n));
        pos += n;
        for (uint8_t f : flags)
            if ((f & ~kAllFlags) != 0) return why = "unknown control flags", bad = true, false;
        return true;
    }
    bool Text(std::string& out, std::string& why) {
        const size_t n = U8();
        if (bad) return false;
        if (n > kMaxNameBytes) return why = "text too long", bad = true, false;
        if (!Need(n)) return false;
        out.assign(reinterpret_cast<const char*>(b.data() + pos), n);
        pos += n;
        if (!IsPrintable(out)) return why = "text is not printable", bad = true, false;
        return true;
    }
};

}  // namespace

// Fields carry no tags, so their order and widths here must match Decode exactly; change both
// together. Values sent as one byte keep only their low 8 bits: a car of 300 would arrive as 44.
std::vector<uint8_t> Encode(const Message& m) {
    std::vector<uint8_t> out;
    PutU8(out, kMagic);
    PutU8(out, static_cast<uint8_t>(m.kind));
    switch (m.kind) {
    case Kind::Hello: {
        PutText(out, m.version);
        const size_t n = m.files.size() > kMaxFiles ? kMaxFiles : m.files.size();
        PutU8(out, static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i) {
            PutText(out, m.files[i].name);
            PutU64(out, m.files[i].hash);
        }
        PutU8(out, static_cast<uint8_t>(m.inputDelay));
        break;
    }
    case Kind::Agreed:
        PutU8(out, static_cast<uint8_t>(m.inputDelay));
        PutU32(out, m.roundTripMs);
        PutU32(out, m.jitterMs);
        break;
    case Kind::Ready:
        PutU32(out, m.serial);
        PutU8(out, static_cast<uint8_t>(m.car));
        PutU8(out, static_cast<uint8_t>(m.course));
        PutText(out, m.music);
        break;
    case Kind::Cancel: PutU32(out, m.serial); break;
    case Kind::Step:
        PutU32(out, m.race);
        PutSteps(out, m.step, m.flags);
        PutU32(out, m.ack);
        break;
    case Kind::Check:
        PutU32(out, m.race);
        PutU32(out, m.step);
        PutU64(out, m.hash);
        break;
    case Kind::Bye:
        PutU32(out, m.race);
        PutU8(out, static_cast<uint8_t>(m.reason));
        PutSteps(out, m.step, m.flags);
        break;
    }
    return out;
}

// Checks everything that can be judged from the bytes alone; whether a message fits the moment is
// for Session::Handle. On false, why holds the reason and m may be half filled, so m may be used
// only after true.
bool Decode(const std::vector<uint8_t>& bytes, Message& m, std::string& why) {
    why.clear();
    Reader r{bytes};
    if (r.U8() != kMagic || r.bad) return why = "not a race message", false;
    const uint8_t kind = r.U8();
    m = Message{};
    switch (static_cast<Kind>(kind)) {
    case Kind::Hello: {
        if (!r.Text(m.version, why)) break;
        const size_t n = r.U8();
        if (n > kMaxFiles) return why = "too many files", false;
        // Stops as soon as the reader fails, so a large count in a short message does not add
        // empty entries up to that count.
        for (size_t i = 0; i < n && !r.bad; ++i) {
            FileHash f;
            if (!r.Text(f.name, why)) break;
            f.hash = r.U64();
            m.files.push_back(f);
        }
        if (!why.empty() || r.bad) break;
        m.inputDelay = r.U8();
        // Zero is allowed here, unlike in Agreed below: in a greeting it means that the sender
        // forces no delay, while the delay agreed on must be at least 1.
        if (!r.bad && m.inputDelay > kMaxInputDelay) return why = "an input delay out of range", false;
        break;
    }
    case Kind::Agreed:
        m.inputDelay = r.U8();
        m.roundTripMs = r.U32();
        m.jitterMs = r.U32();
        if (!r.bad && (m.inputDelay < 1 || m.inputDelay > kMaxInputDelay))
            return why = "an input delay out of range", false;
        break;
    case Kind::Ready:
        m.serial = r.U32();
        m.car = r.U8();
        m.course = r.U8();
        if (!r.Text(m.music, why)) break;
        // No music is valid, since a guest's Ready always carries an empty text. Any other text
        // must pass the same test that SendReady applies before sending.
        if (!m.music.empty() && !IsPlainMusicPath(m.music)) return why = "not a music file of the midi folder", false;
        break;
    case Kind::Cancel: m.serial = r.U32(); break;
    case Kind::Step:
        m.race = r.U32();
        // An empty run is valid: SendSteps sends one when it has nothing but an acknowledgement to
        // pass on.
        if (!r.Steps(m.step, m.flags, 0, why)) break;
        m.ack = r.U32();
        break;
    case Kind::Check:
        m.race = r.U32();
        m.step = r.U32();
        m.hash = r.U64();
        break;
    case Kind::Bye: {
        m.race = r.U32();
        const uint8_t reason = r.U8();
        // Tested before the cast, so that the stored reason is one of the four that PeerEnded's
        // switch handles.
        if (!r.bad && (reason < 1 || reason > 4)) return why = "unknown reason", false;
        m.reason = static_cast<ByeReason>(reason);
        r.Steps(m.step, m.flags, 0, why);
        break;
    }
    default: return why = "unknown message " + std::to_string(kind), false;
    }
    m.kind = static_cast<Kind>(kind);
    // The specific reason goes first, as a reader that failed on bad content is marked bad too and
    // would otherwise be reported as truncated.
    if (!why.empty()) return false;
    if (r.bad) return why = "truncated message", false;
    // A message must be used up exactly; left-over bytes mean that the two sides do not share one
    // layout.
    if (r.pos != bytes.size()) return why = "trailing bytes", false;
    return true;
}

// Accepts only a file directly in the midi folder, because the name may come from the other side.
// "midi\a.mid" passes; "midi\..\a.mid" and "midi\sub\a.mid" do not. The comparison is
// case-sensitive, so ".MID" is refused as well.
bool IsPlainMusicPath(const std::string& path) {
    const std::string folder = "midi\\";
    // The folder part has 5 characters, so the path needs at least 10: one character of name
    // before ".mid".
    if (path.size() <= folder.size() + 4 || path.compare(0, folder.size(), folder) != 0) return false;
    const std::string name = path.substr(folder.size());
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".mid") != 0) return false;
    if (name[0] == '.') return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':') return false;
    return IsPrintable(name);
}

// FNV-1a: each byte is mixed in by exclusive or before the multiplication, so the order of the
// bytes matters. Passing an earlier result as the seed continues that hash, and a size of 0
// returns the seed unchanged.
uint64_t Hash64(const void* data, size_t size, uint64_t seed) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t h = seed;
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

FileHash HashFile(const std::string& name) {
    FileHash f{name, 0};
    std::FILE* in = plat::OpenDataFile(name);  // a FIFO among the data would hang the handshake
    if (!in) {
        // A missing file gets a fixed hash instead of an error: two sides that both lack it agree,
        // while one that has it differs from one that does not.
        f.hash = Hash64("missing", 7);
        return f;
    }
    uint64_t h = 0xcbf29ce484222325ULL;
    unsigned char buffer[65536];
    // Each block continues from the hash of the one before, so the result does not depend on how
    // the file is split into reads.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) h = Hash64(buffer, n, h);
    std::fclose(in);
    f.hash = h;
    return f;
}

namespace {
// A message with the peer's names in it; they are bounded, so a line holds them.
std::string Formatted(const char* format, const char* a, const char* b = "") {
    // A format with a single %s leaves b unused, which printf allows. A text that would not fit is
    // cut, still with its terminator.
    char text[512];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}
}  // namespace

// An empty result means agreement; otherwise it is the text for the first difference found. Files
// are matched by name, so the order of the lists does not matter. With a, b here and a, b, c
// there, the first loop finds nothing and the second reports c.
std::string Disagreement(const std::string& myVersion, const std::vector<FileHash>& mine,
                         const std::string& theirVersion, const std::vector<FileHash>& theirs) {
    if (myVersion != theirVersion)
        return Formatted(plat::Tr("net", "プログラムの版が違います (%s / %s)"), myVersion.c_str(), theirVersion.c_str());
    for (const FileHash& f : mine) {
        const FileHash* other = nullptr;
        for (const FileHash& t : theirs)
            if (t.name == f.name) other = &t;
        if (!other || other->hash != f.hash) return Formatted(plat::Tr("net", "データファイルが違います: %s"), f.name.c_str());
    }
    for (const FileHash& t : theirs) {
        bool known = false;
        for (const FileHash& f : mine) known = known || f.name == t.name;
        if (!known) return Formatted(plat::Tr("net", "データファイルが違います: %s"), t.name.c_str());
    }
    return {};
}

// ---------------------------------------------------------------- input queue

InputQueue::InputQueue(int delay_) : delay(delay_ < 0 ? 0 : delay_ > kMaxInputDelay ? kMaxInputDelay : delay_) {
    // The first steps run with no input on both sides.
    for (int s = 0; s < delay; ++s) {
        // With a delay of 3, steps 0, 1 and 2 are filled with zero for both players, and the first
        // real input becomes step 3. Without these entries neither side could run step 0, as
        // nobody sends flags for it.
        local[static_cast<uint32_t>(s)] = 0;
        remote[static_cast<uint32_t>(s)] = 0;
    }
    localPushed = remoteKnown = static_cast<uint32_t>(delay);
}

// Numbers the input in order of the calls, starting at the delay. Called once per step run, it
// places an input `delay` steps after the one about to run, which is the time its flags have to
// reach the peer.
uint32_t InputQueue::PushLocal(uint8_t flags) {
    const uint32_t step = localPushed++;
    local[step] = flags & kAllFlags;
    return step;
}

// False is returned only for a step that cannot be genuine. With 10 steps pushed here and a delay
// of 3, step 13 still passes this test and step 14 is refused. Repeats and gaps return true
// without being stored.
bool InputQueue::PushRemote(uint32_t step, uint8_t flags, std::string& why) {
    // The peer cannot run a step before it has our flags for it, and it sends
    // `delay` steps ahead of what it runs.
    if (step >= localPushed + static_cast<uint32_t>(delay) + 1) {
        why = "step " + std::to_string(step) + " too far ahead";
        return false;
    }
    // Datagrams come late, twice, or after a lost one: only the next step counts.
    if (step != remoteKnown) return true;
    remote[step] = flags & kAllFlags;
    // Advances only when the next step in order arrives, so all steps below it have been received
    // without a gap. SendSteps sends it as the acknowledgement for that reason.
    ++remoteKnown;
    return true;
}

// Uses count, since looking a step up with [] would insert it as zero input.
bool InputQueue::Ready() const { return local.count(next) != 0 && remote.count(next) != 0; }

// Call only after Ready has returned true: a missing step would be read as zero here and the two
// sides would run different input. Erasing what was run keeps the maps to the few steps still
// ahead.
uint32_t InputQueue::Pop(uint8_t& l, uint8_t& r) {
    l = local[next];
    r = remote[next];
    local.erase(next);
    remote.erase(next);
    return next++;
}

// ---------------------------------------------------------------- link

namespace {

// Ties the race to one member of the transport. It borrows the transport, which must outlive the
// link.
class TransportLink : public Link {
public:
    explicit TransportLink(plat::net::Transport& t) : transport(t) {}
    bool Send(const std::vector<uint8_t>& bytes) override { return transport.SendGameData(bytes); }
    bool SendDatagram(const std::vector<uint8_t>& bytes) override { return transport.SendGameDatagram(bytes); }
    bool Receive(std::vector<uint8_t>& bytes) override { return transport.ReceiveGameData(bytes, member); }
    // A different current member counts as gone too, so a guest who joins later is not taken for
    // the one this race was agreed with.
    bool Gone() const override { return transport.PeerGone(member) || transport.Member() != member; }
    bool Silent() const override { return transport.PeerSilent(); }
    bool MeasureRoundTrip(uint32_t& meanMs, uint32_t& jitterMs) override {
        plat::net::Transport::RoundTrip r;
        // On failure both outputs stay untouched, and Agree falls back to the default delay.
        if (!transport.MeasureRoundTrip(kRoundTripSamples, 2000, r)) return false;
        meanMs = r.meanMs;
        jitterMs = r.jitterMs;
        return true;
    }
    void Drop() override { transport.DropMembers(member); }

private:
    plat::net::Transport& transport;
    // The member this link speaks with: on the host, the guest that was there
    // when the link was made; a later guest is another link's.
    uint32_t member = transport.Member();
};

}  // namespace

// Null when no session is open, so the caller must test it. The link refers to the session's
// transport without owning it.
std::unique_ptr<Link> SessionLink() {
    if (!netSession.dp || !netSession.dp->IsOpen()) return nullptr;
    return std::make_unique<TransportLink>(*netSession.dp);
}

// ---------------------------------------------------------------- session

Session::Session(std::unique_ptr<Link> link_, bool host_, SessionOptions options_)
    : link(std::move(link_)), host(host_), options(options_) {
    // The limits keep the value within what the peer's Decode accepts; a larger one would get our
    // greeting refused. Zero stays zero and leaves the choice to the measured link.
    if (options.inputDelay < 0) options.inputDelay = 0;
    if (options.inputDelay > kMaxInputDelay) options.inputDelay = kMaxInputDelay;
    lastHeardMs = NowMs();
}

// Keeps the text for later and hands the outcome back, so that a caller can record and return in
// one statement.
Outcome Session::Fail(Outcome o, const std::string& text) {
    why = text;
    return o;
}

// Applies one decoded message, either fresh from Drain or held back and replayed by BeginRace. A
// message of another race is dropped with Ok, because late ones are normal; BadData is for what a
// peer following the protocol would not send.
Outcome Session::Handle(const Message& m) {
    switch (m.kind) {
    case Kind::Hello:
        if (helloSeen) return Fail(Outcome::BadData, "a second greeting");
        helloSeen = true;
        peerHello = m;
        return Outcome::Ok;
    case Kind::Agreed:
        if (host) return Fail(Outcome::BadData, "the guest chose the input delay");
        if (agreedSeen) return Fail(Outcome::BadData, "a second choice of the input delay");
        agreedSeen = true;
        agreedDelay = m.inputDelay;
        roundTripMs = m.roundTripMs;
        jitterMs = m.jitterMs;
        return Outcome::Ok;
    case Kind::Ready:
        // The guest chooses only its car; course and music are the host's, and SendReady on a
        // guest leaves them unset.
        if (host && (m.course != 0 || !m.music.empty()))
            return Fail(Outcome::BadData, "the guest chose a course");
        // A newer Ready replaces the one before. Its serial is what a later Cancel must name to
        // have any effect.
        peerReadyHeld = true;
        peerReady = m;
        return Outcome::Ok;
    case Kind::Cancel:
        // The Cancel crossed our start: we had already begun the race it withdraws. It then counts
        // as the peer leaving. peerReady still holds the serial, as BeginRace clears only the held
        // flag.
        if (inRace && m.serial == peerReady.serial) {
            peerLeft = true;
            peerReason = ByeReason::Left;
        } else if (peerReadyHeld && m.serial == peerReady.serial) {
            peerReadyHeld = false;
            // What was held back belonged to the choice now withdrawn, and must not be replayed
            // into the next race.
            early.clear();
        }
        return Outcome::Ok;
    case Kind::Step: {
        if (!inRace) return HoldEarly(m);
        if (m.race != raceId) return Outcome::Ok;  // of an earlier race: its tail
        return TakeSteps(m);
    }
    case Kind::Check: {
        if (!inRace) return HoldEarly(m);
        if (m.race != raceId) return Outcome::Ok;
        if (m.step % kCheckInterval != 0) return Fail(Outcome::BadData, "a check between checks");
        const auto mine = myChecks.find(m.step);
        // Whichever hash comes second triggers the comparison. Here ours was first and waited in
        // myChecks; in the other case the peer's waits in peerChecks until CheckState reaches that
        // step.
        if (mine != myChecks.end()) {
            const bool same = mine->second == m.hash;
            myChecks.erase(mine);
            if (!same) return Fail(Outcome::Desync, "desync at step " + std::to_string(m.step));
            return Outcome::Ok;
        }
        // The peer may be a few steps ahead of us, never far.
        if (m.step > StepsRun() + static_cast<uint32_t>(2 * agreedDelay + kCheckInterval) ||
            peerChecks.size() > 8)
            return Fail(Outcome::BadData, "a check too far ahead");
        peerChecks[m.step] = m.hash;
        return Outcome::Ok;
    }
    case Kind::Bye:
        if (!inRace) return HoldEarly(m);
        if (m.race != raceId) return Outcome::Ok;
        // The steps in a Bye are queued before the peer is marked as gone, so NextStep can still
        // run them.
        if (const Outcome o = TakeSteps(m); o != Outcome::Ok) return o;
        peerLeft = true;
        peerReason = m.reason;
        // A desync ends the race at once; otherwise the steps already here still run.
        if (m.reason == ByeReason::Desync) return PeerEnded();
        return Outcome::Ok;
    }
    return Outcome::Ok;
}

Outcome Session::TakeSteps(const Message& m) {
    if (m.kind == Kind::Step) {
        // The acknowledgement is the number of the next step the peer lacks, so it can at most
        // equal the count we have pushed.
        if (m.ack > queue->LocalPushed()) return Fail(Outcome::BadData, "steps acknowledged before they were sent");
        // Drops all steps below the acknowledged one: with 5 to 9 waiting and an acknowledgement
        // of 8, steps 8 and 9 remain. An old, lower acknowledgement removes nothing.
        unacked.erase(unacked.begin(), unacked.lower_bound(m.ack));
    }
    for (size_t i = 0; i < m.flags.size(); ++i) {
        std::string w;
        if (!queue->PushRemote(m.step + static_cast<uint32_t>(i), m.flags[i], w)) return Fail(Outcome::BadData, w);
    }
    return Outcome::Ok;
}

// Sends all unacknowledged steps again, oldest first and up to the limit, so a lost datagram is
// made good by the next one. The receiver numbers the flags from m.step upward; that works because
// unacked has no gaps, being filled in order and emptied from the front.
void Session::SendSteps() {
    Message m;
    m.kind = Kind::Step;
    m.race = raceId;
    m.ack = queue->RemoteKnown();
    m.step = unacked.empty() ? queue->LocalPushed() : unacked.begin()->first;
    for (const auto& [step, flags] : unacked) {
        if (m.flags.size() >= kMaxStepsPerDatagram) break;
        m.flags.push_back(flags);
    }
    // With nothing unacknowledged the datagram still says what we have.
    link->SendDatagram(Encode(m));
    lastSentMs = NowMs();
}

// The peer starts its race as soon as it has both choices, which may be well
// before we start ours (our course is still loading, its Ready was late): what
// it sends of its race meanwhile waits here until BeginRace, instead of being
// taken for the tail of an earlier race.
Outcome Session::HoldEarly(const Message& m) {
    if (!peerReadyHeld) return Outcome::Ok;  // of an earlier race: its tail
    // Bounds what a peer can make us store while our race has not begun.
    if (early.size() >= kMaxEarly) return Fail(Outcome::BadData, "too much of a race before it began");
    early.push_back(m);
    return Outcome::Ok;
}

// Takes in what has arrived without waiting, and stops at the first message that cannot be read or
// that ends the race. It does not look at whether the link is lost; PeerEnded does that.
Outcome Session::Drain() {
    // BeginRace returns nothing, so a failure among the messages it replayed is reported here,
    // once.
    if (earlyOutcome != Outcome::Ok) {
        const Outcome o = earlyOutcome;
        earlyOutcome = Outcome::Ok;
        return o;
    }
    std::vector<uint8_t> bytes;
    // The limit keeps a steady stream of messages from holding the caller here; the rest waits for
    // the next call.
    for (int n = 0; n < 1024 && link->Receive(bytes); ++n) {
        lastHeardMs = NowMs();
        Message m;
        std::string w;
        if (!Decode(bytes, m, w)) return Fail(Outcome::BadData, w);
        const Outcome o = Handle(m);
        if (o != Outcome::Ok) return o;
    }
    return Outcome::Ok;
}

// The reason the peer gave comes before the state of the link, since a peer that said goodbye
// usually drops the link soon after, and its reason says more.
Outcome Session::PeerEnded() {
    if (peerLeft) {
        switch (peerReason) {
        case ByeReason::Desync: return Fail(Outcome::Desync, "the other side saw a desync");
        case ByeReason::TimedOut: return Fail(Outcome::TimedOut, "the other side heard nothing from us");
        case ByeReason::BadData: return Fail(Outcome::BadData, "the other side could not read our data");
        case ByeReason::Left: return Fail(Outcome::PeerLeft, "the other side left the race");
        }
    }
    if (link->Gone()) {
        if (link->Silent()) return Fail(Outcome::TimedOut, "the other side's link went silent");
        return Fail(Outcome::PeerLeft, "the other side left the session");
    }
    return Outcome::Ok;
}

// Reads first and judges the link afterwards, so that a goodbye already received is not reported
// as a mere loss of the link.
Outcome Session::Poll() {
    const Outcome o = Drain();
    return o != Outcome::Ok ? o : PeerEnded();
}

// The steps needed to cover the round trip plus its jitter, rounded up: a cover of exactly kStepMs
// gives 1, one millisecond more gives 2. The limits are applied after that.
int PickInputDelay(uint32_t roundTripMs, uint32_t jitterMs) {
    const uint32_t cover = roundTripMs + jitterMs;
    int steps = static_cast<int>((cover + kStepMs - 1) / kStepMs);
    if (steps < kMinAgreedDelay) steps = kMinAgreedDelay;
    if (steps > kMaxAgreedDelay) steps = kMaxAgreedDelay;
    return steps;
}

// Both sides greet each other and compare versions and files, each refusing on its own. Then the
// host settles the input delay and the guest waits to be told. On any result but Ok, message holds
// the reason.
Outcome Session::Agree(const std::string& version, const std::vector<FileHash>& files,
                       const std::function<bool()>& giveUp, std::string& message) {
    Message hello;
    hello.kind = Kind::Hello;
    hello.version = version;
    hello.files = files;
    hello.inputDelay = options.inputDelay;
    // Sent once per session, whenever the first agreement starts. A host may have
    // nobody to send to yet: it tries again until a member is there. The other
    // side answers when its player comes to the race, so the wait has no time
    // limit of its own; giveUp (the player's cancel) and a lost session end it.
    for (;;) {
        // helloSent belongs to the session, so a new attempt after a cancel does not greet again;
        // the peer would take a second greeting for bad data.
        if (!helloSent) helloSent = link->Send(Encode(hello));
        Outcome o = Drain();
        if (o != Outcome::Ok) return message = why, o;
        // A peer that refuses us leaves at once: its greeting still counts.
        if (helloSeen) break;
        // A missing peer counts as lost only once our greeting has gone out; before that, a host
        // may simply be waiting for its guest.
        if (helloSent && (o = PeerEnded()) != Outcome::Ok) return message = why, o;
        if (giveUp && giveUp()) return message = "cancelled", Outcome::Quit;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    message = Disagreement(version, files, peerHello.version, peerHello.files);
    if (!message.empty()) {
        why = message;
        return Outcome::Refused;
    }
    if (host) {
        // Our forced delay wins; else the link decides.
        Message agreed;
        agreed.kind = Kind::Agreed;
        if (options.inputDelay > 0) {
            agreed.inputDelay = options.inputDelay;
        } else if (link->MeasureRoundTrip(agreed.roundTripMs, agreed.jitterMs)) {
            agreed.inputDelay = PickInputDelay(agreed.roundTripMs, agreed.jitterMs);
        } else {
            agreed.inputDelay = kDefaultInputDelay;
        }
        agreedDelay = agreed.inputDelay;
        roundTripMs = agreed.roundTripMs;
        jitterMs = agreed.jitterMs;
        link->Send(Encode(agreed));
    } else {
        for (;;) {
            Outcome o = Poll();
            if (o != Outcome::Ok) return message = why, o;
            // The choice may have arrived together with the greeting and been taken in by the loop
            // above, in which case this ends on the first pass.
            if (agreedSeen) break;
            if (giveUp && giveUp()) return message = "cancelled", Outcome::Quit;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return Outcome::Ok;
}

// Each call uses a new serial, so choosing again replaces the earlier choice at the peer, and the
// race id is built from the serials.
void Session::SendReady(int car, int course, const std::string& music) {
    Message m;
    m.kind = Kind::Ready;
    m.serial = ++mySerial;
    m.car = car;
    if (host) {
        m.course = course;
        // An unsuitable path is sent as no music, because the peer would refuse the whole message
        // over it.
        m.music = IsPlainMusicPath(music) ? music : "";
    }
    link->Send(Encode(m));
}

// Withdraws the latest Ready. The peer ignores it if the serial is not that of the Ready it holds.
void Session::SendCancel() {
    Message m;
    m.kind = Kind::Cancel;
    m.serial = mySerial;
    link->Send(Encode(m));
}

// Leaves the peer's Ready held for BeginRace, which needs its serial. On the host, course and
// music are not touched, as they are its own choice.
Outcome Session::WaitReady(int& car, int& course, std::string& music, const std::function<bool()>& giveUp) {
    for (;;) {
        const Outcome o = Poll();
        if (o != Outcome::Ok) return o;
        if (peerReadyHeld) break;
        if (giveUp && giveUp()) return Outcome::Quit;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    car = peerReady.car;
    if (!host) {
        course = peerReady.course;
        music = peerReady.music;
    }
    return Outcome::Ok;
}

// Call after our SendReady and a successful WaitReady, as both serials go into the race id.
void Session::BeginRace() {
    const uint32_t hostSerial = host ? mySerial : peerReady.serial;
    const uint32_t guestSerial = host ? peerReady.serial : mySerial;
    // Both sides compute the same id because each serial is placed by role, not by whose it is.
    // Host serial 2 and guest serial 3 give 0x80020003.
    raceId = (hostSerial << 16) ^ (guestSerial & 0xFFFF) ^ 0x80000000u;
    peerReadyHeld = false;
    // Must be set, and the queue made, before the held messages are replayed: outside a race
    // Handle would pass them to HoldEarly, which would now drop them.
    inRace = true;
    longWaits = longestWaitMs = 0;
    peerLeft = false;
    queue = std::make_unique<InputQueue>(agreedDelay);
    unacked.clear();
    myChecks.clear();
    peerChecks.clear();
    // Starts the silence limit afresh, so that time spent loading the course does not count
    // against the peer.
    lastHeardMs = NowMs();
    std::vector<Message> held;
    held.swap(early);
    for (const Message& m : held) {
        // The first failure ends the replay and is kept for the next Drain to return.
        earlyOutcome = Handle(m);
        if (earlyOutcome != Outcome::Ok) break;
    }
}

// Call once for each step, within a race. If the calls stop, the queue runs out of local input and
// NextStep has nothing to run.
void Session::SendLocal(uint8_t flags) {
    // The peer refuses a whole message over one unknown bit, so the copy kept for sending is
    // masked just as the queue masks its own.
    flags &= kAllFlags;
    unacked[queue->PushLocal(flags)] = flags;
    SendSteps();
}

// Waits until both players' flags for the next step are here. Loss of the peer, giveUp and the
// time limit are looked at only while the step is incomplete, so input already here is run first.
Outcome Session::NextStep(uint8_t& player1, uint8_t& player2, const std::function<void(uint32_t)>& whileWaiting,
                          const std::function<bool()>& giveUp) {
    const uint64_t start = NowMs();
    for (int spins = 0;; ++spins) {
        // Steps already here still run when the other side has left after sending them.
        Outcome o = Drain();
        if (o != Outcome::Ok) return o;
        if (queue->Ready()) break;
        o = PeerEnded();
        if (o != Outcome::Ok) return o;
        if (giveUp && giveUp()) return Fail(Outcome::Quit, "we left the race");
        // Read after Drain, so it is not earlier than lastHeardMs and the unsigned difference
        // cannot wrap.
        const uint64_t now = NowMs();
        if (now - lastHeardMs > options.timeoutMs)
            return Fail(Outcome::TimedOut, "nothing from the other side for " +
                                               std::to_string(options.timeoutMs / 1000.0).substr(0, 4) + " s");
        // What the peer may have lost goes again; our acknowledgement with it.
        if (now - lastSentMs >= kResendMs) SendSteps();
        if (whileWaiting) whileWaiting(static_cast<uint32_t>(now - start));
        // The first 50 passes only yield, to catch flags that are just arriving; after that a pass
        // sleeps a millisecond to spare the processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(spins < 50 ? 0 : 1));
    }
    const uint32_t waited = static_cast<uint32_t>(NowMs() - start);
    // Only waits longer than a whole step are counted, while the longest is kept whatever its
    // length.
    if (waited > static_cast<uint32_t>(kStepMs)) ++longWaits;
    longestWaitMs = std::max(longestWaitMs, waited);
    uint8_t mine = 0, theirs = 0;
    queue->Pop(mine, theirs);
    // The host is player 1 on both machines. Were each side to put itself first, the two would run
    // different races from the same input.
    player1 = host ? mine : theirs;
    player2 = host ? theirs : mine;
    return Outcome::Ok;
}

// Compares the race's state on both sides at every kCheckInterval-th step. A difference may show
// at once, or only later in Handle when the peer's hash arrives.
Outcome Session::CheckState(uint32_t step, uint64_t hash) {
    if (step % kCheckInterval != 0) return Outcome::Ok;
    Message m;
    m.kind = Kind::Check;
    m.race = raceId;
    m.step = step;
    m.hash = hash;
    // Sent before comparing, so that the peer can find a difference by itself.
    link->Send(Encode(m));
    const auto theirs = peerChecks.find(step);
    if (theirs != peerChecks.end()) {
        const bool same = theirs->second == hash;
        peerChecks.erase(theirs);
        if (!same) return Fail(Outcome::Desync, "desync at step " + std::to_string(step));
        return Outcome::Ok;
    }
    myChecks[step] = hash;
    // Ours wait for the peer's; drop the old ones the peer can no longer answer.
    while (myChecks.size() > 8) myChecks.erase(myChecks.begin());
    return Outcome::Ok;
}

// Does nothing outside a race, so a second call is harmless. Afterwards there is no queue until
// BeginRace makes a new one; the agreed delay stays for the next race.
void Session::EndRace(ByeReason reason) {
    if (!inRace) return;
    Message m;
    m.kind = Kind::Bye;
    m.race = raceId;
    m.reason = reason;
    // Our last steps ride along reliably: the peer may still need them to run
    // what we ran.
    m.step = unacked.empty() ? queue->LocalPushed() : unacked.begin()->first;
    for (const auto& [step, flags] : unacked) {
        if (m.flags.size() >= kMaxStepsPerDatagram) break;
        m.flags.push_back(flags);
    }
    // Goes out before the link may be dropped below, while there is still a member to send it to.
    link->Send(Encode(m));
    // A peer whose link failed is let go, so that it can join again at once.
    if (reason == ByeReason::TimedOut) link->Drop();
    inRace = false;
    queue.reset();
    unacked.clear();
    myChecks.clear();
    peerChecks.clear();
}

}  // namespace netrace
