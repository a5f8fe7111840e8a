#pragma once
// A card of what each action is bound to on the device the player is using
// (keyboard and mouse, pad, or touch); it follows a change of device at once.
// The briefing and the pause screen carry one.
#include <string>
#include <vector>

#include "controls/bindings.h"
#include "controls/device_query.h"
#include "engine/core/component.h"

namespace engine {
class Text;
}

namespace kestrel {

class ControlsCard : public engine::Component {
  KESTREL_COMPONENT(ControlsCard)
 public:
  struct Row {
    std::string action, binding;
  };
  // The rows the card shows for `device` with `bindings`.
  static std::vector<Row> rowsFor(controls::ActiveDevice device,
                                  const controls::Bindings& bindings);
  static std::string titleFor(controls::ActiveDevice device);

  controls::ActiveDevice shownDevice() const { return shown_; }
  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;
  void onEnable() override;
  void update() override;

 private:
  void build();
  void show(controls::ActiveDevice device);

  controls::Bindings bindings_ = controls::Bindings::defaults();
  controls::ActiveDevice shown_ = controls::ActiveDevice::KeyboardMouse;
  engine::Text* title_ = nullptr;
  std::vector<std::pair<engine::Text*, engine::Text*>> rows_;
  bool built_ = false;
};

}  // namespace kestrel
