// mci_device.cpp - the command-string device: a sequencer that plays Standard
// MIDI Files through FluidSynth into our mixer, and the CD and movie devices that
// this machine does not have.
//
// The SoundFont is loaded off the calling thread (headless: before Start returns,
// so runs repeat exactly). A piece ends after its measured length; without a
// SoundFont the sequencer keeps the same state and timing, silently.
//
// The sequencer is ours: the file is read and its events listed when it opens,
// and rendering sends each event to the synth on its own frame, so the audio
// thread never parses, allocates or touches a file.
//
// Threads: commands come from the game and main threads, rendering from the
// audio thread; both take midiLock, commands only briefly. The end of a piece is
// noticed while rendering and posted to the main window by the worker thread
// (real outputs) or by the headless pump, never from inside the audio callback.
#include <fluidsynth.h>
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_local.h"
#include "platform/audio/mci.h"
#include "platform/audio/smf.h"
#include "platform/audio/soundfont_samples.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace plat::audio {

namespace {

constexpr size_t kMaxMidiFile = 4u << 20;
// Background level: about -20 dBFS RMS for a General MIDI piece, leaving room
// for the effects above it.
constexpr double kSynthGain = 0.25;
constexpr intptr_t kSequencerDeviceId = 1;

struct Sequencer {
    bool open = false;
    std::string alias;
    SmfInfo info;  // the piece as read when it opened: its events and length
    bool playing = false;
    bool notifyPending = false;
    uint64_t positionFrames = 0;
    size_t nextEvent = 0;  // first event not yet sent to the synth
};

std::mutex midiLock;
Sequencer seq;                       // guarded by midiLock
fluid_settings_t* settings = nullptr;
fluid_synth_t* synth = nullptr;      // with a SoundFont, else null (timing only)
std::string loadedFont;              // what synth holds; kept across restarts
std::string deferredFont;            // headless: loaded when music is first needed
std::atomic<bool> ready{false};
std::atomic<bool> running{false};
bool realTimeNotify = false;
std::thread worker;
std::atomic<uint32_t> endsRaised{0};  // pieces that ended with "notify"
uint32_t endsPosted = 0;
float musicBlock[2 * detail::kMaxBlock];
// Real outputs only: after two seconds in which nothing sounded (no piece
// playing, no voice, the reverb's tail died away below anything a 16-bit sample
// can hold) the synth rests instead of rendering silence 48,000 times a second.
// Nothing compares a real output sample by sample, and what resting leaves out
// is inaudible: the phase of the effects' slow modulation. Headless runs (the
// compared WAVs) always render. Guarded by midiLock.
uint64_t quietFrames = 0;
constexpr uint64_t kQuietBeforeRest = 2 * uint64_t(kOutputRate);
constexpr float kInaudible = 1.0f / 65536.0f;

uint64_t MsToFrames(uint64_t ms) { return ms * uint64_t(kOutputRate) / 1000; }

void FluidLog(int level, const char* message, void*) {
    char line[512];
    std::snprintf(line, sizeof line, "FluidSynth%s: %s\n", level <= FLUID_ERR ? " error" : "", message);
    plat::DebugOut(line);
}

void QuietFluid() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, FluidLog, nullptr);
        fluid_set_log_function(FLUID_ERR, FluidLog, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

// FluidSynth built with OpenMP reads a font's samples in a parallel region,
// which leaves a worker per core idle for the rest of the run; the work is a
// pass over the sample headers, and this thread does it alone just as well.
void OneLoaderThread() {
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) set(1);
}

// Makes a synth with the SoundFont; null (logged) when it cannot be read.
fluid_synth_t* LoadSynth(const std::string& font) {
    if (font.empty()) return nullptr;
    QuietFluid();
    if (settings == nullptr) {
        settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", kOutputRate);
        fluid_settings_setnum(settings, "synth.gain", kSynthGain);
        fluid_settings_setint(settings, "synth.cpu-cores", 1);
    }
    // FluidSynth opens the file itself and would wait for ever on a FIFO: the
    // game's opener looks at it first and refuses anything but a regular file.
    FILE* probe = plat::OpenDataFile(font);
    fluid_synth_t* s = probe != nullptr ? new_fluid_synth(settings) : nullptr;
    if (probe != nullptr) std::fclose(probe);
    if (s != nullptr) {
        detail::AddSampleTrackingLoader(s, settings);
        OneLoaderThread();
        if (fluid_synth_sfload(s, font.c_str(), 1) != FLUID_FAILED) {
            detail::ReleaseFreshSamples(font);
            return s;
        }
    }
    if (s != nullptr) delete_fluid_synth(s);
    plat::DebugOut(("SoundFont[" + plat::LogText(font) + "]を読み込めません。音楽は鳴りません。\n").c_str());
    return nullptr;
}

