// The weapon screen and the store catalogue drawn offscreen, saved under the
// build's tests/store/shots and checked where the screen puts its colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ads/ads_manager.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "store/cash_packs.h"
#include "store/ui_store.h"
#include "store/weapon_store.h"
#include "tests/menus/menu_shots.h"
#include "tests/support/ads_build.h"

namespace kestrel::test {
namespace {

class StoreScreenshot : public MenuShots {
 protected:
  StoreScreenshot() : MenuShots(KESTREL_STORE_SHOT_DIR) {}

  // Whether the pixel (origin bottom left) is near #rrggbb.
  bool near(int x, int y, unsigned rgb) const {
    const test_support::Rgb got = shot_.at(x, y);
    const float have[3] = {got.r, got.g, got.b};
    for (int c = 0; c < 3; ++c)
      if (std::abs(have[c] * 255.0f - static_cast<float>((rgb >> (16 - 8 * c)) & 255)) > 16.5f)
        return false;
    return true;
  }
  std::string hexAt(int x, int y) const {
    const test_support::Rgb got = shot_.at(x, y);
    char out[8];
    std::snprintf(out, sizeof out, "%02x%02x%02x", static_cast<int>(got.r * 255.0f + 0.5f),
                  static_cast<int>(got.g * 255.0f + 0.5f), static_cast<int>(got.b * 255.0f + 0.5f));
    return out;
  }
};

TEST_F(StoreScreenshot, WeaponScreenForSaleThePopupAndTheCatalogue) {
  boot();
  pressAndSettle("MenuRoot/MainMenuScreen/Play");
  const std::string screen = "MenuRoot/WeaponSelectionScreen/";
  shoot("store_equipped");
  EXPECT_TRUE(near(640, 150, 0x3a6fd8)) << "NEXT usable on the equipped weapon";
  press(screen + "NextWeapon");
  frames(30);
  shoot("store_for_sale");
  EXPECT_TRUE(near(220, 150, 0x3ac47a)) << "the cash coin beside the price";
  EXPECT_FALSE(near(640, 150, 0x3a6fd8)) << "NEXT faded";
  for (int i = 0; i < 3; ++i) press(screen + "NextWeapon");
  press(screen + "Select");  // 15 gold, 10 held
  shoot("store_not_enough_gold");
  EXPECT_TRUE(near(640, 360, 0x232d3d)) << "the popup";
}

// Reached from the main menu: the catalogue on its second tab, the free cash
// panel, and each prompt of the packs.
TEST_F(StoreScreenshot, TheCatalogueTheCashPacksAndEachPrompt) {
  KESTREL_SKIP_WITHOUT_ADS_MANAGER();  // its free cash entry and video packs
  boot();
  pressAndSettle("MenuRoot/MainMenuScreen/Store");
  const std::string screen = "MenuRoot/StoreScreen/";
  shoot("store_catalogue");
  EXPECT_TRUE(near(500, 400, 0x232d3d)) << "a tile of the second category: " << hexAt(500, 400);
  EXPECT_TRUE(near(640, 110, 0xe8a33a)) << "FREE CASH";

  press(screen + "VideoPacks");
  frames(3);
  shoot("store_cash_packs");
  EXPECT_TRUE(near(360, 300, 0x232d3d)) << "pack 1: " << hexAt(360, 300);
  EXPECT_TRUE(near(640, 140, 0xe8a33a)) << "CLOSE";

  press(screen + "CashPanel/Pack1");
  frames(3);
  shoot("store_prompt_watch_ad");
  EXPECT_TRUE(near(490, 260, 0xe8a33a)) << "Yes: " << hexAt(490, 260);

  // No manager: the player is told there is no video under the confirmation.
  engine::destroy(&AdsManager::current(*rt)->gameObject());
  frames(1);
  press(screen + "CashPanel/WatchAdPopup/Yes");
  frames(3);
  shoot("store_prompt_no_video");
  EXPECT_TRUE(near(340, 145, 0xe5484d))
      << "the no-video message, over the confirmation: " << hexAt(340, 145);

  the<CashPacks>().getReward(1);
  the<CashPacks>().getReward(1);  // the second video of pack 1 pays
  frames(3);
  shoot("store_prompt_cash_received");
  EXPECT_TRUE(near(640, 270, 0xe8a33a)) << "OK: " << hexAt(640, 270);
  ASSERT_TRUE(the<CashPacks>().cashStore);
  EXPECT_FALSE(the<CashPacks>().cashStore->activeSelf()) << "the cash panel closed";
}

}  // namespace
}  // namespace kestrel::test
