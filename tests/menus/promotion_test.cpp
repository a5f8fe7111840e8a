// Cross-promotion buttons, privacy pages and the stand-alone rating panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/canvas.h"
#include "menus/in_game_promotion.h"
#include "menus/policy_ui.h"
#include "menus/rate_us_popup.h"
#include "profile/game_configuration.h"
#include "tests/menus/menu_fixture.h"

namespace kestrel::test {
namespace {

// Adds promotion, privacy and rating components to the booted menu scene by code, moves the clock
// on and reads their state. Pages that would open are read from the list in openedUrls, which
// grows during a run, so tests compare the whole list, its length or its last entry. The promotion
// tests rest on the timing of the two modes: cycling changes games after fixed waits, while static
// picks one and later becomes visible. The rating panel test also needs a restart on the same
// profile to reach a second run.
class Promotion : public MenuFixture {
 protected:
  // The canvas group is added first and starts invisible, and the mode and games are set before
  // init() is called by hand. The returned reference belongs to an object in the active scene and
  // lasts no longer than that object.
  InGamePromotion& promotion(PromotionType mode, std::vector<GameAttributes> games) {
    engine::GameObject& object = rt->activeScene().createObject("Promo");
    object.addComponent<engine::CanvasGroup>().alpha = 0;
    auto& p = object.addComponent<InGamePromotion>();
    p.mode = mode;
    p.games = std::move(games);
    p.init();
    return p;
  }
  // Which game shows at each whole second from now.
  std::vector<int> shownEachSecond(const InGamePromotion& p, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
      seconds(1);
      out.push_back(p.shownIndex());
    }
    return out;
  }
  // The third address has a host off the allow-list, which lets one list cover both an opened and
  // a refused page.
  const std::vector<GameAttributes> three = {{"star", "market://details?id=example.kestrel.a", "A"},
                                             {"star", "market://details?id=example.kestrel.b", "B"},
                                             {"star", "https://elsewhere.example/c", "C"}};
};

TEST_F(Promotion, CyclingShowsEachGameThreeSecondsThenPausesAndStartsOver) {
  boot();
  InGamePromotion& p = promotion(PromotionType::Dynamic, three);
  // One frame is well inside the opening one-second wait, so no game has been chosen yet.
  frames(1);
  EXPECT_EQ(p.shownIndex(), -1);
  p.onGame();
  EXPECT_TRUE(services().os().openedUrls().empty()) << "nothing shown yet, nothing opens";
  // Seconds 1..14 (each reading a little after the second): 1 s wait, 3 s per game, again.
  EXPECT_EQ(shownEachSecond(p, 14), (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 1}));
  // At second 14 the second round has reached index 1, so this opens game B. Index 2 had stayed up
  // for four readings, its own three seconds and the one-second pause before the round began
  // again.
  p.onGame();
  // Three more seconds move on to index 2, whose refused page must leave the list at one entry.
  seconds(3);
  p.onGame();  // the third game's address is off the allow-list
  EXPECT_EQ(services().os().openedUrls(),
            std::vector<std::string>{"market://details?id=example.kestrel.b"});
}

TEST_F(Promotion, StaticSettlesOnOneGameAndBecomesUsableAfterSixSeconds) {
  boot();
  InGamePromotion& p = promotion(PromotionType::Static, three);
  const engine::CanvasGroup* group = p.getComponent<engine::CanvasGroup>();
  seconds(1.5f);
  // Any of the games may be picked, so the test accepts any valid index and later checks that it
  // has not changed.
  const int chosen = p.shownIndex();
  EXPECT_GE(chosen, 0);
  EXPECT_EQ(group->alpha, 0.0f);
  // Now 6.5 s in, just past the six-second mark.
  seconds(5);
  EXPECT_EQ(group->alpha, 1.0f);
  EXPECT_TRUE(group->interactable);
  // Ten seconds would take the cycling mode through several games, so an unchanged index shows
  // that this mode has stopped choosing.
  seconds(10);
  EXPECT_EQ(p.shownIndex(), chosen);
}

