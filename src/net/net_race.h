// net_race.h - the two-player race across two machines in lockstep: the
// messages the two programs exchange over the session's game channel, the
// agreement on version and data files, the queue of both players' control
// flags with its fixed input delay, the state checks, and the session object
// that waits for all of it with its time limits.
//
// Each machine runs the whole race; only the four control flags of each player
// cross the wire, with their step number. The flags read in the frame of step n
// are for step n + delay; steps 0 .. delay-1 run with no input on both sides.
// A step runs only when both players' flags for it are present. Steps travel as
// datagrams, each carrying every step the peer has not yet acknowledged, so a
// lost one costs nothing; what is not acknowledged goes again while we wait.
// The host picks the delay from the round trip it measures at the greeting.
//
// Everything the peer sends is checked before it is used: sizes, ranges, step
// order, texts (printable, bounded), the music path (a plain file of the midi
// folder). A peer that breaks the rules ends the race like a lost connection.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/session_transport.h"

namespace netrace {

// What both sides must agree on besides the data files: the program and this protocol.
constexpr const char* kProgramVersion = "korrin 1.0 / vs 2";

constexpr int kStepMs = 50;                // one step at 20 frames per second
constexpr int kDefaultInputDelay = 3;      // steps, when no round trip could be measured
constexpr int kMinAgreedDelay = 2;         // the range the host picks from
constexpr int kMaxAgreedDelay = 10;
constexpr int kMaxInputDelay = 20;         // what --net-input-delay may force
constexpr int kCheckInterval = 20;         // a state check every this many steps
constexpr uint32_t kDefaultTimeoutMs = plat::net::kOutageLimitMs;  // silence beyond it ends the race
constexpr uint32_t kWaitCaptionMs = 500;   // a late step shows "通信待ち" after this
constexpr uint32_t kResendMs = 50;         // unacknowledged steps go again this often while we wait
constexpr size_t kMaxStepsPerDatagram = 48;  // more than the lockstep can leave unacknowledged
constexpr int kRoundTripSamples = 10;

// The delay the host picks: the smallest number of steps that covers the
// measured round trip plus its jitter, within kMinAgreedDelay..kMaxAgreedDelay.
int PickInputDelay(uint32_t roundTripMs, uint32_t jitterMs);

// The four control flags of one step in a byte.
enum Flag : uint8_t { kThrottle = 1, kBrake = 2, kLeft = 4, kRight = 8 };
constexpr uint8_t kAllFlags = 15;

struct FileHash {
    std::string name;
    uint64_t hash = 0;
    bool operator==(const FileHash&) const = default;
};

enum class Kind : uint8_t { Hello = 1, Ready = 2, Cancel = 3, Step = 4, Check = 5, Bye = 6, Agreed = 7 };

// Why a side leaves a race (Bye).
enum class ByeReason : uint8_t { Left = 1, Desync = 2, TimedOut = 3, BadData = 4 };

struct Message {
    Kind kind = Kind::Hello;
    // Hello (inputDelay: the delay this side's player forces, 0 for none), Agreed
    // (the host's choice, with the round trip it measured)
    std::string version;
    std::vector<FileHash> files;
    int inputDelay = 0;
    uint32_t roundTripMs = 0, jitterMs = 0;
    // Ready: serial counts the sender's selections; the host's also carries course and music
    uint32_t serial = 0;
    int car = 0, course = 0;
    std::string music;
    // Step, Check, Bye: a Step carries the flags of steps step .. step+n-1 and
    // says that the sender has ours below ack; a Bye carries the sender's last
    // unacknowledged steps the same way.
    uint32_t race = 0;
    uint32_t step = 0;
    std::vector<uint8_t> flags;
    uint32_t ack = 0;
    uint64_t hash = 0;
    ByeReason reason = ByeReason::Left;
};

constexpr size_t kMaxFiles = 64;
constexpr size_t kMaxNameBytes = 64;

std::vector<uint8_t> Encode(const Message& m);
// False, with the reason, for anything but one well-formed message within the limits.
bool Decode(const std::vector<uint8_t>& bytes, Message& out, std::string& why);

// A music path as a peer may name it: "midi\" + a plain .mid file name.
bool IsPlainMusicPath(const std::string& path);

// 64-bit FNV-1a.
uint64_t Hash64(const void* data, size_t size, uint64_t seed = 0xcbf29ce484222325ULL);
// The hash of a file's bytes; a missing file hashes as the empty name "missing".
FileHash HashFile(const std::string& name);
// Empty when both sides agree; otherwise the message that names what differs.
std::string Disagreement(const std::string& myVersion, const std::vector<FileHash>& mine,
                         const std::string& theirVersion, const std::vector<FileHash>& theirs);

// The flags of both players, step by step. No I/O: the session feeds it.
class InputQueue {
public:
    explicit InputQueue(int delay);
    // The local flags read in this frame; returns the step they are for.
    uint32_t PushLocal(uint8_t flags);
    // The peer's flags for a step: one already known is ignored, one beyond the
    // next expected too (it comes again); false (with why) for a step further
    // ahead than the rules allow.
    bool PushRemote(uint32_t step, uint8_t flags, std::string& why);
    // The peer's flags are known for the steps below this.
    uint32_t RemoteKnown() const { return remoteKnown; }
    uint32_t LocalPushed() const { return localPushed; }
    // Both players' flags for the next step are present.
    bool Ready() const;
    // Takes the next step's flags (Ready() must hold); returns its number.
    uint32_t Pop(uint8_t& local, uint8_t& remote);
    uint32_t NextStep() const { return next; }
    int Delay() const { return delay; }

private:
    int delay;
    uint32_t next = 0;          // the step to run next
    uint32_t localPushed = 0;   // local flags are known for steps below this
    uint32_t remoteKnown = 0;   // remote flags are known for steps below this
    std::map<uint32_t, uint8_t> local, remote;
};

// What the session runs on: the game channel of an open session (or a test's pipe).
class Link {
public:
    virtual ~Link() = default;
    // Reliable and in order.
    virtual bool Send(const std::vector<uint8_t>& bytes) = 0;
    // Once, unsequenced: may be lost, late or twice.
    virtual bool SendDatagram(const std::vector<uint8_t>& bytes) { return Send(bytes); }
    virtual bool Receive(std::vector<uint8_t>& bytes) = 0;
    virtual bool Gone() const = 0;
    // Gone without a goodbye: the link went silent.
    virtual bool Silent() const { return false; }
    // Host: the round trip to the peer; false when it cannot be measured.
    virtual bool MeasureRoundTrip(uint32_t& meanMs, uint32_t& jitterMs) {
        (void)meanMs, (void)jitterMs;
        return false;
    }
    // Lets go of a peer whose link failed, so that it can join afresh.
    virtual void Drop() {}
};
// The link over the library's open session (netSession), null when none is open.
std::unique_ptr<Link> SessionLink();

enum class Outcome {
    Ok,        // the step's flags are here / the wait succeeded
    PeerLeft,  // the other side left the race or the session
    TimedOut,  // nothing from the other side for the time limit: the connection is lost
    Desync,    // the state checks differ
    BadData,   // the other side broke the rules
    Refused,   // version or data files differ
    Quit,      // our own side gave up (quit, cancel)
};

struct SessionOptions {
    int inputDelay = 0;  // forced on both sides when this side hosts; 0: picked from the link
    uint32_t timeoutMs = kDefaultTimeoutMs;
};

// One side of the session: the host plays player 1, the guest player 2.
class Session {
public:
    Session(std::unique_ptr<Link> link, bool host, SessionOptions options);

