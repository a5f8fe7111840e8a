// Mission 1 as the player sees it, drawn offscreen: the terrorists from the
// player's eyes, the health bar over the one that was hit, its corpse. Set
// KESTREL_SHOT_DIR to keep the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "enemies/terrorist/enemy_locator.h"
#include "enemies/terrorist/terrorist_controller.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "mission/game_controller.h"
#include "player/body/smooth_mouse_look.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "tests/support/offscreen_game.h"

namespace kestrel {
namespace {

class MissionPictures : public test_support::OffscreenGame {
 protected:
  void play(const std::string& script) {
    engine::InputScriptParse p = engine::parseInputScript(script, "pictures.input");
    ASSERT_TRUE(p.script) << p.error;
    rt.system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*p.script)));
  }
  // Pixels of the last shot in a box round (x, y) (origin bottom left) that are clearly red.
  int redAround(int x, int y, int half) const {
    int n = 0;
    for (int j = std::max(0, y - half); j < std::min(shot.height(), y + half); ++j)
      for (int i = std::max(0, x - half); i < std::min(shot.width(), x + half); ++i) {
        const test_support::Rgb c = shot.at(i, j);
        n += c.r > 180 / 255.0f && c.g < 90 / 255.0f && c.b < 90 / 255.0f;
      }
    return n;
  }
  TerroristController* named(const std::string& name) {
    for (auto* t : rt.findObjectsOfType<TerroristController>())
      if (t->gameObject().name() == name) return t;
    return nullptr;
  }
};

TEST_F(MissionPictures, TerroristsThenAHealthBarThenACorpse) {
  auto& scenes = rt.system<engine::SceneManager>();
  // The mission as the menu opens it: a first launch's profile, then the scene.
  GameConfiguration::checkForDefaultValues();
  scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
  ASSERT_EQ(scenes.loadSceneNow(1), "");
  for (int i = 0; i < 2; ++i) rt.step(kFrame);
  play(
      "time 4.6 touch 1 tap 640 200\ntime 5 axis \"Joystick Move Y\" 1\n"
      "time 6.8 axis \"Joystick Move Y\" 0\n");
  runFor(7.5f);
  take("terrorists.png");
  TerroristController* first = named("Terrorist 1");
  ASSERT_NE(first, nullptr);

  // One shot at the chest: the bar comes up over that terrorist.
  engine::Camera* cam = engine::Camera::main(rt);
  const engine::Vector3 eye = cam->transform().position();
  const engine::Vector3 chest = first->transform().position() + engine::Vector3{0, 1.3f, 0};
  auto& look = *rt.find("Player/CameraRig")->getComponent<SmoothMouseLook>();
  const float pitch = std::atan2(eye.y - chest.y, chest.z - eye.z) * 57.2958f;
  const int drag = static_cast<int>(
      pitch / (0.08f * Profile::store().getFloat("Sensitivity", 0.5f) * look.sensitivityAmt) +
      0.5f);
  play("frame 0 to 20 touch 2 drag 700 400 700 " + std::to_string(400 - drag) +
       "\nframe 24 touch 2 up\nframe 60 touch 3 tap 1145 255\n");
  runFor(1.2f);
  ASSERT_LT(first->Health, first->totalhealth) << "the shot hit";
  take("health_bar.png");
  const engine::Vector3 bar =
      cam->worldToScreenPoint(first->transform().position() + engine::Vector3{0, 2.1f, 0});
  EXPECT_GT(redAround(static_cast<int>(bar.x), static_cast<int>(bar.y) + 5, 40), 40)
      << "a red bar over the terrorist";

  // More shots until it falls.
  std::string taps;
  for (int f = 0; f < 240; f += 24)
    taps += "frame " + std::to_string(f) + " touch 3 tap 1145 255\n";
  play(taps);
  for (int i = 0; i < 300 && named("Terrorist 1"); ++i) rt.step(kFrame);
  ASSERT_EQ(named("Terrorist 1"), nullptr) << "killed";
  runFor(2.0f);
  ASSERT_NE(rt.find("Terrorist Corpse"), nullptr);
  take("corpse.png");
}

}  // namespace
}  // namespace kestrel
