// The store catalogue file, and the cash packs filled by rewarded videos.
#include "store/cash_packs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "app/game_types.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_system.h"
#include "engine/ui/graphic.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "store/store_catalogue.h"
#include "tests/support/ads_build.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;
// Length of one simulated frame in seconds; run() turns seconds into a number of these.
constexpr float kFrame = 1.0f / 60.0f;

// Reads the real catalogue from the data folder, so editing the third pack there means editing the
// numbers here. Its threshold of 4 goes with the five videos that pack takes in the payout test
// below: the video that passes the threshold pays.
TEST(StoreCatalogueFile, ShipsItsCategoriesAndThreePacks) {
  const StoreCatalogue c = loadStoreCatalogue(engine::dataPath("store/catalogue.json"));
  ASSERT_TRUE(c.ok()) << c.errors.front();
  EXPECT_GE(c.categories.size(), 2u);
  ASSERT_EQ(c.cashPacks.size(), 3u);
  EXPECT_EQ(c.cashPacks[2].counterKey, "pack3");
  EXPECT_EQ(c.cashPacks[2].threshold, 4);
  EXPECT_EQ(c.cashPacks[2].cash, 10000);
}

TEST(StoreCatalogueFile, BadEntriesAreNamedAndLeftOut) {
  struct Case {
    std::string item, error;
  };
  // The last fragment covers a fractional quantity. The two before it cover keys that would make a
  // bought item overwrite something else in the profile, such as a pack's video counter.
  const std::vector<Case> cases = {
      {R"({"itemName": "A", "itemQuantity": 1, "itemPrice": -1, "itemKey": "a"})",
       "subCategories[0]: itemPrice is below 0"},
      {R"({"itemName": "A", "itemQuantity": -3, "itemPrice": 1, "itemKey": "a"})",
       "subCategories[0]: itemQuantity is below 0"},
      {R"({"itemName": "A", "itemQuantity": 1, "itemPrice": 1, "itemKey": "selectedWeapon"})",
       "itemKey 'selectedWeapon' is a profile key the game already uses"},
      {R"({"itemName": "A", "itemQuantity": 1, "itemPrice": 1, "itemKey": "pack2"})",
       "itemKey 'pack2' is a profile key"},
      {R"({"itemName": "A", "itemQuantity": 1.5, "itemPrice": 1, "itemKey": "a"})",
       "itemQuantity must be a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const std::string good =
        R"({"itemName": "B", "itemQuantity": 5, "itemPrice": 1, "itemKey": "gold"})";
    // The bad item comes first, which is why the errors say subCategories[0], and the good one
    // follows to show that reading goes on past a fault.
    const StoreCatalogue s = parseStoreCatalogue(
        R"({"categories": [{"category": "Stuff", "haveSubCategories": true, "subCategories": [)" +
            c.item + ", " + good + "]}]}",
        "shop.json");
    // Exactly one, so the good item must not raise an error of its own.
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_NE(s.errors[0].find("shop.json: categories[0] 'Stuff' "), std::string::npos)
        << s.errors[0];
    EXPECT_NE(s.errors[0].find(c.error), std::string::npos) << s.errors[0];
    ASSERT_EQ(s.categories.size(), 1u);
    ASSERT_EQ(s.categories[0].subCategories.size(), 1u) << "the good item loads";
  }
  const StoreCatalogue p = parseStoreCatalogue(
      R"({"cashPacks": [{"counterKey": "pack1", "threshold": 1, "cash": -2000}]})", "shop.json");
  ASSERT_EQ(p.errors.size(), 1u);
  EXPECT_EQ(p.errors[0], "shop.json: cashPacks[0]: cash is below 0");
}

// Builds a CashPacks panel with its labels and popups by hand in a fresh runtime, with or without
// an AdsManager. Tests then press buttons through watch() and read the results from the profile
// and the labels.
class Packs : public ::testing::Test {
 protected:
  Packs() {
    // The profile is shared by the whole process, so counters and money from an earlier test would
    // otherwise still be there.
    Profile::reset();
    registerGameTypes();
  }
  void build(bool withAds, engine::SimulatedAdsScript script = {}) {
    // Forced on for every script, so that a video ends by itself while run() steps the frames. The
    // script is taken by value and the caller's copy stays as it was.
    script.autoClose = true;
    rt.system<engine::AdsSystem>().useScript(script);
    engine::Scene& s = rt.activeScene();
    if (withAds) s.createObject("AdsManager").addComponent<AdsManager>().AppKey = "test-key";
    noVideo = &s.createObject("NoVideo");
    cashPopup = &s.createObject("CashPopup");
    cashPopup->setActive(false);
    cashStore = &s.createObject("CashStore");
    engine::GameObject& panel = s.createObject("Packs");
    panel.setActive(false);  // fields first, then it wakes
    packs = &panel.addComponent<CashPacks>();
    // Goes through the addresses of the three label fields, so each new Text is stored in the
    // panel itself and not in a copy.
    for (auto* label : {&packs->pack1Text, &packs->pack2Text, &packs->pack3Text})
      *label = &s.createObject("Label").addComponent<engine::Text>();
    packs->textNoVideo = noVideo;
    packs->cashPopup = cashPopup;
    packs->cashStore = cashStore;
    panel.setActive(true);
    run(1);
  }
  void run(float seconds) {
    // Adding 0.5 rounds to the nearest frame. Without it, a quotient just below 60 would be cut to
    // 59; run(1.2f) gives 72 frames.
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) rt.step(kFrame);
  }
  // One press on Yes, and the video played to its end.
  void watch(int pack) {
    packs->cashPackBtn(pack);
    packs->showRewarded();
    run(20);
  }
  std::string label(int pack) {
    // Packs are numbered from 1, the array from 0; a pack outside 1..3 would read past its ends.
    const engine::Ref<engine::Text>* l[] = {&packs->pack1Text, &packs->pack2Text,
                                            &packs->pack3Text};
    return (*l[pack - 1])->text;
  }

  engine::Runtime rt;
  // Plain pointers to objects the scene owns. Each build() sets them anew, and they must not be
  // used after their object is destroyed.
  CashPacks* packs = nullptr;
  engine::GameObject *noVideo = nullptr, *cashPopup = nullptr, *cashStore = nullptr;
};

