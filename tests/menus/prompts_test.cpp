// The first-run age and data-permission prompts, whose answers the profile
// keeps for the advertising, and the rating dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/dialog_box.h"
#include "menus/menu_prompts.h"
#include "profile/game_configuration.h"
#include "tests/menus/menu_fixture.h"

namespace kestrel::test {
namespace {

using GC = GameConfiguration;

// Starts the menu with its first-run questions unanswered and works through them, mostly by
// tapping the current dialog's own buttons. The age answer decides the path: under 16 ends the
// questions, 16 or over leads to the permission dialog, and the results are read back from the
// profile. Helpers look the current dialog up afresh at each call, because an answer replaces or
// removes it.
class Prompts : public MenuFixture {
 protected:
  Prompts() { consentAnswered = false; }
  DialogBox* dialog() { return the<MenuPrompts>().current(); }
  // An empty name stands for no dialog, so a comparison fails with a readable message instead of
  // following a null pointer.
  std::string dialogName() { return dialog() ? dialog()->name() : ""; }
  // The path is built from the current dialog's name, so the dialog must be open before the tap.
  // The extra frame lets the next dialog take its place. A failed ASSERT here leaves this helper,
  // not the test that called it.
  void answer(bool positive) {
    ASSERT_TRUE(dialog());
    press(dialogPath() + (positive ? "/Panel/Positive" : "/Panel/Negative"));
    frames(1);
  }
  std::string dialogPath() { return "Prompts/" + dialogName(); }
};

TEST_F(Prompts, AgeAndPermissionAnswersAreStoredForTheAds) {
  struct Case {
    bool under16;
    bool allow;  // the permission answer, when asked
    std::string consent;
  };
  // The first case is never asked for permission, so its allow value plays no part and consent is
  // stored as "False" from age alone.
  for (const Case& c :
       {Case{true, false, "False"}, Case{false, true, "True"}, Case{false, false, "False"}}) {
    SCOPED_TRACE(std::to_string(c.under16) + std::to_string(c.allow));
    // Emptied before the new start; otherwise the answers kept from the previous case would stop
    // the dialogs from opening.
    Profile::reset();
    restart();
    boot();
    ASSERT_EQ(dialogName(), "AgePopUp");
    answer(c.under16);
    if (!c.under16) {
      ASSERT_EQ(dialogName(), "IPPermission") << "16 or over: the permission is asked";
      answer(c.allow);
    }
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(GC::getStringGameKeyValue("UserConsent"), c.consent);
    EXPECT_EQ(GC::getStringGameKeyValue("ConsentReceived"), "true");
    // Reads "true" even in the case where permission was refused: it records that the question is
    // settled, while UserConsent holds the answer.
    EXPECT_EQ(GC::getStringGameKeyValue("IPPermission"), "true");
    // Answered once: the next start asks nothing.
    restart();
    boot();
    EXPECT_EQ(dialog(), nullptr);
  }
}

TEST_F(Prompts, ADialogWithoutPictureCentresItsTextAndSpreadsItsButtons) {
  boot();
  ASSERT_TRUE(dialog());
  auto x = [](engine::Component* c) {
    return c->getComponent<engine::RectTransform>()->anchoredPosition.x;
  };
  // The buttons sit at equal distances on either side of the centre, 300 units apart.
  EXPECT_EQ(x(dialog()->positiveButton.get()), -150);
  EXPECT_EQ(x(dialog()->negativeButton.get()), 150);
  EXPECT_EQ(x(dialog()->headingText.get()), 0);
  EXPECT_EQ(x(dialog()->instructionText.get()), 0);
  EXPECT_FALSE(dialog()->displayImage->gameObject().activeSelf());
  EXPECT_FALSE(dialog()->bottomLineText->gameObject().activeSelf());
}

TEST_F(Prompts, BothButtonsAtOnceGiveOneAnswer) {
  boot();
  DialogBox* age = dialog();
  ASSERT_TRUE(age);
  age->negativeButtonCallback();  // 16 or over
  age->positiveButtonCallback();  // and under 16, in the same frame
  frames(1);
  // Had the second press counted as under 16, the questions would be finished and this would read
  // "true". It is still unset while the permission dialog waits.
  EXPECT_EQ(GC::getStringGameKeyValue("ConsentReceived"), "null") << "the first answer stands";
  EXPECT_EQ(dialogName(), "IPPermission");
}

TEST_F(Prompts, RatingDialogOpensTheStorePageOnceAccepted) {
  // Undoes the setting made in the constructor, so no first-run dialog stands in front of the
  // rating one.
  consentAnswered = true;
  boot();
  MenuPrompts& prompts = the<MenuPrompts>();
  prompts.showRateUsPopUp();
  ASSERT_EQ(dialogName(), "RateUsPopUp");
  answer(true);
  EXPECT_EQ(GC::getStringGameKeyValue("RateUsClicked"), "true");
  EXPECT_EQ(services().os().openedUrls(),
            std::vector<std::string>{"market://details?id=example.kestrel.shooter"});
  // Capturing starts after the first dialog was answered, so the message must come from the second
  // request.
  engine::LogCapture log;
  prompts.showRateUsPopUp();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_TRUE(log.contains("User has rated this app, No need to show this pop up any more"));
}

}  // namespace
}  // namespace kestrel::test
