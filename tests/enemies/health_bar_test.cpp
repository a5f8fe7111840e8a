// The health bar over a terrorist: when it shows, where, and that it goes
// with its character.
#include <gtest/gtest.h>

#include "enemies/terrorist/enemy_locator.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "tests/enemies/terrorist_scene.h"

namespace kestrel::test {
namespace {

// Checks the bar through the locator that a terrorist carries, from set-up to removal. The fixture
// prepares the UI system, a tagged canvas and a tagged camera before a character is spawned, since
// the bar hangs under the canvas and is placed by the camera's projection. Tests shoot the torso
// and read the fill, the share of health left, along with the opacity and visibility. Where
// settle() is called decides whether a hit falls before or after set-up.
class HealthBar : public TerroristScene {
 protected:
  HealthBar() {
    rt.system<engine::UISystem>();
    engine::GameObject& canvas = scene().createObject("Canvas");
    canvas.setTag("MainCanvas");
    canvas.addComponent<engine::Canvas>();
    engine::GameObject& cam = scene().createObject("Camera");
    cam.setTag("MainCamera");
    // Five metres behind the origin with the default rotation, so a character at z = 10 is 15 m in
    // front of the camera.
    cam.transform().setPosition({0, 1.7f, -5});
    camera = &cam.addComponent<engine::Camera>();
  }
  EnemyLocator& bar(TerroristController& t) { return *t.HealthLocator; }
  float fill(TerroristController& t) { return bar(t).Bar->fillAmount(); }

  engine::Camera* camera = nullptr;
};

TEST_F(HealthBar, HiddenAtSetUpShownByAHitThenFadedByItsTimer) {
  auto& t = terrorist({0, 0, 10});
  ASSERT_NE(bar(t).HP.get(), nullptr);
  EXPECT_EQ(bar(t).HP->name(), "EnemyHealthBar");
  EXPECT_EQ(bar(t).HP->transform().parent()->gameObject().name(), "Canvas");
  settle();
  EXPECT_FLOAT_EQ(bar(t).opacity(), 0) << "full health at set-up shows nothing";
  shoot(part(t.gameObject(), "hips/spine/Torso"), 30);
  // 30 damage leaves 70 of 100, a fill of 0.7.
  EXPECT_FLOAT_EQ(fill(t), 0.7f);
  EXPECT_FLOAT_EQ(bar(t).opacity(), 1);
  runFor(1.5f);
  // Comes 1.5 s after the first hit and does not restart the timer: 1.5 + 0.55 = 2.05 s, so the
  // bar goes only 0.55 s after this hit.
  shoot(part(t.gameObject(), "hips/spine/Torso"), 10);
  EXPECT_FLOAT_EQ(bar(t).opacity(), 1) << "the second hit shows it again";
  // The timer of the first hit runs on: 2 s after it, hidden.
  runFor(0.55f);
  EXPECT_FALSE(bar(t).isUpdate);
  EXPECT_FLOAT_EQ(bar(t).opacity(), 0);
}

TEST_F(HealthBar, AHitBeforeSetUpShowsAndSetUpDoesNotFillIt) {
  auto& t = terrorist({0, 0, 10});
  // Just two frames, so that the hit lands before set-up has finished.
  frames(2);
  shoot(part(t.gameObject(), "hips/spine/Torso"), 40);
  EXPECT_FLOAT_EQ(bar(t).opacity(), 1);
  settle();
  EXPECT_FLOAT_EQ(fill(t), 0.6f) << "set-up leaves the damage shown";
}

TEST_F(HealthBar, FillIsClampedAndTheBarSitsOverTheCharacter) {
  auto& t = terrorist({0, 0, 10});
  settle();
  // Values outside 0 to 1 are cut to the nearer end, so -0.5 reads as 0 and 3 as 1.
  bar(t).updateBarValue(-0.5f);
  EXPECT_FLOAT_EQ(fill(t), 0);
  bar(t).updateBarValue(3);
  EXPECT_FLOAT_EQ(fill(t), 1);
  // Gives the bar a frame to take its place before its rectangle is compared.
  frames(1);
  const engine::Vector3 screen =
      camera->worldToScreenPoint(t.transform().position() + engine::Vector3{0, 2.1f, 0});
  const engine::Rect r = bar(t).HP->getComponent<engine::RectTransform>()->screenRect();
  EXPECT_NEAR(r.center().x, screen.x, 2);
  EXPECT_TRUE(bar(t).barVisible());
}

TEST_F(HealthBar, HiddenBehindTheCameraAndWhileItsCharacterIsInactive) {
  auto& t = terrorist({0, 0, 10});
  settle();
  // The bar starts hidden, so a hit has to show it first; the few frames below stay well inside
  // its 2 s timer.
  shoot(part(t.gameObject(), "hips/spine/Torso"), 10);
  frames(1);
  EXPECT_TRUE(bar(t).barVisible());
  camera->transform().setRotation(engine::Quaternion::euler(0, 180, 0));
  frames(1);
  EXPECT_FALSE(bar(t).barVisible()) << "a point behind projects mirrored";
  camera->transform().setRotation(engine::Quaternion::identity());
  frames(1);
  EXPECT_TRUE(bar(t).barVisible());
  t.gameObject().setActive(false);
  // Checked without a frame in between: switching the character off hides the bar at once.
  EXPECT_FALSE(bar(t).barVisible());
  t.gameObject().setActive(true);
  frames(1);
  EXPECT_TRUE(bar(t).barVisible());
}

TEST_F(HealthBar, GoesWithItsCharacterWhateverRemovesIt) {
  auto& killed = terrorist({-3, 0, 10});
  auto& removed = terrorist({3, 0, 10});
  settle();
  // References to the bars themselves, because the locators go away with their characters. A
  // reference turns false once its object is destroyed.
  engine::Ref<engine::GameObject> killedBar = bar(killed).HP.get();
  engine::Ref<engine::GameObject> removedBar = bar(removed).HP.get();
  // One character dies from a hit and the other is destroyed without dying; both ways must take
  // the bar along.
  shoot(part(killed.gameObject(), "hips/spine/Torso"), 200);
  engine::destroy(&removed.gameObject());
  frames(2);
  EXPECT_FALSE(killedBar);
  EXPECT_FALSE(removedBar);
}

}  // namespace
}  // namespace kestrel::test
