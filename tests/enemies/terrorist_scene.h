#pragma once
// Terrorists from the shipped template on a flat yard with a navigation mesh,
// the player's vitals 30 m away (its aim point tagged "target"), and the
// mission controller and level that count kills and head shots.

#include <functional>
#include <string>
#include <vector>

#include "enemies/terrorist/terrorist_controller.h"
#include "engine/nav/nav_system.h"
#include "tests/combat/damage_scene.h"

namespace kestrel::test {

class TerroristScene : public DamageScene {
 protected:
  using Behave = TerroristController::Behave;
  using Tweak = std::function<void(TerroristController&)>;

  TerroristScene() {
    box("Ground", {0, -0.5f, 0}, {80, 1, 80});
    player->gameObject().addComponent<engine::CapsuleCollider>();
    aim = &scene().createObject("AimPoint");
    aim->setTag("target");
    aim->transform().setParent(&player->transform(), false);
    aim->transform().setLocalPosition({0, 0.35f, 0});
    EXPECT_TRUE(rt.system<engine::NavSystem>().rebuild().ok);
  }

  engine::GameObject& point(engine::Vector3 at) {
    engine::GameObject& p = scene().createObject("Point");
    p.transform().setPosition(at);
    return p;
  }
  std::vector<engine::Ref<engine::GameObject>> points(std::initializer_list<engine::Vector3> at) {
    std::vector<engine::Ref<engine::GameObject>> out;
    for (engine::Vector3 p : at) out.push_back(&point(p));
    return out;
  }

  // A terrorist facing the player; `tweak` sets its roster settings before
  // its set-up (as level design would).
  TerroristController& terrorist(engine::Vector3 at, const Tweak& tweak = {}) {
    engine::GameObject& root =
        spawn("templates/enemies/terrorist.json", at, engine::Quaternion::euler(0, 180, 0));
    TerroristController& t = *root.getComponent<TerroristController>();
    if (tweak) tweak(t);
    t.totalhealth = t.Health;
    t.initialFlashTime = t.flashTime;
    t.FireBurst = t.FireClipSize;
    return t;
  }
  // Past the one-second set-up.
  void settle() { runFor(1.05f); }

  static bool shooting(const TerroristController& t) { return t.Anim->getBool("IsShoot"); }
  static bool crouched(const TerroristController& t) { return t.Anim->getBool("isCrouch"); }
  static float flatDistance(const TerroristController& t, engine::Vector3 p) {
    const engine::Vector3 a = t.transform().position();
    return engine::Vector2::distance({a.x, a.z}, {p.x, p.z});
  }

  engine::GameObject* aim = nullptr;
};

}  // namespace kestrel::test
