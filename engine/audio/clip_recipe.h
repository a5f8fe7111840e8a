#pragma once
// Clips synthesised from small JSON recipes (data/audio/*.json). A recipe is a list of layers,
// each an oscillator or noise source shaped by an envelope and an optional sweeping filter,
// struck once, repeated (echoes, rattles) or played as a list of notes (music). The same
// recipe always makes the same samples.
//
//   { "length": 0.6, "seed": 3, "drive": 2, "normalize": 0.9,
//     "layers": [
//       { "wave": "noise", "gain": 0.8,
//         "envelope": { "attack": 0.001, "decay": 0.2 },
//         "filter": { "type": "lowpass", "cutoff": 5000, "cutoffEnd": 600 } },
//       { "wave": "sine", "frequency": 160, "frequencyEnd": 50, "envelope": { "decay": 0.1 } } ] }
//
// Top level: length (s, required), sampleRate (48000), channels (1 or 2), seed, gain, drive
// (soft clipping), normalize (peak), loop (tails wrap round to the start so the clip loops
// without a seam), layers.
// Layer: wave (sine, square, saw, triangle, noise, pink, brown, crackle), frequency and
// frequencyEnd (Hz, exponential glide), duty (square), density (crackle, clicks per second),
// vibrato {rate, depth}, start and duration (s), gain, pan (-1..1), envelope {attack, hold,
// decay, sustain, release, curve}, filter {type lowpass|highpass|bandpass, cutoff, cutoffEnd,
// q}, repeat {count, interval, gainStep, pitchStep}, notes [{at, length, note "C#3" or
// frequency, gain}].

#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"

namespace engine {

// `name` becomes the clip's name; `sourceName` is used in errors (usually the file path).
AudioClipLoad synthesizeClip(std::string_view recipeJson, std::string name,
                             std::string_view sourceName);
AudioClipLoad loadClipRecipe(const std::string& path);

// "A4" is 440 Hz; sharps (#) and flats (b), octaves -1..9. 0 when the name is not a note.
float noteFrequency(std::string_view note);

}  // namespace engine
