// The live window and the profile's display settings kept in step.

#include "app/display_control.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/platform/display_settings.h"
#include "engine/platform/settings_store.h"
#include "engine/render/window.h"

namespace kestrel {
namespace {

// Checks DisplayControl against a real window and an in-memory settings store, both made anew for
// each test. Input is faked by pushing SDL events, which the window reads in pumpEvents;
// afterFrame then brings window and settings into step and returns how long to rest before the
// next frame. The tests cover fullscreen, the frame rate in front and in the background, and frame
// rate caps that can't be used as stored.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::WindowSettings s;
    s.vsync = false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A driver named in the environment wins; unset or empty falls back to offscreen, which needs
    // no screen.
    if (!driver || !*driver) s.videoDriver = "offscreen";
    std::string error;
    window_ = engine::Window::open(s, error);
    // A skip in SetUp also keeps the test body from running, so the tests may use window_ without
    // a null check.
    if (!window_) GTEST_SKIP() << "no window here: " << error;
  }

  // The key only waits in SDL's queue until the next pumpEvents.
  static void pressKey(SDL_Scancode code, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  std::unique_ptr<engine::Window> window_;
  engine::SettingsStore settings_ = engine::SettingsStore::inMemory();
};

TEST_F(Display, TheWindowFollowsTheSettingAndTheKeysWriteIt) {
  DisplayControl display(*window_);
  settings_.setInt(engine::kFullscreenKey, 1);  // as the settings screen writes it
  display.afterFrame(settings_, 0.001);
  EXPECT_TRUE(window_->fullscreen());

  struct Case {
    const char* what;
    SDL_Scancode code;
    Uint16 mod;
    bool toggles;
  };
  const Case keys[] = {
      {"F11", SDL_SCANCODE_F11, KMOD_NONE, true},
      {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, true},
      {"Enter alone", SDL_SCANCODE_RETURN, KMOD_NONE, false},
  };
  // Carried from case to case, starting from the fullscreen set above: F11 makes it false,
  // Alt+Enter true again, and Enter alone leaves it true.
  bool expected = true;
  for (const Case& c : keys) {
    bool forwarded = false;
    // The listener holds this pass's flag by reference, so it is set again before each pump.
    window_->setEventListener([&](const void* e) {
      forwarded = forwarded || static_cast<const SDL_Event*>(e)->type == SDL_KEYDOWN;
    });
    pressKey(c.code, c.mod);
    const engine::WindowEvents events = window_->pumpEvents();
    display.afterFrame(settings_, 0.001);
    if (c.toggles) expected = !expected;
    EXPECT_EQ(events.fullscreenToggled, c.toggles) << c.what;
    EXPECT_EQ(forwarded, !c.toggles) << c.what << ": the window's key is not the game's";
    EXPECT_EQ(window_->fullscreen(), expected) << c.what;
    EXPECT_EQ(settings_.getInt(engine::kFullscreenKey), expected ? 1 : 0) << c.what;
  }
}

TEST_F(Display, TheBackgroundIsToldByTheWindowsEventsAndRunsAFewFramesASecond) {
  DisplayControl display(*window_);
  // Each rest is the frame period less the 0.001 s passed to afterFrame as already spent.
  const double front = 1.0 / engine::kDefaultFrameRateCap - 0.001,
               back = 1.0 / FramePacer::kBackgroundFrameRate - 0.001;
  // A driver that never gives the focus (offscreen) is still in front.
  EXPECT_NEAR(display.afterFrame(settings_, 0.001), front, 1e-9);
  // The window is found through the current GL context, so its events carry the right id.
  const Uint32 id = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  const SDL_WindowEventID events[] = {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED,
                                      SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED};
  // Paired by index with events, and each event starts from the state the one before it left, so
  // the order of both arrays matters.
  const double rests[] = {back, front, back, front};
  for (std::size_t i = 0; i < std::size(events); ++i) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = events[i];
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    window_->pumpEvents();
    EXPECT_NEAR(display.afterFrame(settings_, 0.001), rests[i], 1e-9) << i;
  }
}

TEST_F(Display, ABadFrameRateCapIsNamedOnceAndTheNearestAllowedIsUsed) {
  struct Case {
    std::int32_t stored;
    int used;
  };
  const Case cases[] = {
      {0, engine::kLowestFrameRateCap}, {100000, engine::kHighestFrameRateCap}, {144, 144}};
  // Out of range goes to the nearer end: 0 is raised to the lowest cap, 100000 lowered to the
  // highest, and 144 passes unchanged.
  for (const Case& c : cases) {
    settings_.setInt(engine::kFrameRateCapKey, c.stored);
    EXPECT_EQ(engine::displaySettingsFrom(settings_).frameRateCap, c.used) << c.stored;
  }
  // Text has no nearest number, so the default cap is used and the problem is reported.
  settings_.setString(engine::kFrameRateCapKey, "fast");
  const engine::DisplaySettings foreign = engine::displaySettingsFrom(settings_);
  EXPECT_EQ(foreign.frameRateCap, engine::kDefaultFrameRateCap);
  EXPECT_NE(foreign.problem.find("'frameRateCap' is not a whole number"), std::string::npos);

  DisplayControl display(*window_);
  settings_.setInt(engine::kFrameRateCapKey, -5);
  // Capturing starts just before the loop, so the count covers only what the ten frames log.
  engine::LogCapture log;
  for (int i = 0; i < 10; ++i) display.afterFrame(settings_, 0.001);
  EXPECT_EQ(log.lines().size(), 1u) << "named once, not every frame";
  EXPECT_TRUE(log.contains("'frameRateCap' is -5, outside 20..360"));
  EXPECT_EQ(settings_.getInt(engine::kFrameRateCapKey), -5) << "the profile keeps its value";
}

}  // namespace
}  // namespace kestrel
