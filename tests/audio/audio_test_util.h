#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"

namespace engine::testing {

// A flat clip makes every output sample the gain times `value`, so levels read exactly.
inline AudioClipPtr constantClip(float value, int frames, int rate = AudioMixer::kDefaultSampleRate,
                                 const char* name = "flat") {
  return std::make_shared<const AudioClip>(name, rate, 1,
                                           std::vector<float>(static_cast<size_t>(frames), value));
}

// Sample i is i / frames: where the voice's cursor is can be read off the output.
inline AudioClipPtr rampClip(int frames, const char* name = "ramp") {
  std::vector<float> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) s[static_cast<size_t>(i)] = static_cast<float>(i) / frames;
  return std::make_shared<const AudioClip>(name, AudioMixer::kDefaultSampleRate, 1, std::move(s));
}

inline std::vector<float> pull(AudioMixer& mixer, int frames, int block = 256) {
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  for (int done = 0; done < frames; done += block)
    mixer.mix(out.data() + done * 2, std::min(block, frames - done));
  return out;
}

struct ChannelLevels {
  double left = 0, right = 0;  // RMS
};

inline ChannelLevels levels(const std::vector<float>& interleaved, size_t firstFrame = 0,
                            size_t lastFrame = SIZE_MAX) {
  ChannelLevels l;
  size_t frames = std::min(lastFrame, interleaved.size() / 2);
  size_t n = 0;
  for (size_t i = firstFrame; i < frames; ++i, ++n) {
    l.left += double(interleaved[2 * i]) * interleaved[2 * i];
    l.right += double(interleaved[2 * i + 1]) * interleaved[2 * i + 1];
  }
  if (n) l.left = std::sqrt(l.left / n), l.right = std::sqrt(l.right / n);
  return l;
}

}  // namespace engine::testing
