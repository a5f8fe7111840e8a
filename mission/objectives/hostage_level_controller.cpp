/*
 * Runs the hostage sequence as two timed routines. fireMolotove starts fireHostages, which lights
 * the fires and then shows the hint menu; breakThePipe stops that routine and starts
 * waterSequence, which opens the water, puts the fires out and completes the level. molotovFired
 * and waterRunning_ are set before their routines start and nothing here clears them, so neither
 * sequence restarts and the water waits for the throw. The object lists are matched by index, and
 * entries missing from a shorter list are skipped.
 */
#include "mission/objectives/hostage_level_controller.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"

namespace kestrel {

namespace {

void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->setActive(active);
}

// Null past the end of the list. The entry found may itself be an empty reference, so callers test
// that as well.
template <class T>
const engine::Ref<T>* at(const std::vector<engine::Ref<T>>& list, size_t i) {
  return i < list.size() ? &list[i] : nullptr;
}

}  // namespace

void HostageLevelController::reflect(engine::TypeBuilder& t) {
  t.field("fireObjs", &HostageLevelController::fireObjs)
      .field("molotovObj", &HostageLevelController::molotovObj)
      .field("breakablePipObjs", &HostageLevelController::breakablePipObjs)
      .field("waterStreams", &HostageLevelController::waterStreams)
      .field("smokeObjs", &HostageLevelController::smokeObjs)
      .field("hostages", &HostageLevelController::hostages)
      .field("molotovFired", &HostageLevelController::molotovFired)
      .operation("fireMolotove", &HostageLevelController::fireMolotove);
}

std::vector<std::string> HostageLevelController::listProblems() const {
  std::vector<std::string> out;
  const size_t pipes = breakablePipObjs.size();
  auto shortList = [&](const char* field, size_t have, size_t need, const char* why) {
    if (have < need)
      out.push_back(fmt::format("field '{}' holds {} objects, needs at least {} ({})", field, have,
                                need, why));
  };
  shortList("breakablePipObjs", pipes, 1, "a pipe to break");
  shortList("fireObjs", fireObjs.size(), 1, "a fire to put out");
  // The main stream sits at index 3, so two pipes still need max(2, 4) = 4 streams, while six
  // pipes need 6.
  shortList("waterStreams", waterStreams.size(), std::max<size_t>(pipes, kMainStream + 1),
            "one per pipe, and the main stream at index 3");
  shortList("smokeObjs", smokeObjs.size(), pipes, "one per pipe");
  if (hostages.size() > fireObjs.size())
    out.push_back(
        fmt::format("field 'hostages' holds {} hostages for {} fires; the extra ones never "
                    "react to a fire",
                    hostages.size(), fireObjs.size()));
  if (!molotovObj) out.push_back("field 'molotovObj' names no object");
  return out;
}

void HostageLevelController::awake() {
  // Reported when the level loads, not when the water runs short mid-sequence.
  const std::string level = gameObject().name();
  for (const std::string& problem : listProblems())
    engine::logError("level '{}': HostageLevelController {}", level, problem);
}

void HostageLevelController::start() {
  setActive(molotovObj, false);
  // A random starting point for each hostage keeps them from moving in unison.
  for (const auto& hostage : hostages)
    if (hostage) hostage->play("TiedUp", -1, random().range(0.0f, 1.0f));
}

// The level's own mission controller comes first, then the runtime's current one. The result can
// be null, so callers check it.
GameController* HostageLevelController::mission() const {
  if (auto* level = getComponent<LevelController>(); level && level->gc) return level->gc.get();
  return GameController::current(runtime());
}

void HostageLevelController::fireMolotove() {
  GameController* gc = mission();
  // One throw per mission, and none once the mission has ended.
  if (molotovFired || (gc && gc->missionOver())) return;
  if (gc) gc->takePlayerInput();
  if (engine::GameObject* bottle = molotovObj.get()) {
    bottle->setActive(true);
    if (auto* body = bottle->getComponent<engine::Rigidbody>()) {
      // Has to come before the impulses, since a kinematic body does not respond to forces.
      body->setKinematic(false);
      body->addForce({15, 50, -120}, engine::ForceMode::Impulse);
      body->addTorque({5, 5, 5}, engine::ForceMode::Impulse);
    }
  }
  molotovFired = true;
  startRoutine("fireHostages", fireHostages());
}

// Fire i lights 1.5 + 0.2 * i seconds after the throw. With five fires the last lights at 2.3 s
// and the hint menu follows at 2.5 s.
engine::TimedRoutine HostageLevelController::fireHostages() {
  co_await engine::waitSeconds(kIgnitionDelay);
  for (size_t i = 0; i < fireObjs.size(); ++i) {
    setActive(fireObjs[i], true);
    if (const auto* hostage = at(hostages, i); hostage && *hostage) (*hostage)->speed = kPanicSpeed;
    co_await engine::waitSeconds(kFireSpacing);
  }
  if (GameController* gc = mission()) gc->showHintMenu();
}

bool HostageLevelController::breakThePipe() {
  if (!molotovFired || waterRunning_) return false;
  waterRunning_ = true;
  // Water on the fires: no more catch, and no countdown comes up behind the win.
  stopRoutine("fireHostages");
  startRoutine("breakThePipe", waterSequence());
  return true;
}

// With three pipes and five fires the win comes after 0.3 + 2.5 + 3.0 + 1.5 = 7.3 s.
engine::TimedRoutine HostageLevelController::waterSequence() {
  for (size_t i = 0; i < breakablePipObjs.size(); ++i) {
    setActive(breakablePipObjs[i], false);
    if (const auto* stream = at(waterStreams, i)) setActive(*stream, true);
    if (const auto* smoke = at(smokeObjs, i)) setActive(*smoke, true);
    co_await engine::waitSeconds(kPipeSpacing);
  }
  // With four or more pipes the loop has already opened this stream, and switching it on again
  // changes nothing.
  if (const auto* main = at(waterStreams, kMainStream)) setActive(*main, true);
  co_await engine::waitSeconds(kMainStreamTime);
  // Puts out the last fire lit first. Testing before the decrement keeps the unsigned index from
  // wrapping and skips an empty list.
  for (size_t i = fireObjs.size(); i-- > 0;) {
    setActive(fireObjs[i], false);
    co_await engine::waitSeconds(kFireOutSpacing);
  }
  setActive(molotovObj, false);
  co_await engine::waitSeconds(kCompleteDelay);
  if (GameController* gc = mission()) gc->setHostageLevelCompleted();
}

}  // namespace kestrel
