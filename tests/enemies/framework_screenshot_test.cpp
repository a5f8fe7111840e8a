// The compound mission as the player sees it, drawn offscreen: a framework
// patrol on its route, then the scripted enemies, and the sign over the follower. Set
// KESTREL_SHOT_DIR to keep the pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "combat/weapon_effects.h"
#include "enemies/framework/framework_ai.h"
#include "enemies/framework/npc_attack.h"
#include "enemies/scripted/enemy_base.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"
#include "mission/game_controller.h"
#include "player/body/fps_player.h"
#include "player/body/smooth_mouse_look.h"
#include "profile/game_configuration.h"
#include "tests/support/offscreen_game.h"

namespace kestrel {
namespace {

class CompoundPictures : public test_support::OffscreenGame {
 protected:
  FrameworkAi* character(const char* name) {
    for (FrameworkAi* ai : rt.findObjectsOfType<FrameworkAi>())
      if (ai->gameObject().name() == name) return ai;
    return nullptr;
  }
  void startLevel() {
    GameConfiguration::checkForDefaultValues();
    GameConfiguration::setIntegerGameKeyValue("SelectedLevel", 3);
    auto& scenes = rt.system<engine::SceneManager>();
    scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
    ASSERT_EQ(scenes.loadSceneNow(1), "");
    engine::InputScriptParse p =
        engine::parseInputScript("time 4.6 touch 1 tap 640 200\n", "x.input");
    ASSERT_TRUE(p.script) << p.error;
    rt.system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*p.script)));
    runFor(5.0f);
  }
  // On screen, in front of the camera.
  bool inView(engine::Vector3 p) {
    engine::Camera* cam = engine::Camera::main(rt);
    const engine::Vector3 s = cam->worldToScreenPoint(p);
    return s.z > 0 && s.x > 0 && s.y > 0 && s.x < test_support::OffscreenShot::kWidth &&
           s.y < test_support::OffscreenShot::kHeight;
  }
};

TEST_F(CompoundPictures, APatrolThenTheScriptedEnemies) {
  startLevel();
  FPSPlayer& player = *GameController::current(rt)->_fpsPlayer;
  player.transform().setPosition({0, 1, 0});
  runFor(0.5f);
  FrameworkAi* patrol = character("Patrol 1");
  ASSERT_NE(patrol, nullptr);
  EXPECT_TRUE(inView(patrol->transform().position() + engine::Vector3{0, 1, 0}));
  take("framework_patrol.png");
  runFor(1.5f);
  int seen = 0;
  for (EnemyBase* e : rt.findObjectsOfType<EnemyBase>())
    seen += inView(e->transform().position() + engine::Vector3{0, 1, 0});
  EXPECT_GE(seen, 2) << "scripted enemies in view";
  take("scripted_enemies.png");
}

TEST_F(CompoundPictures, AShotsTracerThenTheFollowerBehindThePlayer) {
  startLevel();
  FPSPlayer& player = *GameController::current(rt)->_fpsPlayer;
  FrameworkAi* guard = character("Guard 1");
  FrameworkAi* ally = character("Follower 1");
  ASSERT_TRUE(guard && ally);
  // The guard, near and side-on, shoots across the player's view at the far wall; the moment
  // after the shot, its flash still lit.
  player.transform().setPosition({0, 1, -12});
  guard->stopBehaviour();
  guard->transform().setPositionAndRotation({-2.5f, 0, -6}, engine::Quaternion::euler(0, 90, 0));
  runFor(0.3f);
  guard->lastVisibleTargetPosition = {24, 1.4f, -6};
  guard->NPCAttackComponent->inaccuracy = 0;
  guard->NPCAttackComponent->fire();
  EXPECT_GT(WeaponEffects::current(rt)->npcTracerParticles->particleCount(), 0);
  rt.step(0.004f);
  EXPECT_TRUE(guard->NPCAttackComponent->muzzleFlash->activeSelf());
  EXPECT_TRUE(inView(guard->NPCAttackComponent->muzzleFlash->transform().position()));
  take("framework_tracer.png", 0.004f);

  // The follower came after the player; turned round, the player sees it close behind.
  // Alone with it: the gunmen would draw it into a fight.
  guard->gameObject().setActive(false);
  character("Patrol 1")->gameObject().setActive(false);
  player.transform().setPosition({0, 1, -6});
  runFor(6.0f);
  for (SmoothMouseLook* look : rt.findObjectsOfType<SmoothMouseLook>()) look->rotationX += 180;
  runFor(0.3f);
  EXPECT_TRUE(ally->followPlayer);
  EXPECT_TRUE(inView(ally->transform().position() + engine::Vector3{0, 1, 0}));
  take("framework_follower.png");
}

// The pick-up sign tells the player a use press gives the follower orders.
TEST_F(CompoundPictures, ThePickUpSignOverTheFollower) {
  startLevel();
  FPSPlayer& player = *GameController::current(rt)->_fpsPlayer;
  FrameworkAi* ally = character("Follower 1");
  ASSERT_NE(ally, nullptr);
  // Alone with it: the gunmen would draw it into a fight.
  for (const char* name : {"Guard 1", "Patrol 1"})
    if (FrameworkAi* other = character(name)) other->gameObject().setActive(false);
  const engine::Vector3 at = ally->transform().position();
  player.transform().setPosition(at + engine::Vector3{0, 1, -1.6f});
  runFor(0.5f);
  ASSERT_TRUE(inView(at + engine::Vector3{0, 1.2f, 0}));
  ASSERT_NE(player.crosshairImage.get(), nullptr);
  EXPECT_TRUE(player.crosshairImage->activeSelf());
  EXPECT_FALSE(player.crosshairTextureState);
  const auto* image = player.crosshairImage->getComponent<engine::Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->sprite, player.pickupSprite);
  take("follower_reticle.png");
}

}  // namespace
}  // namespace kestrel
