/*
 * Counts whole seconds down on a label and sends one message when none are left. Enabling the
 * panel calls restart, which sets the values update works from; each frame then adds to elapsed_
 * until ranOut_ ends the count.
 */
#include "hud/timer_controller.h"

#include <cmath>

#include "engine/ui/graphic.h"

namespace kestrel {

void TimerController::reflect(engine::TypeBuilder& t) {
  t.field("timerText", &TimerController::timerText)
      .field("totalTime", &TimerController::totalTime)
      .field("gc", &TimerController::gc)
      .field("addtionalText", &TimerController::addtionalText)
      .field("detonateBomb", &TimerController::detonateBomb);
}

void TimerController::onEnable() { restart(); }

void TimerController::restart() {
  elapsed_ = 0;
  ranOut_ = false;
  timeLeft = static_cast<float>(totalTime);
  tempTime = previousTime = totalTime;
  showSeconds(totalTime, false);
}

void TimerController::showSeconds(int seconds, bool withText) {
  if (!timerText) return;
  timerText->text = std::to_string(seconds) + " sec" + (withText ? " " + addtionalText : "");
}

void TimerController::update() {
  if (ranOut_) return;
  elapsed_ += time().deltaTime();
  const double left = static_cast<double>(totalTime) - elapsed_;
  timeLeft = static_cast<float>(left);
  // Rounded up: the last second reads 1, and 0 only when no time is left.
  tempTime = left > 0 ? static_cast<int>(std::ceil(left)) : 0;
  // With a total of 15, 14.98 rounds up to 15 and the first text stays; at 14.0 the value differs
  // from previousTime and the label is written again, now with the additional text.
  if (tempTime != previousTime) {
    previousTime = tempTime;
    showSeconds(tempTime, true);
  }
  // A countdown of 0 or less runs out in its first frame.
  if (left > 0) return;
  // Set before the message goes out, so a receiver that calls restart does not have its new count
  // ended here.
  ranOut_ = true;
  if (gc) gc->sendMessage(detonateBomb ? "detotanteBomb" : "hostagesBurnt");
}

}  // namespace kestrel
