// The controls page of the settings screen, pressed as a player would: a box
// pressed, then the key or pad button that binds; cancel, reset, look settings.
#include <gtest/gtest.h>

#include "controls/bindings.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/controls_page.h"
#include "tests/menus/menu_fixture.h"

namespace kestrel::test {
namespace {

using controls::Action;

class ControlsPageTest : public MenuFixture {
 protected:
  static constexpr const char* kPage = "MenuRoot/ControlsPage";
  void openPage() {
    boot();
    pressAndSettle("MenuRoot/MainMenuScreen/Settings");
    press("MenuRoot/SettingsScreen/ControlsButton");
    ASSERT_TRUE(page().isOpen());
  }
  ControlsPage& page() { return the<ControlsPage>(); }
  std::string boxText(const std::string& row, const char* box) {
    engine::GameObject* o = rt->find(std::string(kPage) + "/Page/" + row + "/" + box + "/Label");
    EXPECT_TRUE(o) << row;
    return o ? o->getComponent<engine::Text>()->text : "";
  }
  void pressBox(const std::string& row, const char* box) {
    press(std::string(kPage) + "/Page/" + row + "/" + box);
  }
  controls::Bindings stored() { return controls::Bindings::load(Profile::store()); }
};

TEST_F(ControlsPageTest, APressedBoxBindsTheNextKeyOrPadButtonAndTheOldOneLetsGo) {
  openPage();
  EXPECT_EQ(boxText("Reload", "Keys"), "R");
  EXPECT_EQ(boxText("Reload", "Pad"), "Pad X");
  pressBox("Reload", "Keys");
  EXPECT_TRUE(page().capturing());
  EXPECT_EQ(boxText("Reload", "Keys"), "PRESS A KEY");
  play("frame 0 pad tap A\nframe 3 key tap T\n");  // a pad button does not bind a key box
  frames(6);
  EXPECT_FALSE(page().capturing());
  EXPECT_EQ(boxText("Reload", "Keys"), "T");
  EXPECT_EQ(stored().actionOf(controls::InputCode::key(engine::Key::T)), Action::Reload);
  EXPECT_FALSE(stored().actionOf(controls::InputCode::key(engine::Key::R)));

  // Y belonged to Use: it moves, and the page says so.
  pressBox("Jump", "Pad");
  play("frame 0 key tap J\nframe 3 pad tap Y\n");
  frames(6);
  EXPECT_EQ(boxText("Jump", "Pad"), "Pad Y");
  EXPECT_EQ(boxText("Use", "Pad"), "-");
  EXPECT_EQ(boxText("Jump", "Keys"), "Space") << "the key box ignored J";
  EXPECT_EQ(page().status(), "Pad Y now Jump; Use lost it.");

  // Escape cancels; nothing changes.
  pressBox("Fire", "Keys");
  play("frame 0 key tap Escape\n");
  frames(3);
  EXPECT_FALSE(page().capturing());
  EXPECT_EQ(boxText("Fire", "Keys"), "Left Mouse");
  EXPECT_TRUE(page().isOpen()) << "the cancel does not close the page";

  // A restart keeps every rebind; reset forgets them all.
  GameConfiguration::setIntegerGameKeyValue("isRated", 1);  // no rating prompt over the menu
  restart();
  openPage();
  EXPECT_EQ(boxText("Reload", "Keys"), "T");
  press(std::string(kPage) + "/Page/Reset");
  EXPECT_EQ(boxText("Reload", "Keys"), "R");
  EXPECT_EQ(boxText("Use", "Pad"), "Pad Y");
  EXPECT_FALSE(Profile::store().hasKey("Controls.Reload"));
}

TEST_F(ControlsPageTest, ACaptureGivesUpAfterItsTimeAndLookSettingsAreStoredAtOnce) {
  openPage();
  pressBox("Grenade", "Keys");
  seconds(ControlsPage::kCaptureSeconds + 0.5f);
  EXPECT_FALSE(page().capturing());
  EXPECT_EQ(boxText("Grenade", "Keys"), "G");

  press(std::string(kPage) + "/Page/Mouse Vertical More");
  press(std::string(kPage) + "/Page/Mouse Vertical More");
  press(std::string(kPage) + "/Page/Gyro Horizontal Less");
  press(std::string(kPage) + "/Page/InvertY");
  press(std::string(kPage) + "/Page/GyroMode");
  const controls::LookSettings look = controls::LookSettings::load(Profile::store());
  EXPECT_NEAR(look.of(controls::LookDevice::Mouse).vertical, 1.2f, 1e-5f);
  EXPECT_NEAR(look.of(controls::LookDevice::Gyro).horizontal, 0.9f, 1e-5f);
  EXPECT_TRUE(look.invertY);
  EXPECT_EQ(look.gyroMode, controls::GyroMode::Off) << "while aiming, then off";

  // Calibration without a gyro says so; with one lying still it stores the rest rate.
  press(std::string(kPage) + "/Page/CalibrateGyro");
  EXPECT_EQ(page().status(), "No gyro found on this device or pad.");
  play("frame 0 gyro 0.01 -0.02 0.005\n");
  frames(1);
  page().startGyroCalibration();  // a press would be a new script, without the gyro
  seconds(1.2f);
  EXPECT_EQ(page().status(), "Gyro calibrated: at rest it now reads zero.");
  EXPECT_NEAR(Profile::store().getFloat("Controls.GyroBiasY"), -0.02f, 1e-5f);

  press(std::string(kPage) + "/Page/Back");
  EXPECT_FALSE(page().isOpen());
}

}  // namespace
}  // namespace kestrel::test
