#pragma once
// Clips by name from a folder: "rifle_shot" is rifle_shot.json (a recipe) or rifle_shot.wav.
// Each is made once and shared; a name that fails is reported once and stays failed.

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/audio/audio_clip.h"

namespace engine {

class AudioClipLibrary {
 public:
  explicit AudioClipLibrary(std::string directory) : directory_(std::move(directory)) {}

  const AudioClipLoad& get(std::string_view name);
  // The clip, or nullptr when it failed to load.
  AudioClipPtr clip(std::string_view name) { return get(name).clip; }
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::unordered_map<std::string, AudioClipLoad> cache_;
};

// The game's sounds, data/audio under the data folder; scene files name clips through it.
AudioClipLibrary& sharedClipLibrary();

}  // namespace engine