    bool IsHost() const { return host; }
    int LocalPlayer() const { return host ? 1 : 2; }
    const SessionOptions& Options() const { return options; }

    // Exchanges version, file hashes and settings (ours goes out once); Refused
    // with the message naming the file. Waits for the peer's as long as giveUp
    // allows. Then the host measures the round trip, picks the input delay (or
    // takes the one it was told to use) and tells the guest, which waits for it.
    Outcome Agree(const std::string& version, const std::vector<FileHash>& files,
                  const std::function<bool()>& giveUp, std::string& message);

    // Selection. Ours goes out; then the peer's latest selection is awaited.
    // The host's selection carries course and music.
    void SendReady(int car, int course, const std::string& music);
    void SendCancel();
    // Waits for the peer's Ready (kept if it came earlier); giveUp is asked while
    // waiting. Filled in: the peer's car, and on the guest course and music.
    Outcome WaitReady(int& car, int& course, std::string& music, const std::function<bool()>& giveUp);

    // The race. Begin after both selections are known.
    void BeginRace();
    // The local flags of this frame go out (for step now + delay).
    void SendLocal(uint8_t flags);
    // Waits for both players' flags of the next step. whileWaiting(ms) is called
    // now and then while the step is late; giveUp is asked too.
    Outcome NextStep(uint8_t& player1, uint8_t& player2, const std::function<void(uint32_t)>& whileWaiting,
                     const std::function<bool()>& giveUp);
    // The state hash after a step; every kCheckInterval steps it goes to the peer.
    // Desync when a hash of the peer's differs from ours.
    Outcome CheckState(uint32_t step, uint64_t hash);
    // We leave the race (the reason goes to the peer).
    void EndRace(ByeReason reason);
    uint32_t StepsRun() const { return queue ? queue->NextStep() : 0; }
    // What Agree settled: the input delay both sides use, and the round trip the
    // host measured (0 when it could not, or the delay was forced).
    int InputDelay() const { return agreedDelay; }
    uint32_t RoundTripMs() const { return roundTripMs; }
    uint32_t JitterMs() const { return jitterMs; }
    // Steps of the race that waited longer than one frame for the other side's
    // flags, and the longest wait (ms).
    uint32_t LongWaits() const { return longWaits; }
    uint32_t LongestWaitMs() const { return longestWaitMs; }

