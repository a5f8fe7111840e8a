// Game controllers through the live source, on SDL's virtual pads: plugged in and out while
// the game runs, the first one used is the player's, and rumble reaches that pad.

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/sdl_input.h"

namespace engine {
namespace {

struct Motors {
  Uint16 low = 0, high = 0;
  int calls = 0;
};

int SDLCALL recordRumble(void* userdata, Uint16 low, Uint16 high) {
  auto* m = static_cast<Motors*>(userdata);
  m->low = low;
  m->high = high;
  ++m->calls;
  return 0;
}

class VirtualPads : public ::testing::Test {
 protected:
  // Plugs in a pad with every standard button, both sticks and both triggers.
  int plugIn(Motors& motors) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "test pad";
    desc.userdata = &motors;
    desc.Rumble = recordRumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    joysticks_.push_back(SDL_JoystickOpen(index));  // the test's own handle, to move it
    return static_cast<int>(joysticks_.size()) - 1;
  }
  void unplug(int pad) {
    const int index = deviceIndexOf(joysticks_[static_cast<std::size_t>(pad)]);
    SDL_JoystickClose(joysticks_[static_cast<std::size_t>(pad)]);
    joysticks_[static_cast<std::size_t>(pad)] = nullptr;
    SDL_JoystickDetachVirtual(index);
  }
  static int deviceIndexOf(SDL_Joystick* j) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == SDL_JoystickInstanceID(j)) return i;
    }
    return -1;
  }
  void press(int pad, SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joysticks_[static_cast<std::size_t>(pad)], b, down ? 1 : 0);
  }
  void tilt(int pad, SDL_GameControllerAxis a, Sint16 v) {
    SDL_JoystickSetVirtualAxis(joysticks_[static_cast<std::size_t>(pad)], a, v);
  }

  // One frame: SDL's queue to the source, then the frame read.
  const InputState& frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) source_.handleEvent(&e);
    InputFrame f;
    source_.poll({}, f);
    state_.beginFrame(f, 1.0f / 60.0f);
    return state_;
  }

  void TearDown() override {
    for (std::size_t i = 0; i < joysticks_.size(); ++i) {
      if (joysticks_[i]) unplug(static_cast<int>(i));
    }
  }

  SdlInputSource source_;  // first: it starts SDL's controller support
  InputState state_;
  std::vector<SDL_Joystick*> joysticks_;
};

TEST_F(VirtualPads, TheFirstPadUsedIsThePlayersUntilItIsUnplugged) {
  Motors first, second;
  const int a = plugIn(first), b = plugIn(second);
  frame();
  ASSERT_EQ(source_.padCount(), 2);
  EXPECT_FALSE(source_.hasActivePad()) << "no pad is the player's before it is used";

  press(b, SDL_CONTROLLER_BUTTON_A, true);  // the second pad speaks first
  const InputState& s = frame();
  EXPECT_TRUE(s.padButtonDown(PadButton::A));
  EXPECT_EQ(s.lastDevice(), InputDevice::Pad);
  press(a, SDL_CONTROLLER_BUTTON_B, true);  // the other pad is not the player's
  tilt(b, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  tilt(b, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  frame();
  EXPECT_FALSE(state_.padButton(PadButton::B));
  EXPECT_FLOAT_EQ(state_.axis(axes::kPadLeftX), 1.0f);
  EXPECT_FLOAT_EQ(state_.axis(axes::kPadRightTrigger), 1.0f);

  source_.rumble({0.5f, 1.0f, 0.2f});
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.low, 0x7FFF);
  EXPECT_EQ(second.high, 0xFFFF);
  EXPECT_EQ(first.calls, 0);

  // Unplugged mid-press: nothing stays held, and the next pad used takes over.
  unplug(b);
  frame();
  EXPECT_TRUE(state_.padButtonUp(PadButton::A));
  EXPECT_EQ(source_.padCount(), 1);
  EXPECT_FALSE(source_.hasActivePad());
  press(a, SDL_CONTROLLER_BUTTON_B, false);
  press(a, SDL_CONTROLLER_BUTTON_Y, true);
  frame();
  EXPECT_TRUE(state_.padButtonDown(PadButton::Y));
  EXPECT_TRUE(source_.hasActivePad());
}

TEST_F(VirtualPads, AButtonTappedWithinAFrameIsPressedOnce) {
  Motors motors;
  const int pad = plugIn(motors);
  frame();
  press(pad, SDL_CONTROLLER_BUTTON_START, true);
  SDL_JoystickUpdate();  // the press reaches SDL's queue before the release
  press(pad, SDL_CONTROLLER_BUTTON_START, false);
  int downs = 0, ups = 0;
  for (int f = 0; f < 4; ++f) {
    downs += frame().padButtonDown(PadButton::Start);
    ups += state_.padButtonUp(PadButton::Start);
  }
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
}

}  // namespace
}  // namespace engine
