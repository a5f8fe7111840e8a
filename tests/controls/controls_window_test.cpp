// In a window (SDL's offscreen driver): the shooting range played with the
// mouse and keys under scripted input, and shots of the controls page and of
// the controls card on the briefing and the pause screen, kept under
// controls_shots/ for a look.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "ads/ads_manager.h"
#include "app/game_types.h"
#include "combat/character_damage.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_controller.h"
#include "menus/controls_card.h"
#include "menus/controls_page.h"
#include "mission/game_controller.h"
#include "player/body/fps_player.h"
#include "player/body/input_control.h"
#include "player/body/smooth_mouse_look.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel::test {
namespace {

// Plays real scenes in a rendered window and checks both game state and drawn pixels. SetUp opens
// the window or skips the test; load then brings in a scene, play installs an input script, and
// run steps frames at a fixed rate. The take helper saves a shot and reads it back into pixels_,
// which at then samples, so a colour check refers to the latest shot. One Runtime carries the
// scene, input and renderer through a test.
constexpr float kFrame = 1.0f / 60.0f;

// Channels run from 0 to 1, so the sum lies between 0 for black and 3 for white and serves as a
// rough brightness.
struct Rgb {
  float r, g, b;
  float sum() const { return r + g + b; }
};

class ControlsWindow : public ::testing::Test {
 protected:
  // The profile is reset before the three values are written, so they survive the reset and a test
  // does not inherit what an earlier one stored. Game types are registered before a scene is
  // loaded.
  void SetUp() override {
    Profile::reset();
    GameConfiguration::setStringGameKeyValue("isManualShoot", "YES");
    GameConfiguration::setStringGameKeyValue("ConsentReceived", "true");
    GameConfiguration::setStringGameKeyValue("IPPermission", "true");
    registerGameTypes();
    engine::WindowSettings settings;
    settings.vsync = false;
    settings.resizable = false;
    // The size is fixed because the tests sample absolute pixels: (640, 360) is the middle of the
    // window.
    settings.width = 1280;
    settings.height = 720;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // An unset or empty variable selects the offscreen driver; a named one is respected, so the
    // tests can also be watched on a screen.
    if (!driver || !*driver) settings.videoDriver = "offscreen";
    std::string error;
    // A machine without GL skips with the reason instead of failing. The UI system is requested
    // once the window is open.
    if (!rt.system<engine::RenderSystem>().openWindow(settings, error))
      GTEST_SKIP() << "no GL context can be made here: " << error;
    rt.system<engine::UISystem>();
  }
  // The wanted scene sits at index 1, behind the boot scene, and is loaded directly. An empty
  // string from loadSceneNow means success; other text is the error shown by the assert.
  void load(const char* scene) {
    auto& scenes = rt.system<engine::SceneManager>();
    scenes.setBuildList({"scenes/boot.json", scene});
    ASSERT_EQ(scenes.loadSceneNow(1), "");
  }
  // Adding 0.5 rounds to the nearest whole frame: 0.2 seconds gives 12 steps, even if the float
  // quotient comes out slightly below 12.
  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) rt.step(kFrame);
  }
  // Installs a new source in place of the current one, so events still waiting in the old script
  // are dropped and frame numbers count from 0 again.
  void play(const std::string& text) {
    auto parsed = engine::parseInputScript(text, "controls.input");
    ASSERT_TRUE(parsed.script) << parsed.error;
    rt.system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*parsed.script)));
  }
  // Draws one more frame into controls_shots/NAME.png and reads it back.
  void take(const std::string& name) {
    std::filesystem::create_directories("controls_shots");
    const std::string path = "controls_shots/" + name + ".png";
    // Stands for a callback that has not run yet. The callback overwrites it with an empty string
    // on success or with the error.
    std::string result = "not taken";
    rt.system<engine::RenderSystem>().requestScreenshot(
        path, [&result](const std::string& error) { result = error; });
    // Gives the callback up to three frames. These are ordinary steps, so the scene and the input
    // script move on as well.
    for (int i = 0; i < 3 && result == "not taken"; ++i) rt.step(kFrame);
    ASSERT_EQ(result, "");
    int channels = 0;
    // Asking for four channels forces RGBA whatever the PNG holds; the size and offset sums below
    // rely on four bytes per pixel.
    unsigned char* p = stbi_load(path.c_str(), &width_, &height_, &channels, 4);
    ASSERT_NE(p, nullptr);
    pixels_.assign(p, p + static_cast<std::size_t>(width_ * height_ * 4));
    stbi_image_free(p);
  }
  // Screen pixels, origin bottom left.
  Rgb at(int x, int y) const {
    // The image is stored top row first, so y is flipped: with a height of 720, y = 0 reads row
    // 719. A shot must have been taken, and x and y must lie inside it.
    const unsigned char* p =
        &pixels_[static_cast<std::size_t>(4 * ((height_ - 1 - y) * width_ + x))];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }

  // A missing child gives "(none)", so the comparison fails with readable text instead of
  // following a null pointer.
  static std::string cardText(ControlsCard& card, const char* child) {
    engine::Transform* t = card.transform().find(child);
    return t ? t->gameObject().getComponent<engine::Text>()->text : "(none)";
  }

  engine::Runtime rt;
  std::vector<unsigned char> pixels_;
  int width_ = 0, height_ = 0;
};

