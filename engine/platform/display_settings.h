#pragma once
// The player's display settings, kept in the profile: full screen or a window, and the
// frame rate the game holds to where the screen's vertical sync does not.

#include <string>
#include <string_view>

#include "engine/platform/settings_store.h"

namespace engine {

// Integer; 1 fills the screen, 0 (or no key) is a window. F11 and Alt+Enter write it too.
inline constexpr std::string_view kFullscreenKey = "fullscreen";
// Integer frames a second, kLowestFrameRateCap..kHighestFrameRateCap; no key is 60.
inline constexpr std::string_view kFrameRateCapKey = "frameRateCap";

inline constexpr int kDefaultFrameRateCap = 60;
inline constexpr int kLowestFrameRateCap = 20;
inline constexpr int kHighestFrameRateCap = 360;

struct DisplaySettings {
  bool fullscreen = false;
  int frameRateCap = kDefaultFrameRateCap;
  // What is wrong with the stored values, naming the key; empty when they are good.
  std::string problem;
};

// A stored cap out of range takes the nearest allowed value, one of another type the
// default; `problem` says so, and the profile keeps what it holds.
DisplaySettings displaySettingsFrom(const SettingsStore& settings);

}  // namespace engine
