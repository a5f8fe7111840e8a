/*
 * Shows a titled two-column table of actions and their inputs for one device at a time. Each time
 * the card is enabled it reloads the bindings from the profile store and asks which device is
 * active; after that every update asks again and rewrites the texts when the answer changes. Each
 * of these paths ends in show, which builds the labels once and then only replaces their text,
 * with rowsFor and titleFor supplying the words.
 */
#include "menus/controls_card.h"

#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "menus/ui_build.h"
#include "profile/profile.h"

namespace kestrel {

using controls::Action;
using controls::ActiveDevice;
using controls::Bindings;

namespace {

constexpr float kTitleHeight = 44;
// Must match the number of rows rowsFor returns, which is 14 for touch and 2 + 9 + 3 for the other
// devices; show drops any further rows and blanks missing ones.
constexpr int kRows = 14;

// The labels of the action's first inputs on one side, " / " between, "-" when
// unbound. The card is a reminder: the controls page lists them all.
std::string bound(const Bindings& b, Action a, bool pad, std::size_t most = 1) {
  std::string out;
  std::size_t n = 0;
  for (controls::InputCode c : b.inputsFor(a, pad)) {
    // With the default of 1, the second input finds n at 1 and ends the loop, so only the first
    // label is kept.
    if (n++ == most) break;
    if (!out.empty()) out += " / ";
    out += controls::inputCodeLabel(c);
  }
  return out.empty() ? "-" : out;
}

std::string firstKey(const Bindings& b, Action a) {
  const auto list = b.inputsFor(a, false);
  return list.empty() ? "-" : controls::inputCodeLabel(list.front());
}

}  // namespace

void ControlsCard::reflect(engine::TypeBuilder&) {}

std::string ControlsCard::titleFor(ActiveDevice device) {
  switch (device) {
    case ActiveDevice::KeyboardMouse:
      return "KEYBOARD & MOUSE";
    case ActiveDevice::Pad:
      return "GAMEPAD";
    case ActiveDevice::Touch:
      break;
  }
  return "TOUCH";
}

std::vector<ControlsCard::Row> ControlsCard::rowsFor(ActiveDevice device, const Bindings& b) {
  if (device == ActiveDevice::Touch) {
    return {{"Move", "Left stick"},         {"Look", "Drag"},
            {"Fire", "Fire button"},        {"Aim", "Scope button"},
            {"Reload", "Reload button"},    {"Grenade", "Grenade button"},
            {"Flash-Bang", "Flash button"}, {"Use", "Pick-up button"},
            {"Crouch", "Crouch button"},    {"Jump", "Jump button"},
            {"Sprint", "Stick pushed"},     {"Weapons", "Gun button"},
            {"Pause", "Pause button"},      {"Map", "Map button"}};
  }
  const bool pad = device == ActiveDevice::Pad;
  std::vector<Row> rows;
  if (pad) {
    rows.push_back({"Move", "Left Stick"});
    rows.push_back({"Look", "Right Stick"});
  } else {
    rows.push_back({"Move", firstKey(b, Action::MoveForward) + " " + firstKey(b, Action::MoveLeft) +
                                " " + firstKey(b, Action::MoveBack) + " " +
                                firstKey(b, Action::MoveRight)});
    rows.push_back({"Look", "Mouse"});
  }
  for (Action a : {Action::Fire, Action::Aim, Action::Reload, Action::Grenade, Action::FlashBang,
                   Action::Use, Action::Crouch, Action::Jump, Action::Sprint})
    rows.push_back({std::string(controls::actionLabel(a)), bound(b, a, pad)});
  const auto next = b.inputsFor(Action::NextWeapon, pad);
  const auto previous = b.inputsFor(Action::PreviousWeapon, pad);
  // Only the first input of each action is looked at. If just one of the two is on the wheel, both
  // labels are written out instead.
  const bool wheel = !next.empty() && !previous.empty() &&
                     next.front().device == controls::Device::Wheel &&
                     previous.front().device == controls::Device::Wheel;
  std::string weapons =
      wheel ? std::string("Wheel")
            : bound(b, Action::NextWeapon, pad) + " / " + bound(b, Action::PreviousWeapon, pad);
  // The first and last weapon keys stand for the whole run, so keys labelled 1 and 9 add ", 1-9".
  // A pad gets no such suffix.
  if (!pad) weapons += ", " + firstKey(b, Action::Weapon1) + "-" + firstKey(b, Action::Weapon9);
  rows.push_back({"Weapons", weapons});
  rows.push_back({"Pause", bound(b, Action::Pause, pad)});
  rows.push_back({"Map", bound(b, Action::Map, pad)});
  return rows;
}

void ControlsCard::build() {
  built_ = true;
  auto* own = getComponent<engine::RectTransform>();
  const engine::Vector2 size = own ? own->sizeDelta : engine::Vector2{420, 520};
  auto& backdrop = ui_build::fill(gameObject(), "Backdrop").addComponent<engine::Image>();
  backdrop.color = ui_build::rgba(0x16202cf0);
  backdrop.sprite = "rounded_panel";
  backdrop.raycastTarget = false;
  using ui_build::Place;
  title_ = &ui_build::label(gameObject(), "Title",
                            Place{{0, -8}, {size.x - 24, kTitleHeight}, {0.5f, 1}, {0.5f, 1}}, "",
                            22, engine::TextAnchor::MiddleCenter, ui_build::kTitleColor);
  // At a height of 520 this is (520 - 44 - 24) / 14, about 32.3; the rows start 56 below the top
  // and end 12 above the bottom edge.
  const float rowHeight = (size.y - kTitleHeight - 24) / kRows;
  // At a width of 420 this is 194: the action gets 155.2 and the binding 232.8, which together
  // fill the space between the 16-unit side margins.
  const float half = (size.x - 32) / 2;
  for (int i = 0; i < kRows; ++i) {
    const float y = -kTitleHeight - 12 - rowHeight * static_cast<float>(i);
    const std::string n = std::to_string(i);
    engine::Text& left =
        ui_build::label(gameObject(), "Action " + n,
                        Place{{16, y}, {half * 0.8f, rowHeight}, {0, 1}, {0, 1}}, "", 18);
    engine::Text& right = ui_build::label(gameObject(), "Binding " + n,
                                          Place{{-16, y}, {half * 1.2f, rowHeight}, {1, 1}, {1, 1}},
                                          "", 18, engine::TextAnchor::MiddleRight);
    rows_.emplace_back(&left, &right);
  }
}

void ControlsCard::show(ActiveDevice device) {
  shown_ = device;
  // Has to run before the texts are written, since title_ is null and rows_ is empty until then.
  if (!built_) build();
  title_->text = titleFor(device);
  const std::vector<Row> rows = rowsFor(device, bindings_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    rows_[i].first->text = i < rows.size() ? rows[i].action : "";
    rows_[i].second->text = i < rows.size() ? rows[i].binding : "";
  }
}

void ControlsCard::start() { show(shown_); }

void ControlsCard::onEnable() {
  // Read each time it appears: the settings may have changed since.
  bindings_ = Bindings::load(Profile::store());
  const engine::InputState& in = runtime().system<engine::InputSystem>().state();
  // Shows the card even if the device is the same as before, because the bindings just loaded may
  // differ.
  show(controls::activeDevice(in, shown_));
}

void ControlsCard::update() {
  const engine::InputState& in = runtime().system<engine::InputSystem>().state();
  const ActiveDevice device = controls::activeDevice(in, shown_);
  if (device != shown_) show(device);
}

}  // namespace kestrel
