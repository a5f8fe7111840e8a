// The mixer against a plain loop that adds the same voices into a stereo buffer with fixed
// gains: the ratio is what positioning, gain ramps, resampling and bookkeeping cost.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/anim/animator_state.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/clip_recipe.h"

namespace {

using namespace engine;

// Frames mixed per iteration; the stereo buffers hold two floats for each.
constexpr int kBlock = 1024;

// One second of mono noise from a fixed start value, so each run and each benchmark here mixes the
// same samples.
AudioClipPtr noiseClip() {
  std::vector<float> s(48000);
  uint32_t x = 12345;
  for (float& v : s) {
    x = x * 1664525u + 1013904223u;
    // The shift leaves 24 bits, 0 to 16777215. Divided by 8388608, less 1, that runs from -1 to
    // just under 1.
    v = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
  }
  return std::make_shared<const AudioClip>("noise", 48000, 1, std::move(s));
}

void BM_PlainLoopVoices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  AudioClipPtr clip = noiseClip();
  std::vector<float> out(kBlock * 2);
  std::vector<size_t> cursor(voices);
  // Spreads the voices over the clip so they read different places. Voice 31 starts at sample
  // 30907. The start is not wrapped, so it must stay below the clip's 48000 samples, which holds
  // up to voice 48.
  for (int v = 0; v < voices; ++v) cursor[v] = static_cast<size_t>(v) * 997;
  const float* data = clip->samples().data();
  const size_t frames = clip->samples().size();
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (int v = 0; v < voices; ++v) {
      // Fixed gains that differ per voice: voice 0 has 0.3 left and 0.5 right, voice 31 has 0.61
      // and 0.19.
      const float gl = 0.3f + 0.01f * v, gr = 0.5f - 0.01f * v;
      size_t c = cursor[v];
      for (int i = 0; i < kBlock; ++i) {
        const float s = data[c];
        out[2 * i] += gl * s;
        out[2 * i + 1] += gr * s;
        // Wraps by sample, since a block may run over the clip's end in the middle.
        if (++c == frames) c = 0;
      }
      cursor[v] = c;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // An item is one frame of one voice, 32768 per iteration with 32 voices. The mixer benchmarks
  // count the same way, so the rates compare directly.
  state.SetItemsProcessed(state.iterations() * kBlock * voices);
}
// The argument arrives as state.range(0), the voice count; keep it equal to the mixer benchmarks'
// so that the loads match.
BENCHMARK(BM_PlainLoopVoices)->Arg(32);

// Body of both mixer benchmarks, which differ in pitch alone. Sources are created, placed and
// started before the timed loop, so only mix is measured.
void mixerVoices(benchmark::State& state, float pitch) {
  const int voices = static_cast<int>(state.range(0));
  AudioMixer mixer;
  mixer.setListener({0, 1.7f, 0}, Quaternion::euler(0, 20, 0));
  AudioClipPtr clip = noiseClip();
  for (int v = 0; v < voices; ++v) {
    AudioSourceSettings s;
    s.clip = clip;
    // At one sample per frame the clip lasts about 47 blocks, far fewer than a benchmark may run;
    // looping keeps the voices sounding.
    s.loop = true;
    s.pitch = pitch;
    s.spatialBlend = 1;
    s.minDistance = 2;
    AudioSourceId id = mixer.createSource(s);
    // Places the voices on a circle of radius 10 around the listener, 0.2 radians apart: 32 of
    // them span 6.2 radians, just short of a full turn.
    float angle = 0.2f * static_cast<float>(v);
    mixer.setPosition(id, {10 * std::cos(angle), 1, 10 * std::sin(angle)});
    mixer.play(id);
  }
  std::vector<float> out(kBlock * 2);
  for (auto _ : state) {
    mixer.mix(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock * voices);
}

void BM_MixerPositionedVoices(benchmark::State& state) { mixerVoices(state, 1.0f); }
BENCHMARK(BM_MixerPositionedVoices)->Arg(32);

// Same load as above at another pitch, so the difference between the two is what the pitch change
// costs.
void BM_MixerPitchedVoices(benchmark::State& state) { mixerVoices(state, 0.93f); }
BENCHMARK(BM_MixerPitchedVoices)->Arg(32);

// A second of a gunshot against a second of mixing one voice: synthesis happens once per clip
// at load, so this is what a recipe costs against playing it.
void BM_SynthesiseRifleShot(benchmark::State& state) {
  const char* recipe = R"({"length": 1.0, "seed": 12, "drive": 3, "normalize": 0.92, "layers": [
    {"wave": "noise", "gain": 1.6, "envelope": {"attack": 0.0004, "decay": 0.06, "curve": 4},
     "filter": {"type": "highpass", "cutoff": 2200}},
    {"wave": "noise", "gain": 1.4, "envelope": {"attack": 0.0008, "decay": 0.22, "curve": 3},
     "filter": {"type": "lowpass", "cutoff": 9000, "cutoffEnd": 1300}},
    {"wave": "sine", "frequency": 130, "frequencyEnd": 40, "gain": 0.5,
     "envelope": {"attack": 0.001, "decay": 0.14, "curve": 2.5}},
    {"wave": "brown", "start": 0.015, "gain": 0.36, "envelope": {"attack": 0.02, "decay": 0.7},
     "filter": {"type": "lowpass", "cutoff": 1000, "cutoffEnd": 220}}]})";
  // The recipe text is handed over in each iteration, so reading it is part of the measured time.
  for (auto _ : state) benchmark::DoNotOptimize(synthesizeClip(recipe, "rifle", "bench"));
  // Counts the one-second recipe as 48000 items, to stand beside the voice frames of the mixing
  // benchmarks.
  state.SetItemsProcessed(state.iterations() * 48000);
}
BENCHMARK(BM_SynthesiseRifleShot);

