// The sound of a windowed run: a run of fixed frames keeps the audio clock on those frames
// (the automatic weapons fire by it, so a replay drawn flat out must see the clock its
// recording saw), while a run on the wall clock plays through the sound device.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/game_types.h"
#include "app/game_window.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"

namespace kestrel {
namespace {

TEST(GameWindow, FixedFramesKeepTheAudioClockOnTheFramesAndPlayRunsKeepTheDevice) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  registerGameTypes();
  for (const bool fixedFrames : {true, false}) {
    SCOPED_TRACE(fixedFrames ? "fixed frames" : "on the wall clock");
    engine::Runtime rt(engine::RuntimeConfig{.headless = false});
    const std::string error = openGameWindow(rt, {.liveInput = false, .fixedFrames = fixedFrames});
    if (!error.empty()) GTEST_SKIP() << error;
    auto& audio = rt.system<engine::AudioSystem>();
    EXPECT_EQ(audio.hasDevice(), !fixedFrames);
    if (!fixedFrames) continue;
    // Two game seconds drawn as fast as the machine goes: far less than two seconds of
    // wall clock on a fast machine, far more under the sanitizers.
    for (int i = 0; i < 120; ++i) rt.step(1.0f / 60);
    EXPECT_NEAR(audio.dspTime(), 2.0, 1e-9);
  }
}

}  // namespace
}  // namespace kestrel
