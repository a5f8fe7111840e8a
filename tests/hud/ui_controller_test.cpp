// The HUD's read-outs, panels and buttons.
#include "hud/ui_controller.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/minimap.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"
#include "tests/hud/hud_fixture.h"

namespace kestrel::hud_test {
namespace {

using GC = GameConfiguration;

// Counts the map-icon requests the HUD sends the mission controller.
class IconRequests : public engine::Component {
  KESTREL_COMPONENT(IconRequests)
 public:
  int calls = 0;
  void request() { ++calls; }
  static void reflect(engine::TypeBuilder& t) {
    // The HUD's request arrives under this exact string, so another spelling here would leave
    // calls at 0.
    t.operation("creaateIconOnMap", &IconRequests::request);
  }
};

class Hud : public HudFixture {
 protected:
  // The type is put in the global registry before a test builds its objects, so its operation can
  // be found by name.
  Hud() { engine::TypeRegistry::global().ensure<IconRequests>(); }
};

TEST_F(Hud, AmmoReadOutAndBar) {
  build(false);
  struct Case {
    int left, total;
    const char* text;
    float fill;
  };
  // The bar is left over total held to 0..1, while the text keeps the raw numbers. 40 of 30 fills
  // it to 1, -5 of 30 empties it, and a total of 0 gives 0 instead of a division by zero.
  const Case cases[] = {
      {30, 90, "30/90", 1.0f / 3}, {0, 0, "0/0", 0},    {5, 0, "5/0", 0}, {8, 8, "8/8", 1},
      {40, 30, "40/30", 1},        {-5, 30, "-5/30", 0}};
  for (const Case& c : cases) {
    hud->updateAmmoInfo(c.left, c.total);
    EXPECT_EQ(hud->ammoText->text, c.text);
    EXPECT_FLOAT_EQ(hud->ammoFillImage->fillAmount(), c.fill) << c.text;
  }
  // Unlike the ammo text, the enemy count is held at 0 before it is written.
  hud->updateEnemyCount(-3);
  EXPECT_EQ(hud->enemyCount->text, "0");
}

TEST_F(Hud, TheHintShowsItsPanelOverTheHud) {
  build(false);
  hud->showHintDetails("Crouch under the beam");
  EXPECT_TRUE(hud->hintMenuParent->activeSelf()) << "the panel holding the hint is up";
  EXPECT_TRUE(hud->hintDetailObj->activeSelf());
  EXPECT_FALSE(hud->hintBtnObj->activeSelf());
  EXPECT_FALSE(hud->hudParent->activeSelf());
  EXPECT_EQ(hud->hintDetailText->text, "Crouch under the beam");
}

TEST_F(Hud, GrenadeButtonsByLevelNumber) {
  build(false);
  struct Case {
    int level, failedOnce;
    bool grenade, flash, instructions;
  };
  // Levels 6 and 16 give both buttons, while 1, 4 and 15 give neither, so this is no simple "from
  // level N on". Level 5 gives the flashbang alone, and just when the flag is set; the flag has no
  // effect on level 4.
  const Case cases[] = {{1, 0, false, false, false}, {4, 1, false, false, false},
                        {5, 0, false, false, false}, {5, 1, false, true, true},
                        {6, 0, true, true, false},   {15, 0, false, false, false},
                        {16, 0, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " flag " + std::to_string(c.failedOnce));
    Globals::currentLevelNumber = c.level;
    GC::setIntegerGameKeyValue("isLevel5FailedOnce", c.failedOnce);
    // Both buttons and the HUD start on and the popup starts off, so a row expecting a button off
    // passes when setUpHudButton really switches it off, and nothing carries over from the row
    // before.
    hud->grenadeBtn->setActive(true);
    hud->flashbangBtn->setActive(true);
    hud->hudParent->setActive(true);
    hud->flashBangInstructionPopup->setActive(false);
    hud->setUpHudButton();
    EXPECT_EQ(hud->grenadeBtn->activeSelf(), c.grenade);
    EXPECT_EQ(hud->flashBangInstructionPopup->activeSelf(), c.instructions);
    // The popup takes the HUD's place while it is up. Dismissing it has to bring the HUD back,
    // which the last check of the loop asks of every row.
    EXPECT_EQ(hud->hudParent->activeSelf(), !c.instructions);
    if (c.instructions) hud->gotFlashBangInstructions();
    EXPECT_EQ(hud->flashbangBtn->activeSelf(), c.flash);
    EXPECT_TRUE(hud->hudParent->activeSelf());
  }
  // The level number is static and outlives this test, so it is put back for whatever runs next in
  // the process.
  Globals::currentLevelNumber = 1;
}

TEST_F(Hud, MapsOpenByIdAndCloseWithoutTheHud) {
  build(false);
  engine::Scene& s = rt.activeScene();
  engine::GameObject& gcObject = s.createObject("GameController");
  auto& requests = gcObject.addComponent<IconRequests>();
  hud->gc = &gcObject;
  engine::GameObject& panel = s.createObject("MapPanel", &root->transform());
  engine::GameObject& view = s.createObject("View", &panel.transform());
  view.addComponent<engine::MapView>();
  // The panel is the view's parent and starts off, so opening the map has to switch on the parent;
  // an active view under an inactive panel would stay hidden.
  panel.setActive(false);
  engine::GameObject& noMap = s.createObject("NoMap", &root->transform());
  noMap.setActive(false);
  hud->setMaps({&view, nullptr}, &noMap, 0);

  // With two entries in the list, -1 and 99 are out of range, 2 is one past the end and 1 is a
  // null entry. All four must end at the "no map" object.
  for (int id : {-1, 1, 2, 99}) {
    SCOPED_TRACE(id);
    hud->onClickMap(id);
    EXPECT_TRUE(noMap.activeSelf()) << "no map to open";
    EXPECT_FALSE(panel.activeSelf());
    hud->onClickMapCross();
    EXPECT_FALSE(noMap.activeSelf());
  }
  EXPECT_EQ(requests.calls, 0) << "no icons without a map";

  hud->onClickLevelMap();
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_EQ(engine::MapView::active(rt), view.getComponent<engine::MapView>());
  EXPECT_EQ(requests.calls, 1);
  hud->onClickMapCross();
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_TRUE(root->activeSelf()) << "closing the map leaves the HUD";
  EXPECT_TRUE(hud->hudParent->activeSelf());
}

TEST_F(Hud, AutoShootFlipsOncePerPressWhetherTheSceneBindsItOrNot) {
  for (bool sceneBinds : {true, false}) {
    SCOPED_TRACE(sceneBinds ? "bound by the scene" : "added at enable");
    Profile::reset();
    engine::Runtime local;
    engine::GameObject& o = local.activeScene().createObject("Hud");
    // The object is switched off before the component is added, so the pointers and the binding
    // can be set first and the enable code then finds them in place.
    o.setActive(false);
    auto* ui = &o.addComponent<UIController>();
    engine::GameObject& fire = local.activeScene().createObject("Fire");
    ui->fireButton = &fire;
    ui->autoAimBtn = &local.activeScene().createObject("Toggle").addComponent<engine::Button>();
    ui->autoAimBtn->gameObject().addComponent<engine::Image>();
    // With the scene's own binding present, enabling must not add a second handler: two flips per
    // press would cancel out and leave the setting as it was.
    if (sceneBinds)
      ui->autoAimBtn->onClick.bindings.push_back({&o, "UIController", "AutoAimPress", {}});
    o.setActive(true);
    o.setActive(false);
    o.setActive(true);  // a second enable adds no second handler
    EXPECT_EQ(GC::getStringGameKeyValue("isManualShoot"), "YES");
    EXPECT_TRUE(fire.activeSelf());
    // Each press swaps the stored "YES" and "NO", and the fire button is shown just while shooting
    // is manual.
    ui->autoAimBtn->click();
    EXPECT_EQ(GC::getStringGameKeyValue("isManualShoot"), "NO");
    EXPECT_TRUE(ui->isAutoAim);
    EXPECT_FALSE(fire.activeSelf());
    EXPECT_EQ(ui->autoAimBtn->getComponent<engine::Image>()->sprite, ui->autoShoot);
    ui->autoAimBtn->click();
    EXPECT_EQ(GC::getStringGameKeyValue("isManualShoot"), "YES");
    EXPECT_TRUE(fire.activeSelf());
  }
}

TEST_F(Hud, TheSliderShowsTheMenuSensitivityWithoutStoringIt) {
  Profile::reset();
  GC::setFloatGameKeyValue("Sensitivity", 0.8f);
  engine::Runtime local;
  engine::GameObject& o = local.activeScene().createObject("Hud");
  o.setActive(false);
  auto* ui = &o.addComponent<UIController>();
  ui->sensitivityslider =
      &local.activeScene().createObject("Slider").addComponent<engine::Slider>();
  // The handler is bound before the enable, so if showing the stored value raised the change
  // event, the handler would write MySliderValue and the hasKey check below would catch it.
  ui->sensitivityslider->onValueChanged.bindings.push_back(
      {&o, "UIController", "sensitivitySliderOnClick", {}});
  o.setActive(true);
  EXPECT_FLOAT_EQ(ui->sensitivityslider->value(), 0.8f);
  EXPECT_FLOAT_EQ(Profile::store().getFloat("Sensitivity", 0), 0.8f);
  EXPECT_FALSE(GC::hasKey("MySliderValue")) << "showing stored nothing";
  // A change made after the enable does reach the handler, which writes the value under both keys.
  ui->sensitivityslider->setValue(0.3f);
  EXPECT_FLOAT_EQ(Profile::store().getFloat("Sensitivity", 0), 0.3f);
  EXPECT_FLOAT_EQ(Profile::store().getFloat("MySliderValue", 0), 0.3f);
}

TEST_F(Hud, TheSoundButtonTogglesFromAnAbsentKey) {
  build(false);
  hud->soundsImg = &rt.activeScene().createObject("Sound").addComponent<engine::Image>();
  // An absent key counts as sound on, so the first press stores 0. The default of 1 in getInt
  // means that a press which stored nothing would read back as 1 and fail.
  for (int expected : {0, 1, 0}) {
    hud->soundsBtnOnClick();
    EXPECT_EQ(Profile::store().getInt("Sound", 1), expected);
    EXPECT_EQ(hud->soundsImg->sprite, expected ? hud->soundsOn : hud->soundsOff);
  }
}

}  // namespace
}  // namespace kestrel::hud_test