TEST_F(Packs, EachPackPaysOnceForItsNumberOfVideos) {
  KESTREL_SKIP_WITHOUT_ADS_MANAGER();
  struct Case {
    int pack, videos, cash;
  };
  // The video count is one above the pack's threshold. Pack 1 shows "1" after its first video with
  // the balance still 100; the second pays 2000, giving 2100, and sets the counter back to 0.
  for (const Case& c : std::vector<Case>{{1, 2, 2000}, {2, 3, 4000}, {3, 5, 10000}}) {
    SCOPED_TRACE("pack " + std::to_string(c.pack));
    Profile::reset();
    GC::setIntegerGameKeyValue("Dollars", 100);
    build(true);
    for (int v = 1; v < c.videos; ++v) {
      watch(c.pack);
      EXPECT_EQ(label(c.pack), std::to_string(v));
      EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 100) << "video " << v;
    }
    watch(c.pack);
    EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 100 + c.cash);
    EXPECT_EQ(label(c.pack), "0");
    EXPECT_EQ(GC::getIntegerGameKeyValue("pack" + std::to_string(c.pack)), 0);
    EXPECT_TRUE(cashPopup->activeSelf());
    EXPECT_FALSE(cashStore->activeSelf());
    // The next round builds another panel and manager in the same runtime, so the old pair has to
    // go first or two would be alive together.
    rt.destroyImmediately(packs->gameObject());
    rt.destroyImmediately(AdsManager::current(rt)->gameObject());
  }
}

TEST_F(Packs, ACounterPastTheThresholdStillPays) {
  KESTREL_SKIP_WITHOUT_ADS_MANAGER();
  // Stored before build(), so that the panel finds it on waking and shows "7". A test for equality
  // with the threshold would never pay from here, since the next video makes it 8.
  GC::setIntegerGameKeyValue("pack1", 7);
  build(true);
  EXPECT_EQ(label(1), "7");
  watch(1);
  // The profile started empty, so the whole balance is the payout. The surplus videos are dropped,
  // not carried into a next round.
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 2000);
  EXPECT_EQ(GC::getIntegerGameKeyValue("pack1"), 0);
}

TEST_F(Packs, AVideoClosedWithoutRewardOrNoVideoCountsNothing) {
  KESTREL_SKIP_WITHOUT_ADS_MANAGER();
  engine::SimulatedAdsScript script;
  // The first show closes without a reward and the second fails to open. The third lies past the
  // end of the list and plays as a normal rewarded video.
  script.rewardedShows = {engine::RewardedShow::NoReward, engine::RewardedShow::Fail};
  build(true, script);
  watch(2);
  watch(2);
  EXPECT_EQ(GC::getIntegerGameKeyValue("pack2"), 0);
  // A callback left over from the first two tries would be counted along with the third video and
  // push the counter above 1.
  EXPECT_EQ(AdsManager::current(rt)->rewardedVideoCallbackCount(), 0);
  watch(2);
  EXPECT_EQ(GC::getIntegerGameKeyValue("pack2"), 1) << "the next real video counts once";
}

TEST_F(Packs, WithoutAManagerThePlayerIsToldThereIsNoVideo) {
  build(false);
  packs->cashPackBtn(1);
  packs->showRewarded();
  EXPECT_TRUE(noVideo->activeSelf());
  // Together the two runs bracket the notice's lifetime: still up after 1 s, gone by 2.2 s.
  run(1);
  EXPECT_TRUE(noVideo->activeSelf());
  run(1.2f);
  EXPECT_FALSE(noVideo->activeSelf());
  EXPECT_EQ(GC::getIntegerGameKeyValue("pack1"), 0);
}

TEST_F(Packs, TheVideoPaysThePackItWasAskedFor) {
  KESTREL_SKIP_WITHOUT_ADS_MANAGER();
  build(true);
  packs->cashPackBtn(3);
  packs->showRewarded();
  packs->cashPackBtn(1);  // the player opens another pack while the video plays
  // The choice must be fixed when the video is requested. If it were read when the video ends,
  // pack 1 would get the credit.
  run(20);
  EXPECT_EQ(GC::getIntegerGameKeyValue("pack3"), 1);
  EXPECT_EQ(GC::getIntegerGameKeyValue("pack1"), 0);
}

// A desktop build without ads (KESTREL_ADS off) offers no video packs; this
// checks whichever build it runs in.
TEST(CashPanel, TheVideoPacksAreOfferedOnlyInABuildWithAds) {
  Profile::reset();
  registerGameTypes();
  engine::Runtime rt;
  engine::GameObject& entry = rt.activeScene().createObject("FreeCash");
  engine::GameObject& store = rt.activeScene().createObject("Store");
  // Inactive while the component is added, so that videoPacksEntry is already set when it wakes.
  store.setActive(false);
  store.addComponent<CashPacks>().videoPacksEntry = &entry;
  store.setActive(true);
  // Comparing with builtIn() makes one check serve both builds: the entry stays active with ads
  // and is switched off without them.
  EXPECT_EQ(entry.activeSelf(), AdsManager::builtIn());
}

}  // namespace
}  // namespace kestrel
