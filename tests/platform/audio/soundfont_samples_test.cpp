// The SoundFont's samples resident on demand: a synth whose presets were read in
// again renders exactly what a synth of the whole font renders, and one that
// was not read in is silent (so the pages really went back).
#include "platform/audio/soundfont_samples.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace detail = plat::audio::detail;

const char* SystemFont() {
    for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
        if (access(p, R_OK) == 0) return p;
    return nullptr;
}

struct Synth {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    explicit Synth(const std::string& font, bool tracked) {
        fluid_settings_setnum(settings, "synth.sample-rate", 48000);
        synth = new_fluid_synth(settings);
        if (tracked) detail::AddSampleTrackingLoader(synth, settings);
        fluid_synth_sfload(synth, font.c_str(), 1);
        if (tracked) detail::ReleaseFreshSamples(font);
    }
    ~Synth() {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    // A chord on four channels: piano, strings, bass and drums.
    std::vector<float> Play() {
        fluid_synth_program_change(synth, 0, 0);
        fluid_synth_program_change(synth, 1, 48);
        fluid_synth_program_change(synth, 2, 33);
        for (int key : {60, 64, 67}) fluid_synth_noteon(synth, 0, key, 100);
        fluid_synth_noteon(synth, 1, 55, 90);
        fluid_synth_noteon(synth, 2, 36, 110);
        fluid_synth_noteon(synth, 9, 38, 120);
        std::vector<float> out(2 * 48000);
        fluid_synth_write_float(synth, 48000, out.data(), 0, 2, out.data(), 1, 2);
        return out;
    }
};

double Energy(const std::vector<float>& v) {
    double e = 0;
    for (float s : v) e += double(s) * s;
    return e;
}

TEST(SoundFontSamples, PresetsReadInAgainSoundAsTheWholeFont) {
    const char* font = SystemFont();
    if (!font) GTEST_SKIP() << "no General MIDI SoundFont on this machine";
    // Another name for the same file, so that the library's cache of sample data
    // (by file name) gives the whole-font synth a copy of its own.
    const fs::path alias = fs::temp_directory_path() / ("korrin-sf-" + std::to_string(getpid()) + ".sf2");
    fs::create_symlink(font, alias);
    std::vector<float> whole, onDemand, notReadIn;
    {
        Synth reference(alias.string(), false);
        whole = reference.Play();
    }
    {
        Synth tracked(font, true);
        notReadIn = tracked.Play();
    }
    {
        Synth tracked(font, true);
        detail::MakePresetsResident(font, {{0, 0}, {0, 48}, {0, 33}, {128, 0}});
        onDemand = tracked.Play();
    }
    fs::remove(alias);
    ASSERT_GT(Energy(whole), 1.0) << "the chord sounds";
    EXPECT_EQ(whole, onDemand) << "the same samples at the same places";
    EXPECT_LT(Energy(notReadIn), Energy(whole) * 1e-6) << "samples not read in are not resident";
}

}  // namespace
