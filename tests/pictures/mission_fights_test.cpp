// One fight of each mission as a player sees it: the bot plays in an offscreen window until
// the player's gun fires at an enemy in view (at a pipe on the hostage mission; on the bomb
// mission a guard in view with the bomb carried will do too), and that moment is kept in
// mission_pictures/fight_N.png. Each mission is its own test, so they run side by side.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "autoplay/autoplay_run.h"
#include "autoplay/bot_sight.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "mission/level_controller.h"
#include "mission/objectives/water_pipe.h"
#include "player/weapons/weapon_behavior.h"
#include "tests/pictures/mission_window.h"

namespace kestrel {
namespace {

using engine::Vector3;

// Every level sets an enemy in the bot's way within its first half minute.
constexpr float kFightWithin = 40.0f;  // game seconds

// The enemies as the bot counts them: the ones still standing, of every family.
std::vector<engine::GameObject*> livingEnemies(engine::Runtime& rt) { return bot::hostiles(rt); }

std::vector<engine::GameObject*> unbrokenPipes(engine::Runtime& rt) {
  std::vector<engine::GameObject*> out;
  for (WaterPipe* pipe : rt.findObjectsOfType<WaterPipe>())
    if (pipe->isActiveAndEnabled()) out.push_back(&pipe->gameObject());
  return out;
}

int shotsFired(engine::Runtime& rt) {
  int total = 0;
  for (WeaponBehavior* weapon : rt.findObjectsOfType<WeaponBehavior>(true))
    total += weapon->shotsFired();
  return total;
}

bool partOf(engine::GameObject* part, const engine::GameObject* whole) {
  for (engine::Transform* t = part ? &part->transform() : nullptr; t; t = t->parent())
    if (&t->gameObject() == whole) return true;
  return false;
}

// Where on screen (viewport, 0..1) the camera sees `target` unhidden, at one of `heights`
// above its origin; none when it is off screen or behind something.
std::optional<Vector3> seenAt(engine::Runtime& rt, const engine::Camera& camera,
                              engine::GameObject& target, std::initializer_list<float> heights) {
  engine::Physics physics(rt);
  const engine::LayerMask sight = engine::Physics::kDefaultRaycastLayers & ~engine::layerBit(11) &
                                  ~engine::layerBit(20) & ~engine::layerBit(31);
  const Vector3 eye = camera.transform().position();
  for (float height : heights) {
    const Vector3 point = target.transform().position() + Vector3{0, height, 0};
    const Vector3 view = camera.worldToViewportPoint(point);
    if (view.z <= 0 || view.x < 0 || view.x > 1 || view.y < 0 || view.y > 1) continue;
    const Vector3 towards = point - eye;
    const float distance = towards.magnitude();
    const auto hit = physics.raycast(eye, towards / distance, distance + 0.5f, sight,
                                     engine::QueryTriggers::Ignore);
    if (hit && partOf(hit->gameObject.get(), &target)) return view;
  }
  return std::nullopt;
}

bool nearCrosshair(Vector3 view) {
  return std::fabs(view.x - 0.5f) < 0.2f && std::fabs(view.y - 0.5f) < 0.25f;
}

// What the picture caught, as the watcher saw it.
struct FightMoment {
  bool enemyInView = false;
  bool enemyShotAt = false;
  bool pipeShotAt = false;
  bool bombCarried = false;
  float gameSeconds = 0;
};

class MissionFight : public pictures::MissionWindow, public ::testing::WithParamInterface<int> {
 protected:
  // True at the frame worth a picture on `mission`.
  bool watch(int mission, FightMoment& moment) {
    const engine::Camera* camera = engine::Camera::main(rt);
    if (!camera) return false;
    const int shots = shotsFired(rt);
    const bool fired = shots > shotsBefore_;
    shotsBefore_ = shots;
    moment = {};
    for (engine::GameObject* enemy : livingEnemies(rt))
      if (const auto at = seenAt(rt, *camera, *enemy, {1.25f, 1.6f, 0.9f})) {
        moment.enemyInView = true;
        moment.enemyShotAt = moment.enemyShotAt || (fired && nearCrosshair(*at));
      }
    for (engine::GameObject* pipe : unbrokenPipes(rt))
      if (const auto at = seenAt(rt, *camera, *pipe, {0.0f}))
        moment.pipeShotAt = moment.pipeShotAt || (fired && nearCrosshair(*at));
    const LevelController* level = LevelController::current(rt);
    moment.bombCarried = level && level->bomb().state() == BombState::Carried;
    if (mission == 9) return moment.pipeShotAt;
    if (mission == 10) return moment.enemyShotAt || (moment.bombCarried && moment.enemyInView);
    return moment.enemyShotAt;
  }

  int shotsBefore_ = 0;
};

TEST_P(MissionFight, TheGunFiresAtAnEnemyInViewEarlyOn) {
  const int mission = GetParam();
  float limit = 0;
  ASSERT_EQ(missionTimeLimit(mission, limit), "");
  FightMoment moment;
  const AutoplayResult played = playMission(rt, mission, std::min(limit, kFightWithin), nullptr,
                                            [&] { return watch(mission, moment); });
  ASSERT_EQ(played.error, "");
  ASSERT_TRUE(played.watchEnded) << "no fight seen within " << kFightWithin
                                 << " game seconds: " << describeResult(mission, played);
  test_support::OffscreenShot shot;
  takePicture(shot, "fight_" + std::to_string(mission));
  std::printf(
      "mission %d: fight at %.1f s: enemy in view %d, shot at %d, pipe shot %d, bomb "
      "carried %d\n",
      mission, played.gameSeconds, moment.enemyInView, moment.enemyShotAt, moment.pipeShotAt,
      moment.bombCarried);
}

INSTANTIATE_TEST_SUITE_P(Missions, MissionFight, ::testing::Range(1, kAutoplayMissions + 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "mission_" + std::to_string(p.param);
                         });

}  // namespace
}  // namespace kestrel
