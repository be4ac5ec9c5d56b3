// midi_file.h - a Standard MIDI File (format 1) writer: timed channel events
// and meta events per track, written with running delta times.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

constexpr int kTicksPerQuarter = 480;

struct MidiEvent {
    int64_t tick = 0;
    int order = 0;                  // at one tick: note-offs (0) before controls (1) before note-ons (2)
    std::vector<uint8_t> bytes;     // status and data, or 0xFF type len data for meta events
};

class MidiTrack {
public:
    void Name(const std::string& name);
    void Tempo(int64_t tick, double bpm);
    void TimeSignature(int64_t tick, int numerator, int denominatorPower);
    void Program(int64_t tick, int channel, int program);
    void Control(int64_t tick, int channel, int controller, int value);
    // A note from `tick` lasting `length` ticks (at least one).
    void Note(int64_t tick, int channel, int key, int velocity, int64_t length);
    // Closes the track at `tick`; every note must have ended by then.
    void End(int64_t tick);

    const std::vector<MidiEvent>& Events() const { return events_; }
    int64_t EndTick() const { return end_; }

private:
    std::vector<MidiEvent> events_;
    int64_t end_ = 0;
};

bool WriteMidiFile(const std::string& path, const std::vector<MidiTrack>& tracks);

}  // namespace assets
