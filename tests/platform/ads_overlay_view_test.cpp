// The simulated ads as a player sees them in a window: the overlay, its
// countdown and the close button that works once the countdown allows it.

#include "engine/platform/ads_overlay_view.h"

#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/platform/ads_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

TEST(AdsOverlayView, AnInterstitialCoversTheGameCountsDownAndClosesOnlyWhenAllowed) {
  RuntimeConfig windowed;
  windowed.headless = false;  // nobody presses close for us
  Runtime rt(windowed);
  AdsOverlayView::create(rt);
  AdsSdk& sdk = rt.system<AdsSystem>().sdk();
  sdk.initialize("test-key");
  sdk.loadInterstitial();
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) rt.step(1 / 60.0f);
  };
  frames(40);  // the load answers after 0.5 s
  ASSERT_TRUE(sdk.isInterstitialReady());
  Transform* panelAt = rt.find("Ads Overlay")->transform().find("Panel");
  ASSERT_NE(panelAt, nullptr);
  GameObject* panel = &panelAt->gameObject();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->activeSelf());

  sdk.showInterstitial();
  frames(2);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(panel->transform().find("Title")->gameObject().getComponent<Text>()->text,
            "Advertisement");
  EXPECT_EQ(panel->transform().find("Countdown")->gameObject().getComponent<Text>()->text,
            "Closes in 5 s");
  GameObject& close = panel->transform().find("Close")->gameObject();
  EXPECT_FALSE(close.activeSelf()) << "no way out during the countdown";

  rt.time().setTimeScale(0);  // the game is paused under the ad; the countdown runs on real time
  frames(60 * 5 + 2);
  EXPECT_TRUE(close.activeSelf());
  close.getComponent<Button>()->click();
  frames(2);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(rt.system<AdsSystem>().simulated().overlay().kind, AdsOverlayKind::None);
}

}  // namespace
}  // namespace engine
