// Every device through the one input record: the mouse, rebound keys and the
// gyro, driven by scripted input as the live window would feed them.
#include <gtest/gtest.h>

#include "controls/bindings.h"
#include "controls/look_settings.h"
#include "controls/rumble_setting.h"
#include "mission/mobile_input_controller.h"
#include "tests/player/body/player_rig.h"
#include "tests/support/temp_dir.h"

namespace kestrel::test {
namespace {

using controls::Action;
using controls::InputCode;

class DeviceInput : public PlayerWorld {
 protected:
  void SetUp() override { floor(); }
  void freshScene() {
    rt.system<engine::InputSystem>().setSource(nullptr);  // the last case's devices leave too
    rt.replaceActiveScene(rt.makeScene("Case", 0));
    rt.step(kFrame);
    floor();
  }
  // Spawns, lets the rig settle, then plays `script` from the next frame.
  void spawnAndPlay(const std::string& script) {
    spawn({0, 0, 0});
    stick->active = false;
    run(0.2f);
    playScript(script);
  }
};

TEST_F(DeviceInput, MouseMotionTurnsTheViewByTheMouseSensitivityPerAxis) {
  struct Case {
    float horizontal, vertical;
    bool invert;
  };
  for (const Case c : {Case{1, 1, false}, Case{2, 0.5f, false}, Case{0.5f, 3, true}}) {
    Profile::reset();
    auto& store = Profile::store();
    store.setFloat("Controls.Mouse.Horizontal", c.horizontal);
    store.setFloat("Controls.Mouse.Vertical", c.vertical);
    store.setInt("Controls.InvertY", c.invert ? 1 : 0);
    freshScene();  // as a new mission would, it reads the profile again
    spawnAndPlay("frame 0 to 29 mouse motion 10 4\n");
    run(1.0f);
    // 30 frames of 10 and 4 pixels at 0.1 degrees a pixel, by each axis's sensitivity.
    EXPECT_NEAR(look->rotationX, 30 * 10 * 0.1f * c.horizontal, 0.01f) << c.horizontal;
    EXPECT_NEAR(look->rotationY, (c.invert ? -1 : 1) * 30 * 4 * 0.1f * c.vertical, 0.01f);
    EXPECT_EQ(input->lookX, 0) << "a still mouse stops the turn";
  }
}

TEST_F(DeviceInput, HoldingFireWhileTheMouseMovesFiresAndTurnsInTheSameFrames) {
  spawnAndPlay(
      "frame 5 mouse down left\n"
      "frame 5 to 24 mouse motion 6 0\n"
      "frame 25 mouse up left\n");
  run(5 * kFrame);
  int bothFrames = 0;
  for (int frame = 5; frame <= 24; ++frame) {
    const float before = look->rotationX;
    rt.step(kFrame);
    bothFrames += input->fireHold && look->rotationX - before > 0.59f;
  }
  EXPECT_EQ(bothFrames, 20) << "every frame of the drag both fires and turns";
  rt.step(kFrame);
  EXPECT_FALSE(input->fireHold);
}

TEST_F(DeviceInput, AReboundKeyActsTheOldOneDoesNotAndTheBindingSurvivesARestart) {
  test_support::TempDir dir;
  {
    Profile::use(engine::SettingsStore::openFile(dir / "profile.db"));
    controls::Bindings b = controls::Bindings::load(Profile::store());
    b.rebind(Action::Reload, InputCode::key(engine::Key::T));
    b.save(Profile::store());
    Profile::reset();  // the game closes
  }
  Profile::use(engine::SettingsStore::openFile(dir / "profile.db"));
  spawnAndPlay(
      "frame 2 key down R\n"
      "frame 6 key up R\n"
      "frame 10 key down T\n"
      "frame 14 key up T\n");
  int reloadFrames = 0, firstReload = -1;
  for (int frame = 0; frame < 20; ++frame) {
    rt.step(kFrame);
    if (!input->reloadPress) continue;
    ++reloadFrames;
    if (firstReload < 0) firstReload = frame;
  }
  EXPECT_EQ(firstReload, 10) << "R does nothing now; T reloads from its first frame";
  EXPECT_EQ(reloadFrames, 4);
  Profile::reset();
}

TEST_F(DeviceInput, AGyroRateTurnsTheViewByItsRule) {
  struct Case {
    const char* name;
    controls::GyroMode mode;
    bool aiming;
    float biasYaw;
    float yaw;  // degrees after one second of 0.5 rad/s to the right
  };
  const float full = 0.5f * engine::math::kRadToDeg * 1.5f;  // sensitivity 1.5
  for (const Case c : {
           Case{"always", controls::GyroMode::Always, false, 0, full},
           Case{"off", controls::GyroMode::Off, true, 0, 0},
           Case{"aiming only, not aiming", controls::GyroMode::WhileAiming, false, 0, 0},
           Case{"aiming only, aiming", controls::GyroMode::WhileAiming, true, 0, full},
           Case{"rest rate taken off", controls::GyroMode::Always, false, -0.5f, 0},
       }) {
    Profile::reset();
    auto& store = Profile::store();
    store.setInt("Controls.GyroMode", static_cast<int>(c.mode));
    store.setFloat("Controls.Gyro.Horizontal", 1.5f);
    store.setFloat("Controls.GyroBiasY", c.biasYaw);
    freshScene();
    // Yaw turns left when positive: -0.5 is to the right. Then it lies at rest.
    spawnAndPlay(std::string(c.aiming ? "frame 0 mouse down right\n" : "") +
                 "frame 1 gyro 0 -0.5 0\n" + "frame 61 gyro 0 " + std::to_string(c.biasYaw) +
                 " 0\n");
    run(1.5f);
    EXPECT_NEAR(look->rotationX, c.yaw, 0.05f) << c.name;
  }
}

TEST_F(DeviceInput, TheStickAndATouchDragTurnByTheirOwnSensitivities) {
  struct Case {
    const char* name;
    const char* key;
    std::string script;
    float yaw;  // degrees at sensitivity 1
  };
  const float lookScale = 0.5f * 2.5f + 0.5f;  // the look's own multiplier at the default setting
  for (const Case& c : {
           // A full stick for half a second: 120 degrees a second.
           Case{"stick", "Controls.Stick.Horizontal",
                "frame 0 axis \"Joystick Look X\" 1\nframe 30 axis \"Joystick Look X\" 0\n", 60},
           // 400 pixels of drag at 0.08 of the touch multiplier (0.5 by default), by the look's.
           Case{"touch", "Controls.Touch.Horizontal",
                "frame 0 to 60 touch 1 drag 400 300 800 300\nframe 61 touch 1 up\n",
                400 * 0.08f * 0.5f * lookScale},
       }) {
    for (const float sensitivity : {1.0f, 2.0f}) {
      Profile::reset();
      Profile::store().setFloat(c.key, sensitivity);
      freshScene();
      spawnAndPlay(c.script);
      if (std::string(c.name) == "touch") {
        auto& touch = rt.activeScene().createObject("Touch").addComponent<MobileInputController>();
        touch.input = input;
      }
      run(1.5f);
      EXPECT_NEAR(look->rotationX, c.yaw * sensitivity, c.yaw * 0.03f)
          << c.name << " at " << sensitivity;
    }
  }
}

TEST_F(DeviceInput, ThePadShakesWhenThePlayerIsHurtHarderForAHeavierHit) {
  spawn({0, 0, 0});
  run(0.2f);
  auto& in = rt.system<engine::InputSystem>();
  const int before = in.rumbleCount();
  player->applyDamage(5);
  run(2 * kFrame);
  ASSERT_EQ(in.rumbleCount(), before + 1);
  const float light = in.lastRumble().low;
  player->applyDamage(40);  // a blast
  run(2 * kFrame);
  ASSERT_EQ(in.rumbleCount(), before + 2);
  EXPECT_GT(in.lastRumble().low, light);
  EXPECT_GT(in.lastRumble().seconds, 0.2f);
  run(0.5f);
  EXPECT_EQ(in.rumbleCount(), before + 2) << "no shake without a hit";
}

TEST_F(DeviceInput, WithRumbleTurnedOffAHitLeavesThePadStill) {
  Profile::reset();
  controls::setRumbleEnabled(Profile::store(), false);
  spawn({0, 0, 0});
  run(0.2f);
  auto& in = rt.system<engine::InputSystem>();
  const int before = in.rumbleCount();
  const float health = player->hitPoints;
  player->applyDamage(40);
  run(2 * kFrame);
  EXPECT_EQ(in.rumbleCount(), before);
  EXPECT_LT(player->hitPoints, health) << "the hit itself still lands";
}

}  // namespace
}  // namespace kestrel::test
