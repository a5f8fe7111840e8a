// The bot's part in the hostage and bomb objectives. It finds them as a player does: the
// pipes on the wall and the fires in the house, the bomb on the ground, the marked site, the
// plant button when it lights up; and it plays them with the stick, the look and the taps.
#include <algorithm>

#include "autoplay/autoplay_bot.h"
#include "autoplay/bot_view.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"
#include "mission/objectives/bomb_collision_controller.h"
#include "mission/objectives/hostage_level_controller.h"
#include "mission/objectives/player_trigger_controller.h"
#include "mission/objectives/water_pipe.h"

namespace kestrel {

namespace {

using engine::Vector3;

// Past the blast's reach, with room to spare.
constexpr float kClearOfBlast = 14.0f;   // m
constexpr float kPipeHalfWidth = 0.06f;  // m: within the pipe, not by its edge
constexpr int kShotsPerPipe = 3;

bool anyFireBurning(engine::Runtime& runtime) {
  for (HostageLevelController* house : runtime.findObjectsOfType<HostageLevelController>())
    for (const auto& fire : house->fireObjs)
      if (fire && fire->activeInHierarchy()) return true;
  return false;
}

bool inSight(engine::Runtime& runtime, Vector3 eye, Vector3 point, engine::GameObject& target) {
  const Vector3 towards = point - eye;
  const float distance = towards.magnitude();
  if (distance < 0.1f) return true;
  engine::Physics physics(runtime);
  const engine::LayerMask sight =
      engine::Physics::kDefaultRaycastLayers & ~engine::layerBit(20) & ~engine::layerBit(31);
  // As a shot flies: an unseen zone in the way stops it too.
  const auto hit = physics.raycast(eye, towards / distance, distance + 0.5f, sight);
  return hit && hit->gameObject.get() == &target;
}

// Where on the walkable floor to stand to reach `point`.
Vector3 floorNear(engine::Runtime& runtime, Vector3 point) {
  const auto on = runtime.system<engine::NavSystem>().mesh().nearestPoint(point, {3, 4, 3});
  return on ? *on : point;
}

}  // namespace

bool AutoplayBot::objectiveLevel() const {
  if (!runtime_.findObjectsOfType<HostageLevelController>().empty()) return true;
  for (PlayerTriggerController* zone : runtime_.findObjectsOfType<PlayerTriggerController>())
    if (zone->isPlantBombLevel && !zone->isHostageLevel) return true;
  return false;
}

bool AutoplayBot::playObjective(Vector3 eye, Vector3 feet, engine::InputFrame& out) {
  if (!objectiveLevel()) return false;
  const bool hostages = !runtime_.findObjectsOfType<HostageLevelController>().empty();
  // Someone close is answered first: the objective is no use to a dead player. The last
  // enemy is left standing, as the HUD counts them: his fall would end the mission before
  // the objective does.
  if (const auto threat = visibleEnemy(eye);
      threat && threat->distance < bot::kThreatRange &&
      bot::numberShown(runtime_, "HUD/HudPanel/Enemies/Value") != 1) {
    lastSeen_ = threat->aimPoint;
    aimAndFire(threat->aimPoint, threat->distance, true, eye, out, threat->character);
    return true;
  }
  if (trigger_.down) lift(trigger_, bot::kFingerFire, out);
  const bool playing = hostages ? playHostages(eye, feet, out) : playBomb(feet, out);
  // Its part played, it waits for the objective to end the mission, looking round.
  if (!playing)
    turn(4.0f, -bot::pitchOf(runtime_.findWithTag("MainCamera")->transform().forward()), out);
  return true;
}

bool AutoplayBot::playHostages(Vector3 eye, Vector3 feet, engine::InputFrame& out) {
  std::vector<engine::GameObject*> pipes;
  for (WaterPipe* pipe : runtime_.findObjectsOfType<WaterPipe>())
    if (pipe->isActiveAndEnabled()) pipes.push_back(&pipe->gameObject());
  if (pipes.empty()) return false;  // broken: the water is on its way
  std::sort(pipes.begin(), pipes.end(), [&](engine::GameObject* a, engine::GameObject* b) {
    return Vector3::distance(a->transform().position(), feet) <
           Vector3::distance(b->transform().position(), feet);
  });
  // The water is no use before the fire: the pipes wait until the hostages burn. A pipe that
  // three shots did not break (something in the way) gives its turn to the next one in sight.
  if (anyFireBurning(runtime_)) {
    std::vector<engine::GameObject*> inView;
    for (engine::GameObject* pipe : pipes)
      if (inSight(runtime_, eye, pipe->transform().position(), *pipe)) inView.push_back(pipe);
    if (!inView.empty()) {
      const Vector3 at =
          inView[(pipeShots_ / kShotsPerPipe) % inView.size()]->transform().position();
      const int before = firePresses_;
      aimAndFire(at, Vector3::distance(at, eye), true, eye, out, nullptr, kPipeHalfWidth);
      pipeShots_ += firePresses_ - before;
      return true;
    }
  }
  goal_ = floorNear(runtime_, pipes.front()->transform().position());
  walk(feet, runtime_.findWithTag("MainCamera")->transform().forward(), out);
  return true;
}

bool AutoplayBot::playBomb(Vector3 feet, engine::InputFrame& out) {
  const PlayerTriggerController* site = nullptr;
  for (PlayerTriggerController* zone : runtime_.findObjectsOfType<PlayerTriggerController>())
    if (zone->isPlantBombLevel && !zone->isHostageLevel) site = zone;
  const Vector3 forward = runtime_.findWithTag("MainCamera")->transform().forward();

  if (plantedAt_) {
    // Back the way it came, out of the blast.
    if (Vector3::distance(feet, *plantedAt_) > kClearOfBlast) return false;
    goal_ = pickedUpAt_ ? *pickedUpAt_ : feet + (feet - *plantedAt_);
    walk(feet, forward, out);
    return true;
  }
  for (BombCollisionController* bomb : runtime_.findObjectsOfType<BombCollisionController>()) {
    if (!bomb->isActiveAndEnabled() || !bomb->gameObject().activeInHierarchy()) continue;
    goal_ = floorNear(runtime_, bomb->transform().position());
    pickedUpAt_ = feet;
    walk(feet, forward, out);
    return true;
  }
  // Carried: the plant button lights up at the site.
  if (engine::GameObject* plant = bot::shown(runtime_, "HUD/HudPanel/BombButton")) {
    const auto* button = plant->getComponent<engine::Button>();
    if (button && button->interactable) {
      press(tapper_, bot::kFingerTap, bot::centreOf(*plant), out);
      plantedAt_ = feet;
      return true;
    }
  }
  goal_ = floorNear(runtime_, site->transform().position());
  walk(feet, forward, out);
  return true;
}

}  // namespace kestrel
