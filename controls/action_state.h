#pragma once
// This frame's actions: which are held, which went down, which went up,
// read through the bindings from the engine's input.

#include <bitset>

#include "controls/action.h"
#include "controls/bindings.h"

namespace engine {
class InputState;
}

namespace kestrel::controls {

class ActionState {
 public:
  void read(const engine::InputState& in, const Bindings& bindings);
  void clear();

  bool held(Action a) const { return held_.test(at(a)); }
  bool pressed(Action a) const { return pressed_.test(at(a)); }
  bool released(Action a) const { return released_.test(at(a)); }

 private:
  static std::size_t at(Action a) { return static_cast<std::size_t>(a); }
  std::bitset<kActionCount> held_, pressed_, released_;
};

}  // namespace kestrel::controls
