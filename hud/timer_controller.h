#pragma once
// The HUD countdown: whole seconds left, then, when no time is left, one
// report to the mission controller: the bomb goes off or the hostages burn.
// It counts scaled time, so it stands still while the game is paused, and
// only while its panel is shown.
#include <string>

#include "engine/core/component.h"

namespace engine {
class Text;
}

namespace kestrel {

class TimerController : public engine::Component {
  KESTREL_COMPONENT(TimerController)

 public:
  engine::Ref<engine::Text> timerText;
  int totalTime = 0;  // s
  float timeLeft = 0;
  int tempTime = 0;  // whole seconds left, rounded up
  int previousTime = 0;
  engine::Ref<engine::GameObject> gc;  // the mission controller's object
  std::string addtionalText;
  bool detonateBomb = false;

  // Counts from `totalTime` again (what showing the panel does).
  void restart();
  bool ranOut() const { return ranOut_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
  void update() override;

 private:
  void showSeconds(int seconds, bool withText);

  double elapsed_ = 0;  // s, summed in double so 15 s of frames reach 15
  bool ranOut_ = false;
};

}  // namespace kestrel
