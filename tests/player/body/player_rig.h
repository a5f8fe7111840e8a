#pragma once
// A headless world for the player: static boxes in real Bullet, the player
// rig from its template, and helpers to drive and step it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_types.h"
#include "engine/audio/audio_system.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_file.h"
#include "player/body/fps_player.h"
#include "player/body/fps_rigid_body_walker.h"
#include "player/body/input_control.h"
#include "player/body/smooth_mouse_look.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel::test {

inline constexpr float kFrame = 1.0f / 60.0f;

// Holds the stick where a test puts it, in the touch controller's slot of
// the frame (after the pad axes, before the auto-walk).
class HeldStick : public engine::Component {
  KESTREL_COMPONENT(HeldStick)
 public:
  engine::Ref<InputControl> input;
  float moveX = 0, moveY = 0;
  bool sprint = false;
  bool active = true;
  static void reflect(engine::TypeBuilder& t) { t.order(kTouchInputOrder); }

 protected:
  void update() override {
    if (!active || !input) return;
    input->moveX = moveX;
    input->moveY = moveY;
    input->sprintHold = sprint;
  }
};

class PlayerWorld : public ::testing::Test {
 protected:
  PlayerWorld() {
    Profile::reset();
    registerGameTypes();
    GameConfiguration::setStringGameKeyValue("isManualShoot", "YES");
  }

  // A static box: centre and full size in metres.
  engine::GameObject& box(const std::string& name, engine::Vector3 centre, engine::Vector3 size,
                          int layer = 0) {
    engine::GameObject& o = rt.activeScene().createObject(name);
    o.setLayer(layer);
    o.transform().setPosition(centre);
    o.addComponent<engine::BoxCollider>().setSize(size);
    return o;
  }
  // A floor whose top is at `top`.
  engine::GameObject& floor(float top = 0, engine::Vector3 centre = {}, float size = 60) {
    return box("Floor", {centre.x, top - 0.5f, centre.z}, {size, 1, size});
  }

  // The rig with its root standing at `at`, facing `yaw` degrees.
  void spawn(engine::Vector3 at, float yaw = 0) {
    auto built =
        engine::instantiateTemplate(rt.activeScene(), engine::dataPath("templates/player.json"), at,
                                    engine::Quaternion::euler(0, yaw, 0));
    ASSERT_TRUE(built.ok) << built.error;
    root = built.root;
    engine::GameObject* bodyObj = rt.find("Player/FPSPlayer");
    ASSERT_NE(bodyObj, nullptr);
    player = bodyObj->getComponent<FPSPlayer>();
    walker = bodyObj->getComponent<FPSRigidBodyWalker>();
    input = bodyObj->getComponent<InputControl>();
    body = bodyObj->getComponent<engine::Rigidbody>();
    look = rt.findObjectOfType<SmoothMouseLook>();
    stick = &bodyObj->addComponent<HeldStick>();
    stick->input = input;
    ASSERT_TRUE(player && walker && input && body && look);
  }

  void run(float seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) rt.step(kFrame);
  }
  // Runs until `done` or `seconds` pass; true when done.
  template <class F>
  bool runUntil(F done, float seconds) {
    for (float t = 0; t < seconds; t += kFrame) {
      if (done()) return true;
      rt.step(kFrame);
    }
    return done();
  }
  void playScript(const std::string& text) {
    auto parsed = engine::parseInputScript(text, "test script");
    ASSERT_TRUE(parsed.script) << parsed.error;
    rt.system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*parsed.script)));
  }

  engine::Vector3 feet() const { return walker->transform().position() - engine::Vector3{0, 1, 0}; }
  float horizontalSpeed() const {
    const engine::Vector3 v = body->velocity();
    return std::hypot(v.x, v.z);
  }
  int clipsPlayed(const std::string& clip) {
    int n = 0;
    for (const auto& r : rt.system<engine::AudioSystem>().records()) n += r.clip == clip;
    return n;
  }

  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  FPSPlayer* player = nullptr;
  FPSRigidBodyWalker* walker = nullptr;
  InputControl* input = nullptr;
  engine::Rigidbody* body = nullptr;
  SmoothMouseLook* look = nullptr;
  HeldStick* stick = nullptr;
};

}  // namespace kestrel::test