// Channel state back to a fresh start, letting sounding notes ring out.
void ResetChannels() {
    if (synth == nullptr) return;
    fluid_synth_all_notes_off(synth, -1);
    for (int ch = 0; ch < 16; ++ch) fluid_synth_cc(synth, ch, 121, 0);
    fluid_synth_program_reset(synth);
}

uint64_t EventFrame(const SmfEvent& e) { return e.micros * uint64_t(kOutputRate) / 1000000; }
uint64_t LengthFrames() { return seq.info.lengthMicros * uint64_t(kOutputRate) / 1000000; }

void SendToSynth(const SmfEvent& e) {
    const int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, ch, e.data1); break;
    case 0x90:
        if (e.data2 == 0) fluid_synth_noteoff(synth, ch, e.data1);
        else fluid_synth_noteon(synth, ch, e.data1, e.data2);
        break;
    case 0xA0: fluid_synth_key_pressure(synth, ch, e.data1, e.data2); break;
    case 0xB0: fluid_synth_cc(synth, ch, e.data1, e.data2); break;
    case 0xC0: fluid_synth_program_change(synth, ch, e.data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, ch, e.data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, ch, e.data1 | (e.data2 << 7)); break;
    default: break;
    }
}

// The presets a piece can choose, as FluidSynth's default bank selection
// ("gs": controller 0 picks the bank, the drum channel's bank is 128) reads it,
// with the defaults every channel starts from.
std::vector<std::pair<int, int>> PresetsOf(const SmfInfo& info) {
    constexpr int kDrumChannel = 9, kDrumBank = 128;
    int bank[16] = {};
    std::vector<std::pair<int, int>> out = {{0, 0}, {kDrumBank, 0}};
    for (const SmfEvent& e : info.events) {
        const int ch = e.status & 0x0F;
        if ((e.status & 0xF0) == 0xB0 && e.data1 == 0) bank[ch] = e.data2;
        if ((e.status & 0xF0) != 0xC0) continue;
        const int b = ch == kDrumChannel ? kDrumBank : bank[ch];
        out.emplace_back(b, e.data1);
        out.emplace_back(b == kDrumBank ? kDrumBank : 0, b == kDrumBank ? 0 : e.data1);  // fallbacks
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Reads in the samples the open piece can play. midiLock held.
void MakePieceResident() {
    if (synth != nullptr) detail::MakePresetsResident(loadedFont, PresetsOf(seq.info));
}

// Puts the sequencer at positionFrames: the synth gets the programs and
// controllers that the piece set before that point (no notes). midiLock held.
void Seek() {
    const std::vector<SmfEvent>& ev = seq.info.events;
    seq.nextEvent = 0;
    ResetChannels();
    while (seq.nextEvent < ev.size() && EventFrame(ev[seq.nextEvent]) < seq.positionFrames) {
        const SmfEvent& e = ev[seq.nextEvent++];
        const uint8_t kind = e.status & 0xF0;
        if (synth != nullptr && kind != 0x80 && kind != 0x90 && kind != 0xA0) SendToSynth(e);
    }
}

// Sends the events due up to the current position. midiLock held.
void SendDueEvents() {
    const std::vector<SmfEvent>& ev = seq.info.events;
    while (seq.nextEvent < ev.size() && EventFrame(ev[seq.nextEvent]) <= seq.positionFrames) {
        if (synth != nullptr) SendToSynth(ev[seq.nextEvent]);
        ++seq.nextEvent;
    }
}

void SilenceNotes() {
    if (synth != nullptr) fluid_synth_all_notes_off(synth, -1);
}

// Loads a SoundFont whose loading was put off (headless), on the calling thread.
void EnsureSynth() {
    std::string font;
    {
        std::lock_guard<std::mutex> g(midiLock);
        if (deferredFont.empty()) return;
        font.swap(deferredFont);
    }
    fluid_synth_t* s = LoadSynth(font);
    std::lock_guard<std::mutex> g(midiLock);
    if (synth != nullptr) delete_fluid_synth(synth);
    synth = s;
    loadedFont = s != nullptr ? font : std::string();
    if (seq.open) {
        MakePieceResident();
        Seek();
    }
}

void RaiseEnd() {
    endsRaised.fetch_add(1);
    endsRaised.notify_all();
}

void PostNotify(uintptr_t code) { plat::PostWindowMessage(msg::McINotify, code, kSequencerDeviceId); }

// Worker: loads the SoundFont, then (real outputs) posts the end notifications.
void WorkerMain(std::string font) {
    fluid_synth_t* s = nullptr;
    bool reuse = false;
    {
        std::lock_guard<std::mutex> g(midiLock);
        reuse = synth != nullptr && font == loadedFont;
    }
    if (!reuse) s = LoadSynth(font);
    {
        std::lock_guard<std::mutex> g(midiLock);
        if (!reuse) {
            if (synth != nullptr) delete_fluid_synth(synth);
            synth = s;
                    loadedFont = s != nullptr ? font : std::string();
        }
        if (seq.open) {
            MakePieceResident();
            Seek();
        }
        ready.store(true);
    }
    ready.notify_all();
    if (!realTimeNotify) return;
    for (;;) {
        const uint32_t raised = endsRaised.load();
        // Stop clears running before it bumps the count to wake us, so a count
        // read here after a stop is never posted.
        if (!running.load()) break;
        if (raised == endsPosted) {
            endsRaised.wait(raised);
            continue;
        }
        for (; endsPosted != raised; ++endsPosted) PostNotify(msg::McINotifySuccessful);
    }
}

void WorkerThread(std::string font) {
    pthread_setname_np(pthread_self(), "korrin-music");
    WorkerMain(std::move(font));
}

}  // namespace

namespace detail {

void StartMusicDevice(const char* soundFontPath, bool synchronous, bool realTime) {
    if (running.load()) return;
    running.store(true);
    ready.store(false);
    realTimeNotify = realTime;
    endsRaised.store(0);
    endsPosted = 0;
    std::string font = soundFontPath != nullptr ? soundFontPath : "";
    if (synchronous && !realTime) {
        // Headless: the SoundFont is loaded at the first piece (or WaitMusicReady),
        // at the same point of every run, and runs that play no music never pay
        // for it.
        bool cached;
        {
            std::lock_guard<std::mutex> g(midiLock);
            cached = synth != nullptr && font == loadedFont;
            deferredFont = font.empty() || cached ? std::string() : font;
        }
        WorkerMain(cached ? font : std::string());
        return;
    }
    if (synchronous) {
        worker = std::thread(WorkerThread, font);
        ready.wait(false);
        return;
    }
    worker = std::thread(WorkerThread, font);
}

void StopMusicDevice() {
    if (!running.load()) return;
    ready.wait(false);  // a SoundFont still loading finishes first (a deferred one is dropped)
    running.store(false);
    endsRaised.fetch_add(1);  // wakes the worker, which sees running cleared
    endsRaised.notify_all();
    if (worker.joinable()) worker.join();
    std::lock_guard<std::mutex> g(midiLock);
    if (synth != nullptr) fluid_synth_all_sounds_off(synth, -1);
    seq = Sequencer{};
    deferredFont.clear();
    ready.store(false);
}

void WaitMusicDeviceReady() {
    if (!running.load()) return;
    ready.wait(false);
    EnsureSynth();
}

bool MusicDeviceHasSoundFont() {
    EnsureSynth();
    std::lock_guard<std::mutex> g(midiLock);
    return synth != nullptr && ready.load();
}

void RenderMusic(float* stereo, int frames, float gain) {
    std::lock_guard<std::mutex> g(midiLock);
    if (!ready.load(std::memory_order_relaxed)) return;  // the piece waits for its sounds
    int done = 0;
    while (done < frames) {
        int n = frames - done;
        if (seq.open && seq.playing) {
            SendDueEvents();
            const uint64_t end = LengthFrames();
            if (seq.positionFrames >= end) {
                // The end of the piece, after its measured length.
                seq.playing = false;
                SilenceNotes();
                if (seq.notifyPending) {
                    seq.notifyPending = false;
                    RaiseEnd();
                }
                continue;
            }
            // Render up to the next event, so that every note starts on its frame.
            uint64_t until = end;
            if (seq.nextEvent < seq.info.events.size())
                until = std::min(until, EventFrame(seq.info.events[seq.nextEvent]));
            n = int(std::min<uint64_t>(uint64_t(n), until - seq.positionFrames));
            seq.positionFrames += uint64_t(n);
        }
        // Only a sequencer that plays sends notes; a resting synth starts again
        // with the piece.
        const bool mayRest = realTimeNotify && !(seq.open && seq.playing);
        if (!mayRest) quietFrames = 0;
        if (synth != nullptr && quietFrames < kQuietBeforeRest) {
            fluid_synth_write_float(synth, n, musicBlock, 0, 2, musicBlock, 1, 2);
            if (gain == 1.0f) {
                for (int k = 0; k < 2 * n; ++k) stereo[2 * done + k] += musicBlock[k];
            } else {
                for (int k = 0; k < 2 * n; ++k) stereo[2 * done + k] += musicBlock[k] * gain;
            }
            if (mayRest) {
                float peak = 0.0f;
                for (int k = 0; k < 2 * n; ++k) peak = std::max(peak, std::fabs(musicBlock[k]));
                const bool quiet = peak < kInaudible && fluid_synth_get_active_voice_count(synth) == 0;
                quietFrames = quiet ? quietFrames + uint64_t(n) : 0;
            }
        }
        done += n;
    }
}

void FlushMusicNotifications() {
    if (realTimeNotify) return;
    const uint32_t raised = endsRaised.load();
    for (; endsPosted != raised; ++endsPosted) PostNotify(msg::McINotifySuccessful);
}

}  // namespace detail

namespace {

// ---- the command strings ----

std::vector<std::string> Tokens(const char* command) {
    std::vector<std::string> out;
    const char* p = command;
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        std::string t;
        if (*p == '"') {
            ++p;
            while (*p != '\0' && *p != '"') t += *p++;
            if (*p == '"') ++p;
        } else {
            while (*p != '\0' && *p != ' ' && *p != '\t') t += *p++;
        }
        out.push_back(t);
    }
    return out;
}

bool Same(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool HasWord(const std::vector<std::string>& t, size_t from, const char* word) {
    for (size_t i = from; i < t.size(); ++i)
        if (Same(t[i], word)) return true;
    return false;
}

// The value after a keyword ("alias MIDI"), or empty.
std::string ValueAfter(const std::vector<std::string>& t, size_t from, const char* word) {
    for (size_t i = from; i + 1 < t.size(); ++i)
        if (Same(t[i], word)) return t[i + 1];
    return {};
}

bool ParseNumber(const std::string& s, uint32_t& v) {
    if (s.empty() || s.size() > 9) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint32_t(c - '0');
    }
    return true;
}

void Reply(char* reply, size_t size, const std::string& text) {
    if (reply == nullptr || size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(reply, text.data(), n);
    reply[n] = '\0';
}

bool EndsWith(const std::string& s, const char* ext) {
    const size_t n = std::strlen(ext);
    return s.size() >= n && Same(s.substr(s.size() - n), ext);
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out, uint32_t& error) {
    FILE* f = plat::OpenDataFile(DataFilePath(path.c_str()));
    if (f == nullptr) {
        error = mci::kErrFileNotFound;
        return false;
    }
    out.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (out.size() + n > kMaxMidiFile) {
            std::fclose(f);
            error = mci::kErrBadFile;
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) error = mci::kErrBadFile;
    return !bad;
}

uint32_t OpenCommand(const std::vector<std::string>& t) {
    if (t.size() < 2) return mci::kErrMissingArgument;
    const std::string& element = t[1];
    const std::string type = ValueAfter(t, 2, "type");
    const std::string alias = ValueAfter(t, 2, "alias");
    const bool sequencer =
        Same(type, "sequencer") || (type.empty() && (EndsWith(element, ".mid") || EndsWith(element, ".midi") ||
                                                     EndsWith(element, ".rmi")));
    if (Same(element, "cdaudio") || Same(type, "cdaudio") || !sequencer) return mci::kErrCannotOpen;
    const std::string name = alias.empty() ? element : alias;
    {
        std::lock_guard<std::mutex> g(midiLock);
        if (seq.open) return mci::kErrAliasInUse;  // one sequencer at a time
    }
    std::vector<uint8_t> file;
    uint32_t error = mci::kOk;
    if (!ReadFile(element, file, error)) return error;
    EnsureSynth();
    SmfInfo info;
    if (!ReadSmf(file.data(), file.size(), info)) return mci::kErrBadFile;
    std::lock_guard<std::mutex> g(midiLock);
    if (seq.open) return mci::kErrAliasInUse;
    seq = Sequencer{};
    seq.open = true;
    seq.alias = name;
    seq.info = std::move(info);
    if (ready.load()) {
        MakePieceResident();
        Seek();
    }
    return mci::kOk;
}

uint32_t SequencerCommand(const std::vector<std::string>& t, char* reply, size_t replySize) {
    const std::string& verb = t[0];
    uintptr_t cutShort = 0;  // notification for a "notify" that this command ends early
    uint32_t result = mci::kOk;
    {
        std::lock_guard<std::mutex> g(midiLock);
        const bool haveSynth = ready.load() && synth != nullptr;
        if (Same(verb, "play")) {
            uint32_t from = 0;
            const std::string fromText = ValueAfter(t, 2, "from");
            const bool hasFrom = !fromText.empty();
            if (hasFrom && !ParseNumber(fromText, from)) return mci::kErrBadKeyword;
            if (seq.notifyPending) cutShort = mci::kNotifySuperseded;
            if (hasFrom) {
                SilenceNotes();
                seq.positionFrames = std::min(MsToFrames(from), LengthFrames());
                if (haveSynth) Seek();
                else seq.nextEvent = 0;
            }
            seq.playing = true;
            seq.notifyPending = HasWord(t, 2, "notify");
        } else if (Same(verb, "stop") || Same(verb, "pause")) {
            if (seq.notifyPending) cutShort = mci::kNotifyAborted;
            seq.notifyPending = false;
            seq.playing = false;
            SilenceNotes();
        } else if (Same(verb, "resume")) {
            seq.playing = true;
        } else if (Same(verb, "close")) {
            if (seq.notifyPending) cutShort = mci::kNotifyAborted;
            SilenceNotes();
            seq = Sequencer{};
        } else if (Same(verb, "status")) {
            if (t.size() < 3) return mci::kErrMissingArgument;
            if (Same(t[2], "mode")) Reply(reply, replySize, seq.playing ? "playing" : "stopped");
            else if (Same(t[2], "length")) Reply(reply, replySize, std::to_string(seq.info.lengthMs));
            else if (Same(t[2], "position"))
                Reply(reply, replySize, std::to_string(seq.positionFrames * 1000 / kOutputRate));
            else if (Same(t[2], "ready")) Reply(reply, replySize, "true");
            else return mci::kErrBadKeyword;
        } else if (Same(verb, "set")) {
            // "set MIDI time format milliseconds" is the only format we keep.
            if (!Same(ValueAfter(t, 2, "format"), "milliseconds") && !Same(ValueAfter(t, 2, "format"), "ms"))
                return mci::kErrBadKeyword;
        } else {
            result = mci::kErrUnknownCommand;
        }
    }
    if (cutShort != 0) PostNotify(cutShort);
    return result;
}

}  // namespace

}  // namespace plat::audio

namespace plat::mci {

uint32_t SendString(const char* command, char* reply, size_t replySize) {
    using namespace plat::audio;
    if (command == nullptr) return kErrMissingArgument;
    detail::BeforeControl();  // headless: the music has moved on with the clock
    const std::vector<std::string> t = Tokens(command);
    if (t.empty()) return kErrMissingArgument;
    if (Same(t[0], "open")) return OpenCommand(t);
    if (t.size() < 2) return kErrMissingArgument;
    bool isSequencer;
    {
        std::lock_guard<std::mutex> g(midiLock);
        isSequencer = seq.open && (Same(t[1], seq.alias.c_str()) || Same(t[1], "all"));
    }
    if (isSequencer) return SequencerCommand(t, reply, replySize);
    // "cdaudio", "MOVIE" and anything else: nothing of that name is open.
    return kErrNoSuchDevice;
}

}  // namespace plat::mci
