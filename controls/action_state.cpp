#include "controls/action_state.h"

#include "controls/device_query.h"

namespace kestrel::controls {

void ActionState::clear() {
  held_.reset();
  pressed_.reset();
  released_.reset();
}

void ActionState::read(const engine::InputState& in, const Bindings& bindings) {
  const std::bitset<kActionCount> before = held_;
  clear();
  for (Action a : allActions()) {
    bool held = false, down = false, stepped = false;
    for (InputCode c : bindings.inputs(a)) {
      held = held || inputHeld(in, c);
      down = down || inputWentDown(in, c);
      stepped = stepped || (c.device == Device::Wheel && inputHeld(in, c));
    }
    const bool was = before.test(at(a));
    // A press that came and went within one frame still acts once; every
    // wheel step is a press of its own.
    held_.set(at(a), held || down);
    pressed_.set(at(a), ((held || down) && !was) || stepped);
    released_.set(at(a), was && !held && !down);
  }
}

}  // namespace kestrel::controls