    // Takes what waits on the link; not Ok when the race or session is over.
    Outcome Poll();
    const std::string& Why() const { return why; }

private:
    Outcome Handle(const Message& m);
    Outcome Drain();      // what waits on the link
    Outcome HoldEarly(const Message& m);  // a race message before our race began
    Outcome PeerEnded();  // the peer left, said why, or its session is gone
    Outcome Fail(Outcome o, const std::string& text);
    Outcome TakeSteps(const Message& m);  // the flags a Step or Bye carries
    void SendSteps();                     // our unacknowledged flags, as a datagram

    std::unique_ptr<Link> link;
    bool host;
    SessionOptions options;
    std::string why;
    uint64_t lastHeardMs = 0;

    bool helloSent = false, helloSeen = false;
    Message peerHello;
    bool agreedSeen = false;
    int agreedDelay = kDefaultInputDelay;
    uint32_t roundTripMs = 0, jitterMs = 0;

    uint32_t mySerial = 0;
    bool peerReadyHeld = false;
    Message peerReady;
    uint32_t raceId = 0;  // of the race under way (0: none)
    bool inRace = false;
    std::unique_ptr<InputQueue> queue;
    std::map<uint32_t, uint8_t> unacked;  // our flags the peer has not acknowledged
    uint64_t lastSentMs = 0;
    uint32_t longWaits = 0, longestWaitMs = 0;
    std::map<uint32_t, uint64_t> myChecks, peerChecks;
    bool peerLeft = false;
    ByeReason peerReason = ByeReason::Left;
    // The peer's race messages that came before our BeginRace, and what handling
    // them there gave (reported by the next Drain).
    static constexpr size_t kMaxEarly = 256;
    std::vector<Message> early;
    Outcome earlyOutcome = Outcome::Ok;
};

}  // namespace netrace