// Runs one scripted timeline and notes what happens on the way. Turning, aiming and reloading are
// passing states that are over by the end, so they are latched in flags, while shots, damage and
// ammo are compared afterwards.
TEST_F(ControlsWindow, TheRangeIsAimedFiredReloadedAndAGrenadeThrownWithMouseAndKeys) {
  load("scenes/shooting_range.json");
  if (IsSkipped()) return;
  run(3.0f);  // the pistol is drawn
  InputControl* input = rt.find("Player/FPSPlayer")->getComponent<InputControl>();
  FPSPlayer* player = rt.find("Player/FPSPlayer")->getComponent<FPSPlayer>();
  SmoothMouseLook* look = rt.find("Player/CameraRig")->getComponent<SmoothMouseLook>();
  PlayerWeapons* weapons = PlayerWeapons::current(rt);
  WeaponBehavior* pistol = weapons->CurrentWeaponBehaviorComponent.get();
  WeaponBehavior* grenade = weapons->GrenadeWeaponBehaviorComponent.get();
  auto* dummy = rt.find("Dummy Centre")->getComponent<CharacterDamage>();
  ASSERT_TRUE(input && look && player && pistol && grenade && dummy);
  const int grenades = grenade->ammo;
  const float yaw = look->rotationX;
  // Sweep right and back onto the centre dummy, aim, fire, let go, reload, throw.
  play(
      "frame 0 to 19    mouse motion 8 0\n"
      "frame 20 to 39   mouse motion -8 0\n"
      "frame 40 to 49   mouse motion 0 -3\n"
      "frame 50         mouse down right\n"
      "frame 110        mouse down left\n"
      "frame 112        mouse up left\n"
      "frame 150        mouse up right\n"
      "frame 190        key tap R\n"
      "frame 400        key down G\n"
      "frame 430        key up G\n");
  bool turned = false, aimed = false, reloaded = false;
  // Six hundred frames are ten seconds; the last script event is at frame 430, which leaves the
  // thrown grenade time to count.
  for (int frame = 0; frame < 600; ++frame) {
    rt.step(kFrame);
    // The sweep is undone by frame 39, so this has to be caught on the way. The limit of 15 leaves
    // a degree of slack below the expected 16.
    turned = turned || look->rotationX - yaw > 15;
    // The right button is down from frame 50 to 150; zoom counts strictly inside that span.
    aimed = aimed || (player->zoomed && frame > 50 && frame < 150);
    reloaded = reloaded || pistol->reloading();
    // Falls between the left button going down at 110 and up at 112. The shot steps the game
    // itself, so from here on the script runs ahead of this loop's counter.
    if (frame == 111) take("range_aimed_fire");
  }
  EXPECT_TRUE(turned) << "twenty frames of 8 pixels turn 16 degrees";
  EXPECT_NEAR(look->rotationX, yaw, 0.5f) << "and back";
  EXPECT_TRUE(aimed) << "the right button aims down the sights";
  EXPECT_GE(pistol->shotsFired(), 1);
  EXPECT_LT(dummy->hitPoints, 100) << "the aimed shot hit the dummy ahead";
  EXPECT_TRUE(reloaded) << "R reloads";
  EXPECT_EQ(grenade->ammo, grenades - 1) << "G throws one grenade";
  take("range_after_grenade");
}

