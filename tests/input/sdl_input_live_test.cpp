// The live source fed real SDL events, queued with SDL_PushEvent and pumped by the window as
// the game's loop does.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/input/sdl_input.h"
#include "engine/render/window.h"

namespace engine {
namespace {

// Queues hand-made SDL events and checks what the game reads of them, frame by frame. SetUp opens
// a window whose listener passes events to source_; the static helpers put events on SDL's queue;
// frame() pumps the window, polls source_ into an InputFrame and moves state_ on with it. frame()
// returns state_ itself, not a copy, so the next call changes what an earlier reference shows.
// Each test therefore has to finish with one frame before it asks for the next.
class LiveInput : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowSettings settings;
    settings.vsync = false;
    settings.resizable = false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // An unset or empty SDL_VIDEODRIVER picks the offscreen driver, which needs no display. A
    // named driver leaves videoDriver at its default.
    if (!driver || !*driver) settings.videoDriver = "offscreen";
    std::string error;
    window_ = Window::open(settings, error);
    if (!window_) GTEST_SKIP() << "no window here: " << error;
    // Window and drawn size are equal, so x passes unchanged and only y turns over: window y 620
    // is 720 - 620 = 100 from the bottom.
    source_.setScreenSize({1280, 720}, {1280, 720});
    window_->setEventListener([this](const void* e) { source_.handleEvent(e); });
    window_->pumpEvents();  // what the window said about itself while opening
    // Uses up the window's opening events in a frame of their own, so they don't mix with the
    // first batch a test queues.
    frame();
  }

  // One frame of the game's loop: the window pumps, then the input is read.
  const InputState& frame() {
    window_->pumpEvents();
    InputFrame f;
    source_.poll({}, f);
    state_.beginFrame(f, 1.0f / 60.0f);
    return state_;
  }

  // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
  // value on error, so only 1 passes. The ASSERT needs a void function and leaves push alone, not
  // the test that called it.
  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  static void key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    push(e);
  }
  // x and y are fractions of the window from 0 to 1, as SDL reports fingers, where mouse() takes
  // pixels: 0.5, 0.5 is the middle.
  static void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    push(e);
  }
  static void windowEvent(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    push(e);
  }

  std::unique_ptr<Window> window_;
  SdlInputSource source_;
  InputState state_;
  // Whether SDL really entered relative mode when the pointer test asked for it. While false,
  // held() doesn't need SDL to agree.
  bool relativeModeWorks_ = false;
};

// What a press reached the game as: was it down in one frame and up in a later one?
struct Seen {
  // -1 stands for never seen, so an edge that is missing fails against the expected 0 and 1.
  int downFrame = -1, upFrame = -1;
};

TEST_F(LiveInput, APressAndReleaseInOneBatchReachTheGameAsTwoFrames) {
  struct Case {
    const char* what;
    std::function<void()> pressAndRelease;
    std::function<bool(const InputState&)> down, up;
  };
  // A finger the frame doesn't report counts as no match, so the cases may ask in frames where it
  // is gone.
  auto fingerPhase = [](const InputState& s, int id, TouchPhase phase) {
    const Touch* t = s.findTouch(id);
    return t != nullptr && t->phase == phase;
  };
  const Case cases[] = {
      {"a click",
       [] {
         mouse(SDL_MOUSEBUTTONDOWN, 640, 100);
         mouse(SDL_MOUSEBUTTONUP, 640, 100);
       },
       [&](const InputState& s) {
         return s.mouseButtonDown(MouseButton::Left) &&
                fingerPhase(s, SdlInputSource::kMouseFinger, TouchPhase::Began);
       },
       [&](const InputState& s) {
         return s.mouseButtonUp(MouseButton::Left) &&
                fingerPhase(s, SdlInputSource::kMouseFinger, TouchPhase::Ended);
       }},
      {"a right click",
       [] {
         mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
         mouse(SDL_MOUSEBUTTONUP, 10, 10, SDL_BUTTON_RIGHT);
       },
       [](const InputState& s) { return s.mouseButtonDown(MouseButton::Right); },
       [](const InputState& s) { return s.mouseButtonUp(MouseButton::Right); }},
      {"a touchpad tap",
       [] {
         finger(SDL_FINGERDOWN, 4, 0.5f, 0.5f);
         finger(SDL_FINGERUP, 4, 0.5f, 0.5f);
       },
       [&](const InputState& s) { return fingerPhase(s, 4, TouchPhase::Began); },
       [&](const InputState& s) { return fingerPhase(s, 4, TouchPhase::Ended); }},
      {"a key tap",
       [] {
         key(SDL_KEYDOWN, SDL_SCANCODE_R);
         key(SDL_KEYUP, SDL_SCANCODE_R);
       },
       [](const InputState& s) { return s.keyDown(Key::R); },
       [](const InputState& s) { return s.keyUp(Key::R); }},
  };
  for (const Case& c : cases) {
    c.pressAndRelease();
    Seen seen;
    // Both events are queued before frame 0 and pumped together there, yet the release must wait
    // for frame 1. The two frames after that catch repeats: a second down in frame 2 would
    // overwrite downFrame with 2 and fail.
    for (int f = 0; f < 4; ++f) {
      const InputState& s = frame();
      if (c.down(s)) seen.downFrame = f;
      if (c.up(s)) seen.upFrame = f;
    }
    EXPECT_EQ(seen.downFrame, 0) << c.what;
    EXPECT_EQ(seen.upFrame, 1) << c.what;
  }
}

