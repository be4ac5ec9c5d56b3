// audio_capture.cpp - playtest's "--audio FILE.wav": everything the headless
// mixer mixes during the run (effects and music), written as a 48 kHz 16-bit
// stereo WAVE file when the program has ended. The sound table pumps the mixer
// once per frame pass, so sound follows the virtual clock; the file ends with
// the last pass, so that the same run always gives the same file (the shutdown
// after it waits on real threads).
#include <cstdio>
#include <string>

#include "platform/frame_loop.h"
#include "platform/audio/audio.h"
#include "playtest_options.h"

namespace {

std::string audioFile;
uint64_t framesAtLastPass = 0;

PlaytestOptionRegistrar audioOption({"--audio", true,
    "FILE.wav  write everything mixed during the run (effects and music) as a WAVE file",
    [](const std::string& value, std::string& error) {
        if (value.empty()) {
            error = "expected a file name";
            return false;
        }
        const bool first = audioFile.empty();
        audioFile = FromStartFolder(value);
        if (!first) return true;  // the hooks are in place already
        AddPlaytestStartHook([] {
            // Fail before the run, not after it, when the file cannot be written.
            FILE* f = std::fopen(audioFile.c_str(), "wb");
            if (f == nullptr) {
                std::fprintf(stderr, "playtest: --audio: cannot write \"%s\"\n", audioFile.c_str());
                return 1;
            }
            std::fclose(f);
            plat::audio::headless::StartCapture();
            return 0;
        });
        plat::headless::AddFramePassHook(plat::PassPoint::AfterFrame, [](uint64_t) {
            plat::audio::headless::Advance();
            framesAtLastPass = plat::audio::headless::CapturedFrames();
        });
        AddPlaytestFinishHook([] {
            plat::audio::headless::StopCapture();
            if (!plat::audio::headless::WriteCaptureWav(audioFile, framesAtLastPass)) {
                std::fprintf(stderr, "playtest: --audio: cannot write \"%s\"\n", audioFile.c_str());
                return 1;
            }
            const double seconds = double(framesAtLastPass) / plat::audio::kOutputRate;
            std::fprintf(stderr, "playtest: --audio: %.2f s of sound written to %s\n", seconds, audioFile.c_str());
            return 0;
        });
        return true;
    }});

}  // namespace
