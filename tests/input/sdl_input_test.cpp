// The live source, fed hand-made SDL events as the window would pass them.

#include "engine/input/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

// Checks SdlInputSource without a window or SDL's queue: events are built here, handed straight to
// handleEvent, and poll() returns what the source reports for one frame. Each poll moves the
// source on by a frame, so the order of handleEvent and poll calls is part of what is tested.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event mouseButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// Starts from an empty InputFrame each time, so the touches returned are those of this poll alone.
InputFrame poll(SdlInputSource& source) {
  InputFrame f;
  source.poll({}, f);
  return f;
}

TEST(SdlInputSource, FingersReportDownThenUpOnceInDrawnPixelsFromTheBottomLeft) {
  SdlInputSource source;
  source.setScreenSize({640, 360}, {1280, 720});  // a high-DPI window
  SDL_Event down = finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f);
  source.handleEvent(&down);
  InputFrame f = poll(source);
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].fingerId, 7);
  EXPECT_EQ(f.touches[0].kind, TouchReport::Kind::Down);
  // Fractions scale by the drawn size, not the window's: x is 0.25 * 1280 = 320, and y is turned
  // over, (1 - 0.25) * 720 = 540.
  EXPECT_FLOAT_EQ(f.touches[0].position.x, 320);
  EXPECT_FLOAT_EQ(f.touches[0].position.y, 540);
  EXPECT_EQ(poll(source).touches.size(), 1u) << "a resting finger is reported every frame";
  SDL_Event up = finger(SDL_FINGERUP, 7, 0.25f, 0.25f);
  source.handleEvent(&up);
  f = poll(source);
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].kind, TouchReport::Kind::Up);
  EXPECT_TRUE(poll(source).touches.empty());
}

TEST(SdlInputSource, TheMouseIsAFingerAndLosingFocusCancelsEveryFinger) {
  SdlInputSource source;
  source.setScreenSize({1280, 720}, {1280, 720});
  SDL_Event press = mouseButton(SDL_MOUSEBUTTONDOWN, 100, 700);
  source.handleEvent(&press);
  InputFrame f = poll(source);
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].fingerId, SdlInputSource::kMouseFinger);
  // Counted from the bottom: 720 - 700 = 20.
  EXPECT_FLOAT_EQ(f.touches[0].position.y, 20);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  source.handleEvent(&focus);
  f = poll(source);
  // The button was never released, so this one report comes from the focus loss; after it the
  // finger is gone.
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].kind, TouchReport::Kind::Cancel);
  EXPECT_TRUE(poll(source).touches.empty());
}

}  // namespace
}  // namespace engine
