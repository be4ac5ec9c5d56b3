// soundfont_samples.h - a SoundFont's samples resident only where a piece needs
// them. FluidSynth reads the whole sample chunk of a font into one buffer (a
// General MIDI font: about 140 MB) and a piece plays a handful of its presets.
// The font is still read whole, through file callbacks of ours that note where
// that buffer lies, so the synth computes everything it derives from the samples
// as it always has; then the buffer's pages go back to the system, and the pages
// of the presets a piece can choose are read in again before it plays. The
// synth renders from the same bytes at the same places: the sound is the same.
//
// FluidSynth's own dynamic sample loading would save the same memory, but its
// samples end 46 words later than the whole font's, and the rendering comes out
// different in the last bit here and there.
#pragma once
#include <fluidsynth.h>

#include <string>
#include <utility>
#include <vector>

namespace plat::audio::detail {

// Before fluid_synth_sfload: a loader of ours for the synth, tried first.
void AddSampleTrackingLoader(fluid_synth_t* synth, fluid_settings_t* settings);

// After fluid_synth_sfload of font: when the sample chunk was just read, gives
// its pages back (a font the library already held is left as it is).
void ReleaseFreshSamples(const std::string& font);

// Reads in the samples of these presets (bank, program) of font, with every
// instrument and sample they use; presets the font lacks are passed over.
void MakePresetsResident(const std::string& font, const std::vector<std::pair<int, int>>& presets);

}  // namespace plat::audio::detail
