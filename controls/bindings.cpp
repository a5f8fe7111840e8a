/*
 * Keeps a list of inputs per action and carries it to and from the profile as text, one
 * space-separated line per action. Loading starts from the defaults and replaces an action's list
 * only when its stored text reads in full; saving writes the lists back through textOf(), the
 * counterpart of parseText(). Only rebind() keeps an input from serving two actions; set() and
 * load() take lists as they come.
 */
#include "controls/bindings.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/settings_store.h"

namespace kestrel::controls {
namespace {

using engine::Key;
using engine::MouseButton;

InputCode k(Key key) { return InputCode::key(key); }
using engine::PadButton;
InputCode p(PadButton b) { return InputCode::pad(b); }

bool sameSide(InputCode a, bool pad) { return a.isPad() == pad; }

}  // namespace

Bindings Bindings::defaults() {
  Bindings b;
  b.set(Action::MoveForward, {k(Key::W), k(Key::Up)});
  b.set(Action::MoveBack, {k(Key::S), k(Key::Down)});
  b.set(Action::MoveLeft, {k(Key::A), k(Key::Left)});
  b.set(Action::MoveRight, {k(Key::D), k(Key::Right)});
  b.set(Action::Fire, {InputCode::mouse(MouseButton::Left), InputCode::trigger(Trigger::Right)});
  b.set(Action::Aim, {InputCode::mouse(MouseButton::Right), InputCode::trigger(Trigger::Left)});
  b.set(Action::Reload, {k(Key::R), p(PadButton::X)});
  b.set(Action::Grenade, {k(Key::G), p(PadButton::RightShoulder)});
  b.set(Action::FlashBang, {k(Key::F), p(PadButton::LeftShoulder)});
  b.set(Action::Use, {k(Key::E), p(PadButton::Y)});
  b.set(Action::Pause, {k(Key::Escape), k(Key::P), p(PadButton::Start)});
  b.set(Action::Map, {k(Key::Tab), k(Key::M), p(PadButton::Back)});
  b.set(Action::Crouch, {k(Key::C), k(Key::LeftCtrl), k(Key::RightCtrl), p(PadButton::B)});
  b.set(Action::Jump, {k(Key::Space), p(PadButton::A)});
  b.set(Action::Sprint, {k(Key::LeftShift), k(Key::RightShift), p(PadButton::LeftStick)});
  b.set(Action::NextWeapon, {InputCode::wheel(WheelStep::Down), p(PadButton::DpadRight)});
  b.set(Action::PreviousWeapon, {InputCode::wheel(WheelStep::Up), p(PadButton::DpadLeft)});
  // Relies on the digit keys following Num0 in order: n = 3 binds Num3 to Weapon3. The range of n
  // also keeps numberedWeapon() from returning empty, which makes the dereference valid.
  for (int n = 1; n <= kNumberedWeapons; ++n)
    b.set(*numberedWeapon(n), {k(static_cast<Key>(static_cast<int>(Key::Num0) + n))});
  return b;
}

// Text that is empty or all spaces is no error: it gives an empty list, an action with no input.
// After a failure `out` still holds the tokens read before the bad one, so the caller must not use
// it.
std::string Bindings::parseText(std::string_view text, std::vector<InputCode>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ') ++end;
    // Reached with trailing spaces: no token is left, and an empty one would be reported as a
    // success further down.
    if (end == i) break;
    const std::string_view token = text.substr(i, end - i);
    const std::optional<InputCode> code = parseInputCode(token);
    if (!code) return std::string(token);
    if (std::find(out.begin(), out.end(), *code) == out.end()) out.push_back(*code);
    i = end;
  }
  return {};
}

Bindings Bindings::load(const engine::SettingsStore& store) {
  Bindings b = defaults();
  for (Action a : allActions()) {
    const std::string_view key = actionKey(a);
    if (!store.hasKey(key)) continue;
    if (store.typeOf(key) != engine::SettingType::String) {
      engine::logError("controls: the profile's \"{}\" is not a list of inputs; using the defaults",
                       key);
      continue;
    }
    std::vector<InputCode> codes;
    const std::string text = store.getString(key);
    // Parsed into a list of its own, so a text that fails halfway leaves the action's defaults
    // whole.
    if (std::string bad = parseText(text, codes); !bad.empty()) {
      engine::logError(
          "controls: the profile's \"{}\" names an unknown input '{}'; using the "
          "defaults",
          key, engine::escapeForTerminal(bad));
      continue;
    }
    b.set(a, std::move(codes));
  }
  return b;
}

void Bindings::save(engine::SettingsStore& store) const {
  for (Action a : allActions()) store.setString(actionKey(a), textOf(a));
}

void Bindings::resetStored(engine::SettingsStore& store) {
  for (Action a : allActions()) store.deleteKey(actionKey(a));
}

std::vector<InputCode> Bindings::inputsFor(Action action, bool pad) const {
  std::vector<InputCode> out;
  for (InputCode c : inputs(action))
    if (sameSide(c, pad)) out.push_back(c);
  return out;
}

// When several actions hold the same input, the first in enum order is returned.
std::optional<Action> Bindings::actionOf(InputCode code) const {
  for (Action a : allActions()) {
    const auto& list = inputs(a);
    if (std::find(list.begin(), list.end(), code) != list.end()) return a;
  }
  return std::nullopt;
}

// Binding G to Reload with the defaults in place takes G from Grenade, which keeps its right
// shoulder button; Reload then drops R, keeps the pad's X and ends as X, G. An action that loses
// its only input is left with none.
void Bindings::rebind(Action action, InputCode code) {
  for (auto& list : table_) std::erase(list, code);
  auto& mine = table_[at(action)];
  std::erase_if(mine, [&](InputCode c) { return sameSide(c, code.isPad()); });
  mine.push_back(code);
}

std::string Bindings::textOf(Action action) const {
  std::string out;
  for (InputCode c : inputs(action)) {
    if (!out.empty()) out += ' ';
    out += formatInputCode(c);
  }
  return out;
}

}  // namespace kestrel::controls
