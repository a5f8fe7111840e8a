/*
 * Turns a clip name into a loaded clip: the cache is asked first, then a recipe or WAV file in the
 * folder. Failures are cached like successes, so the disk is tried once per name.
 */
#include "engine/audio/clip_library.h"

#include <fmt/format.h>

#include <filesystem>

#include "engine/audio/clip_recipe.h"
#include "engine/core/data_path.h"

namespace engine {

const AudioClipLoad& AudioClipLibrary::get(std::string_view name) {
  auto it = cache_.find(std::string(name));
  if (it != cache_.end()) return it->second;

  AudioClipLoad load;
  namespace fs = std::filesystem;
  // A name is a bare file stem; one with a separator or ".." gets an error before any path is
  // built.
  if (name.empty() || name.find('/') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos || name.find("..") != std::string_view::npos) {
    load.error = fmt::format("sound '{}': not a clip name", name);
  } else {
    fs::path recipe = fs::path(directory_) / fmt::format("{}.json", name);
    fs::path wav = fs::path(directory_) / fmt::format("{}.wav", name);
    std::error_code ec;
    // A recipe wins over a WAV of the same name. The error_code overload makes a failed check
    // count as absent instead of throwing.
    if (fs::exists(recipe, ec))
      load = loadClipRecipe(recipe.string());
    else if (fs::exists(wav, ec))
      load = loadWavClip(wav.string());
    else
      load.error =
          fmt::format("sound '{}': neither {} nor {} exists", name, recipe.string(), wav.string());
  }
  // References to unordered_map elements survive rehashing, so a returned reference stays good as
  // more names are added.
  return cache_.emplace(std::string(name), std::move(load)).first->second;
}

AudioClipLibrary& sharedClipLibrary() {
  static AudioClipLibrary library(dataPath("audio").string());
  return library;
}

}  // namespace engine
