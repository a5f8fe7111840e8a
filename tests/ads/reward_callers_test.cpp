// Every outcome the ads SDK can give, through the reward contract, for each
// game caller of a rewarded video: the double reward, the grenade offer and a
// cash pack. Each is paid once by its own video, says so when there is none,
// keeps no handler for a later video, and is paid once by the next one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "app/game_types.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "store/cash_packs.h"
#include "tests/ads/simulated_ads.h"
#include "tests/support/ads_build.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;

// One caller in its own scene, with the manager over a scripted SDK.
struct CallerScene : test::SimulatedAds {
  UIController* hud = nullptr;
  GameController* gc = nullptr;
  CashPacks* packs = nullptr;
  engine::GameObject* noVideo = nullptr;  // the caller's "no video" sign

  explicit CallerScene(const engine::SimulatedAdsScript& script) { start(script); }
  engine::GameObject& object(const char* name) { return rt.activeScene().createObject(name); }
};

struct Caller {
  const char* name;
  std::function<void(CallerScene&)> build;
  std::function<void(CallerScene&)> press;
  std::function<int(CallerScene&)> grants;
  // What the caller shows when there is no video to ask for.
  std::function<bool(CallerScene&)> showsNoVideo;
  // Whether the player can ask again: the double-reward button, the grenade offer.
  std::function<bool(CallerScene&)> canAskAgain;
  bool paysEveryVideo;  // false: once a mission
};

const std::vector<Caller>& callers() {
  static const std::vector<Caller> all = {
      {"double reward",
       [](CallerScene& c) {
         c.hud = &c.object("Hud").addComponent<UIController>();
         c.hud->totalRewardText = &c.object("Total").addComponent<engine::Text>();
         c.hud->doubleRewardBtn = &c.object("Double").addComponent<engine::Button>();
         c.hud->totalRewardEarned = 400;
         c.noVideo = &c.object("Popup");
         c.noVideo->setActive(false);
         c.gc = &c.object("GameController").addComponent<GameController>();
         c.gc->ui = c.hud;
         c.gc->genericPopup = c.noVideo;
         GC::setIntegerGameKeyValue("Dollars", 1000);
       },
       [](CallerScene& c) { c.gc->doubleRewardOnClick(); },
       [](CallerScene&) { return (GC::getIntegerGameKeyValue("Dollars") - 1000) / 400; },
       [](CallerScene& c) { return c.noVideo->activeSelf(); },
       [](CallerScene& c) { return c.hud->doubleRewardBtn->interactable; }, false},
      {"grenade offer",
       [](CallerScene& c) {
         c.hud = &c.object("Hud").addComponent<UIController>();
         c.hud->rewardedgrenade = &c.object("GrenadeOffer");
         GC::setIntegerGameKeyValue("Grenades", 2);
       },
       [](CallerScene& c) { c.hud->addGrenadeReward(); },
       [](CallerScene&) { return GC::getIntegerGameKeyValue("Grenades") - 2; },
       [](CallerScene& c) { return !c.hud->rewardedgrenade->activeSelf(); },
       [](CallerScene& c) { return c.hud->rewardedgrenade->activeSelf(); }, false},
      {"cash pack",
       [](CallerScene& c) {
         engine::GameObject& panel = c.object("CashPanel");
         c.noVideo = &c.object("NoVideo");
         panel.setActive(false);
         c.packs = &panel.addComponent<CashPacks>();
         c.packs->textNoVideo = c.noVideo;
         panel.setActive(true);
       },
       [](CallerScene& c) {
         c.packs->cashPackBtn(3);  // pays at its fifth video: each video counts one
         c.packs->showRewarded();
       },
       [](CallerScene&) { return GC::getIntegerGameKeyValue("pack3"); },
       [](CallerScene& c) { return c.noVideo->activeSelf(); }, [](CallerScene&) { return true; },
       true},
  };
  return all;
}

TEST(RewardCallers, EveryOutcomePaysEachCallerOnceByItsOwnVideo) {
  KESTREL_SKIP_WITHOUT_ADS_MANAGER();
  registerGameTypes();
  for (const Caller& caller : callers()) {
    for (const test::RewardOutcome& o : test::rewardOutcomes()) {
      SCOPED_TRACE(std::string(caller.name) + ": " + o.name);
      Profile::reset();
      CallerScene scene(test::scriptFor(o));
      caller.build(scene);
      scene.run(1);
      caller.press(scene);
      EXPECT_EQ(scene.ads->rewardedVideoCallbackCount(), o.offered ? 1 : 0);
      if (!o.offered) {
        EXPECT_TRUE(caller.showsNoVideo(scene)) << "the player is told";
      }
      scene.run(20);
      EXPECT_EQ(caller.grants(scene), o.paid);
      EXPECT_EQ(scene.ads->rewardedVideoCallbackCount(), 0) << "no handler waits for later";
      // The next video (after a no fill it comes 10 s later) pays once more, where the
      // caller pays more than once a mission or was not paid yet.
      scene.run(12);
      const bool again = !o.paid || caller.paysEveryVideo;
      EXPECT_EQ(caller.canAskAgain(scene), again);
      if (scene.noVideo) scene.noVideo->setActive(false);
      caller.press(scene);
      scene.run(20);
      EXPECT_EQ(caller.grants(scene), again ? o.paid + 1 : o.paid);
      EXPECT_EQ(scene.ads->rewardedVideoCallbackCount(), 0);
    }
  }
}

// A manager object in a build without ads, or a scene that lost its manager:
// every caller tells the player there is no video and pays nothing.
TEST(RewardCallers, WithoutAManagerEachCallerSaysThereIsNoVideo) {
  registerGameTypes();
  for (const Caller& caller : callers()) {
    SCOPED_TRACE(caller.name);
    Profile::reset();
    CallerScene scene({});
    if (AdsManager::builtIn()) scene.rt.destroyImmediately(scene.ads->gameObject());
    caller.build(scene);
    scene.run(1);
    caller.press(scene);
    EXPECT_TRUE(caller.showsNoVideo(scene)) << "the player is told";
    scene.run(20);
    EXPECT_EQ(caller.grants(scene), 0);
  }
}

}  // namespace
}  // namespace kestrel