TEST_F(LiveInput, TwoTapsInOneBatchAreTwoPressesAndMotionIsNotHeldBack) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.xrel = 5;
  move.motion.yrel = 2;
  key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  key(SDL_KEYUP, SDL_SCANCODE_SPACE);
  key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  key(SDL_KEYUP, SDL_SCANCODE_SPACE);
  push(move);
  int presses = 0;
  std::vector<Vector2> motion;
  // Four edges of one key take four frames: down in 0, up in 1, down in 2, up in 3. The motion
  // shares frame 3 with the last release, and frame 4 shows that it isn't reported again.
  for (int f = 0; f < 5; ++f) {
    const InputState& s = frame();
    presses += s.keyDown(Key::Space);
    motion.push_back(s.mouseMotion());
  }
  EXPECT_EQ(presses, 2);
  EXPECT_FALSE(state_.key(Key::Space));
  // The motion came after the last release: it waits its turn, once, y up.
  EXPECT_EQ(motion[3], (Vector2{5, -2}));
  EXPECT_EQ(motion[4], Vector2{});
  EXPECT_EQ(state_.lastDevice(), InputDevice::Mouse);
}

TEST_F(LiveInput, AFocusClickPressesWhatItLandsOn) {
  // Pushed events don't pass through SDL's own handling of a focusing click, so the hint is
  // checked separately: without it SDL may swallow the real click before source_ hears of it.
  EXPECT_TRUE(SDL_GetHintBoolean(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, SDL_FALSE));
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(frame().focusLost());
  // The click that brings the window back arrives with the focus, in one batch.
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  mouse(SDL_MOUSEBUTTONDOWN, 300, 620);
  mouse(SDL_MOUSEBUTTONUP, 300, 620);
  const InputState& first = frame();
  EXPECT_TRUE(first.focusGained());
  const Touch* t = first.findTouch(SdlInputSource::kMouseFinger);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->phase, TouchPhase::Began);
  EXPECT_EQ(t->position, (Vector2{300, 100}));
  // The release was in the same batch but comes one frame later, so the touch is looked up again
  // in the new frame.
  t = frame().findTouch(SdlInputSource::kMouseFinger);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->phase, TouchPhase::Ended);
}

TEST_F(LiveInput, LosingFocusLetsGoOfEverythingHeld) {
  key(SDL_KEYDOWN, SDL_SCANCODE_W);
  mouse(SDL_MOUSEBUTTONDOWN, 640, 360);
  ASSERT_TRUE(frame().key(Key::W));
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  // No key or button release was queued: the up edges come from the focus loss alone. The finger
  // ends as Cancelled, not Ended, which tells it apart from a real lift.
  const InputState& s = frame();
  EXPECT_TRUE(s.focusLost());
  EXPECT_TRUE(s.keyUp(Key::W));
  EXPECT_TRUE(s.mouseButtonUp(MouseButton::Left));
  ASSERT_NE(s.findTouch(SdlInputSource::kMouseFinger), nullptr);
  EXPECT_EQ(s.findTouch(SdlInputSource::kMouseFinger)->phase, TouchPhase::Cancelled);

  // Held again, then the focus goes and a click comes back, all in one batch: the let-go
  // is its own frame and the click a new press.
  mouse(SDL_MOUSEBUTTONDOWN, 640, 360);
  key(SDL_KEYDOWN, SDL_SCANCODE_W);
  // Lets the presses take effect before the focus goes, so that there is something held to let go
  // of.
  frame();
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  key(SDL_KEYDOWN, SDL_SCANCODE_W);
  const InputState& lost = frame();
  EXPECT_TRUE(lost.keyUp(Key::W));
  ASSERT_NE(lost.findTouch(SdlInputSource::kMouseFinger), nullptr);
  EXPECT_EQ(lost.findTouch(SdlInputSource::kMouseFinger)->phase, TouchPhase::Cancelled);
  // The focus loss took the frame before; both new presses arrive together in this one. Window y
  // 100 reads as 720 - 100 = 620.
  const InputState& back = frame();
  EXPECT_TRUE(back.keyDown(Key::W));
  ASSERT_NE(back.findTouch(SdlInputSource::kMouseFinger), nullptr);
  EXPECT_EQ(back.findTouch(SdlInputSource::kMouseFinger)->phase, TouchPhase::Began);
  EXPECT_EQ(back.findTouch(SdlInputSource::kMouseFinger)->position, (Vector2{100, 620}));
}

TEST_F(LiveInput, ThePointerIsHeldOnlyWhileWantedAndFocused) {
  // Drivers without relative mode (offscreen) still keep the rule; SDL follows where it can.
  auto held = [this] {
    const bool sdl = SDL_GetRelativeMouseMode();
    // Reads relativeModeWorks_ at the time of the call, so it has to be set after the capture and
    // before the first held().
    return source_.pointerHeld() && (sdl || !relativeModeWorks_);
  };
  source_.setPointerCaptured(true);
  relativeModeWorks_ = SDL_GetRelativeMouseMode();
  EXPECT_TRUE(held());
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  frame();
  EXPECT_FALSE(source_.pointerHeld());
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  frame();
  // Capture was asked for once, before the focus went. The source remembers the wish, and
  // regaining focus is enough to hold the pointer again.
  EXPECT_TRUE(held());
  source_.setPointerCaptured(false);
  EXPECT_FALSE(source_.pointerHeld());
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
}

}  // namespace
}  // namespace engine