TEST_F(Promotion, AnEmptyListDoesNothingInEitherMode) {
  engine::BuildSettings settings = services().os().buildSettings();
  // The menu's own promotion button takes its games from the build settings, so that list is
  // emptied too, and before boot() so the scene starts with it.
  settings.promotedGames.clear();
  services().use(settings, engine::PageOpening::Record);
  boot();
  for (PromotionType mode : {PromotionType::Static, PromotionType::Dynamic}) {
    InGamePromotion& p = promotion(mode, {});
    // Eight seconds outlast both the first wait of the cycling mode and the six seconds of the
    // static one.
    seconds(8);
    EXPECT_EQ(p.shownIndex(), -1);
    p.onGame();
  }
  EXPECT_TRUE(services().os().openedUrls().empty());
}

TEST_F(Promotion, TheMenuButtonTakesItsGamesFromTheBuildSettings) {
  boot();
  const InGamePromotion& p = the<InGamePromotion>();
  // Entries 0 and 3 are read below, so a shorter list has to end the test here.
  ASSERT_EQ(p.games.size(), 4u);
  EXPECT_EQ(p.games[0].title, "Ridgeback Assault");
  EXPECT_EQ(p.games[3].strLink, "market://details?id=example.kestrel.skyhook");
}

TEST_F(MenuFixture, PrivacyPagesByPublishingAccount) {
  boot();
  // An empty page means that account opens nothing. Accounts 4 and 5 share a page, and -1 tests a
  // value below the range.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, ""},
      {1, "https://kestrel.example/privacy/studio-one"},
      {4, "https://kestrel.example/privacy/studio-four"},
      {5, "https://kestrel.example/privacy/studio-four"},
      {8, "https://kestrel.example/privacy/studio-seven"},
      {10, ""},
      {-1, ""}};
  PolicyUI& policy = rt->activeScene().createObject("Policy").addComponent<PolicyUI>();
  for (const auto& [account, page] : cases) {
    SCOPED_TRACE(account);
    // When nothing opens, the last entry is still the page from an earlier case, so an unchanged
    // length is the proof.
    const size_t before = services().os().openedUrls().size();
    policy.accountName = static_cast<Accounts>(account);
    EXPECT_EQ(policy.privacyPolicyBtn(), !page.empty());
    const auto& opened = services().os().openedUrls();
    if (page.empty())
      EXPECT_EQ(opened.size(), before);
    else
      EXPECT_EQ(opened.back(), page);
  }
  // This button is given no account and opens the general page.
  rt->activeScene().createObject("Fixed").addComponent<PolicyUIButton>().privacyPolicyBtn();
  EXPECT_EQ(services().os().openedUrls().back(), "https://kestrel.example/privacy");
}

TEST_F(MenuFixture, RatingPanelSurvivesScenesAsksFromTheSecondRunAndStopsOnceRated) {
  // The pop-up is an inactive child, and the link to it is set before another frame runs.
  auto panel = [&] {
    engine::GameObject& o = rt->activeScene().createObject("RatePanel");
    engine::GameObject& pop = rt->activeScene().createObject("Pop", &o.transform());
    pop.setActive(false);
    auto& r = o.addComponent<RateUsPopup>();
    r.popUp = &pop;
    return &r;
  };
  boot();
  RateUsPopup* first = panel();
  seconds(1.5f);
  EXPECT_FALSE(first->popUp->activeSelf()) << "first run";
  EXPECT_FALSE(popup().isVisible()) << "the menu's own prompt shares the first run";

  restart();
  boot();
  // The restart destroyed the earlier scene, so the old pointer must be replaced before it is used
  // again.
  first = panel();
  // Its object is gone after the next frame, so this pointer must not be followed after that.
  RateUsPopup* second = panel();
  frames(1);
  EXPECT_EQ(RateUsPopup::instance(*rt), first);
  EXPECT_EQ(rt->find("RatePanel"), &first->gameObject()) << "the second one went";
  (void)second;
  seconds(1.5f);
  EXPECT_TRUE(first->popUp->activeSelf());
  first->btnRateClick();
  EXPECT_FALSE(first->popUp->activeSelf());
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("isRated"), 1);
  // Repeated requests after rating must not bring the panel back.
  for (int i = 0; i < 5; ++i) first->checkRateUs();
  EXPECT_FALSE(first->popUp->activeSelf());
}

}  // namespace
}  // namespace kestrel::test
