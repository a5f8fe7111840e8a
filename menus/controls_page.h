#pragma once
// The controls page of the settings screen: every action with its keys and
// its pad button (press one, and the next key or button binds it), the look
// sensitivities per device, invert-Y, when the gyro aims and its
// calibration, and a reset to the defaults. Every change is stored at once.
#include <optional>
#include <vector>

#include "controls/action.h"
#include "controls/controls_profile.h"
#include "controls/device_query.h"
#include "engine/core/component.h"

namespace engine {
class Button;
class Text;
class GameObject;
}  // namespace engine

namespace kestrel {

class ControlsPage : public engine::Component {
  KESTREL_COMPONENT(ControlsPage)
 public:
  // A capture gives up after this long without an input.
  static constexpr float kCaptureSeconds = 8.0f;
  static constexpr float kSensitivityStep = 0.1f;

  void open();
  void close();
  bool isOpen() const;

  // Waits for the input that will bind `action` on the pad side or the
  // keyboard-and-mouse side.
  void beginRebind(controls::Action action, bool pad);
  bool capturing() const { return capture_.has_value(); }
  void resetToDefaults();
  void toggleInvertY();
  void cycleGyroMode();
  void startGyroCalibration();
  void stepSensitivity(controls::LookDevice device, bool vertical, int steps);

  const controls::ControlsProfile& profile() const { return profile_; }
  // The line under the title: what the page waits for, or what just happened.
  const std::string& status() const { return status_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;
  void update() override;

 private:
  struct Capture {
    controls::Action action;
    bool pad = false;
    float started = 0;
  };
  struct RowWidgets {
    controls::Action action;
    engine::Button* keys = nullptr;
    engine::Button* pad = nullptr;
  };
  struct SensitivityWidgets {
    controls::LookDevice device;
    bool vertical = false;
    engine::Text* value = nullptr;
  };

  void build();
  void buildRows(engine::GameObject& page);
  void buildLook(engine::GameObject& page);
  void buildButtons(engine::GameObject& page);
  void refresh();
  void finishCapture(const engine::InputState& in);
  void runCalibration(const engine::InputState& in);
  void setStatus(std::string text);
  void click();

  controls::ControlsProfile profile_;
  controls::InputCapture inputCapture_;
  std::optional<Capture> capture_;
  controls::GyroCalibration calibration_;
  bool calibrating_ = false;
  std::string status_;

  engine::GameObject* page_ = nullptr;
  engine::Text* statusText_ = nullptr;
  std::vector<RowWidgets> rows_;
  std::vector<SensitivityWidgets> sensitivities_;
  engine::Button* invertButton_ = nullptr;
  engine::Button* gyroButton_ = nullptr;
};

}  // namespace kestrel
