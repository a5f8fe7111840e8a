/*
 * Builds and runs the page on which the player rebinds inputs and tunes look and gyro settings.
 * The widgets are created once, and their listeners call methods that edit profile_, save it and
 * then call refresh to rewrite the button and value texts from it. Rebinding and gyro calibration
 * take several frames: a press only starts them, and update then feeds them the input state until
 * they finish, fail or are cancelled. While a capture is pending it takes the whole update, so
 * neither calibration nor the Escape that closes the page is handled.
 */
#include "menus/controls_page.h"

#include <cstdio>

#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/menu_services.h"
#include "menus/ui_build.h"

namespace kestrel {

using controls::Action;
using controls::LookDevice;
using ui_build::Place;

namespace {

// The headers cover two columns, so 26 actions fit under them; a 27th would start a third column
// with no header.
constexpr int kRowsPerColumn = 13;
constexpr float kRowHeight = 34;
constexpr float kRowsTop = -124;
constexpr float kColumnWidth = 600;
constexpr float kFont = 22;

std::string boundText(const controls::Bindings& b, Action a, bool pad) {
  std::string out;
  for (controls::InputCode c : b.inputsFor(a, pad)) {
    if (!out.empty()) out += " / ";
    out += controls::inputCodeLabel(c);
  }
  return out.empty() ? "-" : out;
}

std::string gyroModeText(controls::GyroMode mode) {
  switch (mode) {
    case controls::GyroMode::Off:
      return "GYRO: OFF";
    case controls::GyroMode::Always:
      return "GYRO: ALWAYS";
    case controls::GyroMode::WhileAiming:
      break;
  }
  return "GYRO: WHILE AIMING";
}

// One decimal is enough to show every press of the step buttons, which move a value by 0.1.
// snprintf cuts the text to the buffer rather than writing past it.
std::string oneDecimal(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
  return text;
}

}  // namespace

void ControlsPage::reflect(engine::TypeBuilder& t) {
  t.operation("Open", &ControlsPage::open)
      .operation("Close", &ControlsPage::close)
      .operation("ResetToDefaults", &ControlsPage::resetToDefaults);
}

// Builds the page ahead of its first use and leaves it hidden until open.
void ControlsPage::start() {
  profile_ = controls::ControlsProfile::load();
  if (!page_) build();
  page_->setActive(false);
}

bool ControlsPage::isOpen() const { return page_ && page_->activeSelf(); }

void ControlsPage::open() {
  // Loaded again on each opening, so the page starts from what is stored now and not from the copy
  // read in start.
  profile_ = controls::ControlsProfile::load();
  if (!page_) build();
  // Drops a capture or calibration left from before, so that neither resumes unasked when update
  // starts running for the open page.
  capture_.reset();
  calibrating_ = false;
  setStatus("Press an input's box, then the key or button to bind to it.");
  refresh();
  page_->setActive(true);
  click();
}

// Nothing is saved here because each edit has already saved itself; only a pending capture or
// calibration is lost.
void ControlsPage::close() {
  capture_.reset();
  calibrating_ = false;
  if (page_) page_->setActive(false);
  click();
}

void ControlsPage::click() { playButtonSound(runtime()); }

void ControlsPage::setStatus(std::string text) {
  status_ = std::move(text);
  // The text is kept in status_ as well, so status() answers even before the label has been built.
  if (statusText_) statusText_->text = status_;
}

void ControlsPage::build() {
  engine::GameObject& page = ui_build::fill(gameObject(), "Page");
  page_ = &page;
  auto& backdrop = page.addComponent<engine::Image>();
  backdrop.color = ui_build::rgba(0x0c131bff);  // takes every touch the rows leave
  ui_build::label(page, "Title", Place{{40, -16}, {400, 60}, {0, 1}, {0, 1}}, "CONTROLS", 44,
                  engine::TextAnchor::MiddleLeft, ui_build::kTitleColor);
  statusText_ = &ui_build::label(page, "Status", Place{{-40, -16}, {760, 60}, {1, 1}, {1, 1}}, "",
                                 22, engine::TextAnchor::MiddleRight);
  buildRows(page);
  buildLook(page);
  buildButtons(page);
}

void ControlsPage::buildRows(engine::GameObject& page) {
  for (int column = 0; column < 2; ++column) {
    const float x = 40 + kColumnWidth * static_cast<float>(column);
    const std::string c = std::to_string(column);
    ui_build::label(page, "Header Action " + c, Place{{x, -84}, {190, 30}, {0, 1}, {0, 1}},
                    "ACTION", 20, engine::TextAnchor::MiddleLeft, ui_build::kTitleColor);
    ui_build::label(page, "Header Keys " + c, Place{{x + 200, -84}, {200, 30}, {0, 1}, {0, 1}},
                    "KEYS & MOUSE", 20, engine::TextAnchor::MiddleCenter, ui_build::kTitleColor);
    ui_build::label(page, "Header Pad " + c, Place{{x + 410, -84}, {160, 30}, {0, 1}, {0, 1}},
                    "PAD", 20, engine::TextAnchor::MiddleCenter, ui_build::kTitleColor);
  }
  int i = 0;
  for (Action a : controls::allActions()) {
    // Fills the first column downwards, then the second: action 14 lands in column 1, row 1, at x
    // = 640 and y = -158.
    const int column = i / kRowsPerColumn, row = i % kRowsPerColumn;
    ++i;
    const float x = 40 + kColumnWidth * static_cast<float>(column);
    const float y = kRowsTop - kRowHeight * static_cast<float>(row);
    const std::string name(controls::actionLabel(a));
    engine::GameObject& rowObject =
        ui_build::rect(page, name, Place{{x, y}, {kColumnWidth - 30, kRowHeight}, {0, 1}, {0, 1}});
    ui_build::label(rowObject, "Label", Place{{0, 0}, {190, kRowHeight}, {0, 0.5f}, {0, 0.5f}},
                    name, kFont);
    RowWidgets w{a};
    w.keys = &ui_build::button(rowObject, "Keys",
                               Place{{200, 0}, {200, kRowHeight - 4}, {0, 0.5f}, {0, 0.5f}}, "",
                               kFont - 2);
    w.pad = &ui_build::button(rowObject, "Pad",
                              Place{{410, 0}, {160, kRowHeight - 4}, {0, 0.5f}, {0, 0.5f}}, "",
                              kFont - 2);
    // The action is captured by value, since the loop variable is gone by the time the button is
    // pressed.
    w.keys->onClick.addListener([this, a] { beginRebind(a, false); });
    w.pad->onClick.addListener([this, a] { beginRebind(a, true); });
    rows_.push_back(w);
  }
}

void ControlsPage::buildLook(engine::GameObject& page) {
  // Starts 14 units below a full column of rows: -124 - 34 * 13 - 14 = -580. It follows the row
  // constants, so changing those moves this block too.
  const float top = kRowsTop - kRowHeight * kRowsPerColumn - 14;
  int i = 0;
  for (int d = 0; d < controls::kLookDeviceCount; ++d) {
    const auto device = static_cast<LookDevice>(d);
    // Devices are laid two to a line, so index 2 begins the second line at x = 40, y = -618.
    const float x = 40 + kColumnWidth * static_cast<float>(d % 2);
    const float y = top - 38 * static_cast<float>(d / 2);
    const std::string name(controls::lookDeviceName(device));
    ui_build::label(page, name + " Sensitivity", Place{{x, y}, {190, 34}, {0, 1}, {0, 1}},
                    name + " look", kFont);
    for (bool vertical : {false, true}) {
      // The horizontal group ends 152 units after its start, at x + 352, which leaves room before
      // the vertical one begins at x + 390.
      const float ax = x + 200 + (vertical ? 190 : 0);
      const std::string axis = vertical ? "Vertical" : "Horizontal";
      ui_build::label(page, name + " " + axis, Place{{ax, y}, {30, 34}, {0, 1}, {0, 1}},
                      vertical ? "V" : "H", kFont);
      engine::Button& minus =
          ui_build::button(page, name + " " + axis + " Less",
                           Place{{ax + 30, y - 2}, {34, 30}, {0, 1}, {0, 1}}, "-", kFont);
      engine::Text& value = ui_build::label(page, name + " " + axis + " Value",
                                            Place{{ax + 66, y}, {50, 34}, {0, 1}, {0, 1}}, "",
                                            kFont, engine::TextAnchor::MiddleCenter);
      engine::Button& plus =
          ui_build::button(page, name + " " + axis + " More",
                           Place{{ax + 118, y - 2}, {34, 30}, {0, 1}, {0, 1}}, "+", kFont);
      minus.onClick.addListener(
          [this, device, vertical] { stepSensitivity(device, vertical, -1); });
      plus.onClick.addListener([this, device, vertical] { stepSensitivity(device, vertical, 1); });
      sensitivities_.push_back({device, vertical, &value});
    }
    ++i;
  }
}

void ControlsPage::buildButtons(engine::GameObject& page) {
  const float y = 34;
  invertButton_ =
      &ui_build::button(page, "InvertY", Place{{40, y}, {220, 48}, {0, 0}, {0, 0.5f}}, "", kFont);
  gyroButton_ =
      &ui_build::button(page, "GyroMode", Place{{276, y}, {270, 48}, {0, 0}, {0, 0.5f}}, "", kFont);
  engine::Button& calibrate =
      ui_build::button(page, "CalibrateGyro", Place{{562, y}, {240, 48}, {0, 0}, {0, 0.5f}},
                       "CALIBRATE GYRO", kFont);
  engine::Button& reset = ui_build::button(
      page, "Reset", Place{{818, y}, {190, 48}, {0, 0}, {0, 0.5f}}, "RESET ALL", kFont);
  engine::Button& back =
      ui_build::button(page, "Back", Place{{-40, y}, {190, 48}, {1, 0}, {1, 0.5f}}, "BACK", kFont,
                       ui_build::kPrimaryColor, ui_build::kPrimaryLabel);
  invertButton_->onClick.addListener([this] { toggleInvertY(); });
  gyroButton_->onClick.addListener([this] { cycleGyroMode(); });
  calibrate.onClick.addListener([this] { startGyroCalibration(); });
  reset.onClick.addListener([this] { resetToDefaults(); });
  back.onClick.addListener([this] { close(); });
}

// Rewrites everything from profile_ and capture_, so it must follow any change to either. Before
// build the lists are empty and the two buttons null, and the call does nothing.
void ControlsPage::refresh() {
  for (const RowWidgets& w : rows_) {
    // At most one box shows a prompt: the action must match here, and the pad flag then picks
    // between its two boxes.
    const bool waiting = capture_ && capture_->action == w.action;
    ui_build::setButtonText(*w.keys, waiting && !capture_->pad
                                         ? "PRESS A KEY"
                                         : boundText(profile_.bindings, w.action, false));
    ui_build::setButtonText(*w.pad, waiting && capture_->pad
                                        ? "PRESS A BUTTON"
                                        : boundText(profile_.bindings, w.action, true));
  }
  for (const SensitivityWidgets& s : sensitivities_) {
    const controls::Sensitivity& v = profile_.look.of(s.device);
    s.value->text = oneDecimal(s.vertical ? v.vertical : v.horizontal);
  }
  if (invertButton_)
    ui_build::setButtonText(*invertButton_,
                            profile_.look.invertY ? "INVERT Y: ON" : "INVERT Y: OFF");
  if (gyroButton_) ui_build::setButtonText(*gyroButton_, gyroModeText(profile_.look.gyroMode));
}

void ControlsPage::beginRebind(Action action, bool pad) {
  click();
  // Replaces any capture already waiting, which also restarts its time limit. Unscaled time keeps
  // that limit running when game time is slowed or stopped.
  capture_ = Capture{action, pad, runtime().time().unscaledTime()};
  // The capture is given the current input state before finishCapture polls it for the first time
  // in a later update.
  inputCapture_.begin(runtime().system<engine::InputSystem>().state());
  setStatus(std::string(pad ? "Press the pad button for " : "Press the key or mouse button for ") +
            std::string(controls::actionLabel(action)) + " (Esc cancels).");
  refresh();
}

void ControlsPage::finishCapture(const engine::InputState& in) {
  // A copy, because capture_ is reset below while the action is still needed for the message.
  const Capture c = *capture_;
  // Checked before polling, so an input arriving after the limit is not bound. A capture begun at
  // 10.0 still waits at 18.0 and gives up on the first frame after that.
  if (runtime().time().unscaledTime() - c.started > kCaptureSeconds) {
    capture_.reset();
    setStatus("Nothing was pressed; the binding is unchanged.");
    refresh();
    return;
  }
  const std::optional<controls::InputCode> code = inputCapture_.poll(in);
  if (!code) return;
  // Tested before the side check, so Escape cancels a pad capture too. It also means Escape cannot
  // be bound from this page.
  if (*code == controls::InputCode::key(engine::Key::Escape)) {
    capture_.reset();
    setStatus("Cancelled; the binding is unchanged.");
    refresh();
    return;
  }
  // A pad box takes only the pad, a key box only keys and the mouse.
  if (code->isPad() != c.pad) return;
  // Asked before the rebind, while the input still belongs to its former action, so the message
  // can name the one that lost it.
  const std::optional<Action> previous = profile_.bindings.actionOf(*code);
  profile_.bindings.rebind(c.action, *code);
  profile_.save();
  capture_.reset();
  std::string text =
      controls::inputCodeLabel(*code) + " now " + std::string(controls::actionLabel(c.action));
  // Pressing an input the action already has is not reported as a loss.
  if (previous && *previous != c.action)
    text += "; " + std::string(controls::actionLabel(*previous)) + " lost it";
  setStatus(text + ".");
  refresh();
}

void ControlsPage::runCalibration(const engine::InputState& in) {
  const std::optional<engine::Vector3> rate = controls::gyroRate(in);
  // Checked on every sample, so a pad that stops reporting a gyro midway also ends the
  // calibration.
  if (!rate) {
    calibrating_ = false;
    setStatus("No gyro found on this device or pad.");
    return;
  }
  calibration_.addSample(*rate, runtime().time().unscaledDeltaTime());
  switch (calibration_.status()) {
    case controls::GyroCalibration::Status::Done:
      calibrating_ = false;
      // The stored bias changes only on success; a calibration that fails or is abandoned leaves
      // the earlier one in force.
      profile_.gyroBias = calibration_.result();
      profile_.save();
      setStatus("Gyro calibrated: at rest it now reads zero.");
      break;
    case controls::GyroCalibration::Status::Moved:
      calibrating_ = false;
      setStatus("The device moved. Lay it still and calibrate again.");
      break;
    // Any other status means more samples are needed, so calibrating_ stays set and the next
    // update adds one.
    default:
      break;
  }
}

void ControlsPage::update() {
  if (!isOpen()) return;
  const engine::InputState& in = runtime().system<engine::InputSystem>().state();
  if (capture_) {
    finishCapture(in);
    // Returning here keeps the Escape that cancels a capture from closing the page in the same
    // frame.
    return;
  }
  if (calibrating_) runCalibration(in);
  if (in.keyDown(engine::Key::Escape)) close();
}

void ControlsPage::resetToDefaults() {
  click();
  controls::ControlsProfile::resetToDefaults();
  // The reset acts on the stored profile, so the page's own copy has to be loaded again before
  // refresh can show the defaults.
  profile_ = controls::ControlsProfile::load();
  capture_.reset();
  setStatus("Every binding and look setting is back to its default.");
  refresh();
}

void ControlsPage::toggleInvertY() {
  click();
  profile_.look.invertY = !profile_.look.invertY;
  profile_.save();
  refresh();
}

void ControlsPage::cycleGyroMode() {
  click();
  using controls::GyroMode;
  const GyroMode m = profile_.look.gyroMode;
  // Steps from off to always, to while aiming, and back to off.
  profile_.look.gyroMode = m == GyroMode::Off      ? GyroMode::Always
                           : m == GyroMode::Always ? GyroMode::WhileAiming
                                                   : GyroMode::Off;
  profile_.save();
  refresh();
}

void ControlsPage::startGyroCalibration() {
  click();
  // Only arms the calibration; the samples come from update, one per frame, and wait while a
  // capture is pending.
  calibration_.begin();
  calibrating_ = true;
  setStatus("Lay the device or pad still for a second...");
}

void ControlsPage::stepSensitivity(LookDevice device, bool vertical, int steps) {
  click();
  controls::Sensitivity& s = profile_.look.of(device);
  float& v = vertical ? s.vertical : s.horizontal;
  // A step beyond either end stores the limit itself. From 1.0, one step down gives 0.9 if the
  // limits allow it.
  v = engine::math::clamp(v + kSensitivityStep * static_cast<float>(steps),
                          controls::kMinSensitivity, controls::kMaxSensitivity);
  profile_.save();
  refresh();
}

}  // namespace kestrel
