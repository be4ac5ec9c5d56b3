// output.cpp - where the mix goes, as both backends share it: the one output is
// opened and closed here, the backend gives the machine's side (the SDL device or
// its silent stand-in, or headless memory advanced by the virtual clock), and the
// music device is started to suit the output. Also the SoundFont choice.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/audio_local.h"
#include "platform/backend.h"
#include "platform/core/seam.h"
#include "platform/files.h"

namespace plat::audio {

namespace {

std::mutex outputLock;  // open and close
std::string openingFont;  // the SoundFont of the output being opened (outputLock held)

bool soundFontChosen = false;
std::string soundFontPath;

std::string DefaultSoundFont() {
    for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        // Through the game's opener: a FIFO or a device in a SoundFont's place is
        // passed over at once (FluidSynth would wait on it for ever).
        if (FILE* f = OpenDataFile(p)) {
            std::fclose(f);
            return p;
        }
    }
    return {};
}

std::string ChosenSoundFont() {
    if (soundFontChosen) return soundFontPath;
    std::string font = DefaultSoundFont();
    if (font.empty()) plat::DebugOut("General MIDI の SoundFont が見つかりません。音楽は鳴りません。\n");
    return font;
}

void StartMusicFor(OutputKind kind) {
    switch (kind) {
    case OutputKind::Memory:
        // The SoundFont is loaded on the calling thread when the first piece
        // opens, so that a headless run sounds the same every time.
        detail::StartMusicDevice(openingFont.c_str(), true, false);
        break;
    case OutputKind::Device: detail::StartMusicDevice(openingFont.c_str(), false, true); break;
    case OutputKind::Silent:
        // Nobody would hear it: no SoundFont is loaded, the music keeps its timing.
        detail::StartMusicDevice("", true, true);
        break;
    case OutputKind::Closed: break;
    }
}

core::AudioClient Client() {
    core::AudioClient c;
    c.render = detail::RenderMix;
    c.buffersLost = detail::MarkAllBuffersLost;
    c.afterPump = detail::FlushMusicNotifications;
    c.startMusic = StartMusicFor;
    return c;
}

}  // namespace

OutputKind OpenOutput() {
    // A program that ends without CloseOutput must still stop the audio threads
    // before the objects they use are destroyed: registered after every static
    // object of the program exists, this runs before any of them goes.
    static const bool closeAtExit = std::atexit([] { CloseOutput(); }) == 0;
    (void)closeAtExit;
    std::lock_guard<std::mutex> g(outputLock);
    core::Backend& backend = core::Active();
    if (const OutputKind open = backend.AudioKind(); open != OutputKind::Closed) return open;
    openingFont = ChosenSoundFont();
    return backend.OpenAudio(Client());
}

void CloseOutput() {
    std::lock_guard<std::mutex> g(outputLock);
    core::Backend& backend = core::Active();
    const bool wasOpen = backend.AudioKind() != OutputKind::Closed;
    backend.CloseAudio();
    if (wasOpen) detail::StopMusicDevice();
    detail::DropDyingBuffers();
    backend.ReleaseAudio();
}

OutputKind CurrentOutput() { return core::Active().AudioKind(); }

void detail::BeforeControl() { core::Active().BeforeAudioControl(); }

void SetSoundFontPath(const std::string& path) {
    std::lock_guard<std::mutex> g(outputLock);
    soundFontChosen = true;
    soundFontPath = path;
}

void WaitMusicReady() { detail::WaitMusicDeviceReady(); }
bool MusicHasSoundFont() { return detail::MusicDeviceHasSoundFont(); }

void headless::LoseAllBuffers() { detail::MarkAllBuffersLost(); }


}  // namespace plat::audio