// Animators of a crowd of characters, one frame each, against a plain loop that advances the
// same number of clocks: what parameter lookups and transition checks cost.
const char* kCharacter = R"({
  "parameters": [{"name": "AnimState", "type": "int"}, {"name": "Attack", "type": "trigger"},
                 {"name": "Speed", "type": "float"}],
  "layers": [{"name": "Base", "states": [
      {"name": "Idle", "loop": true, "length": 2,
       "pose": {"spine": {"swing": [2, 0, 0]}, "head": {"swing": [0, 4, 0]}}},
      {"name": "Walk", "loop": true, "events": [{"time": 0.25, "operation": "Step"},
                                               {"time": 0.75, "operation": "Step"}],
       "pose": {"leftLeg": {"swing": [28, 0, 0]}, "rightLeg": {"swing": [28, 0, 0], "phase": 0.5}}},
      {"name": "Run", "loop": true, "length": 0.66},
      {"name": "Aim", "loop": true}],
    "anyState": [
      {"to": "Idle", "conditions": [["AnimState", "equals", 0]], "duration": 0.2},
      {"to": "Walk", "conditions": [["AnimState", "equals", 1]], "duration": 0.2},
      {"to": "Run", "conditions": [["AnimState", "equals", 2]], "duration": 0.15},
      {"to": "Aim", "conditions": [["AnimState", "equals", 3]], "duration": 0.15}]}]})";

void BM_PlainLoopClocks(benchmark::State& state) {
  std::vector<double> clocks(100, 0.0);
  for (auto _ : state) {
    for (double& c : clocks) c += 0.016 / 1.0;
    benchmark::DoNotOptimize(clocks.data());
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PlainLoopClocks);

void BM_AnimatorCrowdFrame(benchmark::State& state) {
  // Parsed once, outside the timing, and given to all the animators.
  auto controller = parseAnimatorController(kCharacter, "bench").controller;
  std::vector<AnimatorState> crowd;
  for (int i = 0; i < 100; ++i) {
    crowd.emplace_back(controller);
    // Deals the four states out evenly: 25 animators each for Idle, Walk, Run and Aim.
    crowd.back().setInteger("AnimState", i % 4);
  }
  int steps = 0;
  for (auto _ : state) {
    for (auto& a : crowd) {
      // Set by name for each animator in each frame, so the parameter lookup is part of the
      // measured cost.
      a.setFloat("Speed", 1.0f);
      a.update(0.016f);
    }
    if (++steps % 64 == 0) crowd[steps % 100].setInteger("AnimState", steps % 4);
  }
  // One item is one animator's frame, matching one clock's advance in the plain loop.
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_AnimatorCrowdFrame);

}  // namespace
