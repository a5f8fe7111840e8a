#pragma once
// Which inputs act for which action: a few keys or mouse inputs and a few pad
// buttons per action. Stored in the profile, one key per action ("Controls.Fire"
// holds "Mouse:left Pad:RightTrigger"); an action never stored keeps its default.

#include <array>
#include <string>
#include <vector>

#include "controls/action.h"
#include "controls/input_code.h"

namespace engine {
class SettingsStore;
}

namespace kestrel::controls {

class Bindings {
 public:
  // The game's defaults.
  static Bindings defaults();
  // The stored bindings over the defaults. A stored value that cannot be read
  // keeps its action's defaults and logs the key and the text.
  static Bindings load(const engine::SettingsStore& store);
  // Writes every action, so a later change of the defaults never moves them.
  void save(engine::SettingsStore& store) const;
  // Forgets every stored binding: the defaults apply again.
  static void resetStored(engine::SettingsStore& store);

  const std::vector<InputCode>& inputs(Action action) const { return table_[at(action)]; }
  // The keyboard-and-mouse inputs, or the pad ones.
  std::vector<InputCode> inputsFor(Action action, bool pad) const;
  // The action `code` acts for, if any.
  std::optional<Action> actionOf(InputCode code) const;

  // Binds `code` to `action` in place of the action's inputs of the same
  // side (pad or keyboard-and-mouse); any other action loses `code`, so one
  // input never acts twice.
  void rebind(Action action, InputCode code);
  void set(Action action, std::vector<InputCode> codes) { table_[at(action)] = std::move(codes); }

  // "Mouse:left Pad:RightTrigger".
  std::string textOf(Action action) const;
  // Empty when every token reads; else the first token that does not.
  static std::string parseText(std::string_view text, std::vector<InputCode>& out);

 private:
  static std::size_t at(Action a) { return static_cast<std::size_t>(a); }
  std::array<std::vector<InputCode>, kActionCount> table_;
};

}  // namespace kestrel::controls