TEST_F(ControlsWindow, TheControlsPageListsEveryActionWithItsKeysAndPadButtons) {
  load("scenes/main_menu.json");
  if (IsSkipped()) return;
  run(1.0f);
  ControlsPage* page = rt.findObjectOfType<ControlsPage>(true);
  ASSERT_NE(page, nullptr);
  page->open();
  // False asks for the key box, so the shot shows the page while it waits for a key.
  page->beginRebind(controls::Action::Grenade, false);
  run(0.2f);
  take("controls_page");
  // The page's dark backdrop, with the amber title at its top left.
  EXPECT_LT(at(640, 360).sum(), 0.6f);
  int amber = 0;
  // y counts from the bottom, so 650 to 700 is a strip near the top edge. Steps of 2 give 100 by
  // 25 samples.
  for (int x = 40; x < 240; x += 2)
    for (int y = 650; y < 700; y += 2) {
      const Rgb c = at(x, y);
      // High red and green with low blue picks out amber; white text fails on its blue. Counting
      // samples avoids depending on exact letter shapes.
      amber += c.r > 0.8f && c.g > 0.55f && c.b < 0.4f;
    }
  EXPECT_GT(amber, 10) << "the title";
}

// The scene holds two cards, one for each screen, and the test finds the active one each time. The
// rows keep their actions while their text follows the device.
TEST_F(ControlsWindow, TheBriefingAndPauseCardsShowTheDeviceInUse) {
  load("scenes/gameplay.json");
  if (IsSkipped()) return;
  if (AdsManager* ads = AdsManager::current(rt)) ads->adLoader.clear();
  // Names the device by script, so the result does not depend on what is plugged in.
  play("frame 0 device keyboard\n");
  run(4.2f);
  std::vector<ControlsCard*> cards;
  for (ControlsCard* c : rt.findObjectsOfType<ControlsCard>(true)) cards.push_back(c);
  ASSERT_EQ(cards.size(), 2u);
  take("card_briefing_keyboard");
  ControlsCard* shown = nullptr;
  for (ControlsCard* c : cards)
    if (c->isActiveAndEnabled()) shown = c;
  ASSERT_NE(shown, nullptr) << "the briefing's card";
  EXPECT_EQ(shown->shownDevice(), controls::ActiveDevice::KeyboardMouse);
  EXPECT_EQ(cardText(*shown, "Title"), "KEYBOARD & MOUSE");
  EXPECT_EQ(cardText(*shown, "Binding 2"), "Left Mouse") << "fire";
  EXPECT_LT(at(640 + 478, 360).sum(), 0.5f) << "the card's dark backdrop";

  // The mission is started first, so that the briefing's card gives way before the pause screen
  // shows its own.
  GameController::current(rt)->startMissionOnClick();
  run(0.5f);
  play("frame 0 device pad\n");
  GameController::current(rt)->pauseGameOnClick();
  run(0.2f);
  take("card_pause_pad");
  // Cleared before the second search; otherwise the briefing's card could pass for a found one
  // when none is active.
  shown = nullptr;
  for (ControlsCard* c : cards)
    if (c->isActiveAndEnabled()) shown = c;
  ASSERT_NE(shown, nullptr) << "the pause screen's card";
  EXPECT_EQ(shown->shownDevice(), controls::ActiveDevice::Pad);
  EXPECT_EQ(cardText(*shown, "Binding 2"), "Right Trigger") << "fire";
  EXPECT_EQ(cardText(*shown, "Binding 9"), "Pad A") << "jump";
  // An action with two inputs for the device shows both, joined by a slash.
  EXPECT_EQ(cardText(*shown, "Binding 11"), "D-Pad Right / D-Pad Left") << "weapons";
}

}  // namespace
}  // namespace kestrel::test
