#pragma once
// The shipped build list played headless from the boot scene into the menu,
// with presses made as touches on the buttons' rects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_types.h"
#include "engine/core/data_path.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "menus/menu_services.h"
#include "menus/ui_manager.h"
#include "menus/ui_screen.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel::test {

inline constexpr float kFrame = 1.0f / 60.0f;

class MenuFixture : public ::testing::Test {
 protected:
  MenuFixture() {
    Profile::reset();
    registerGameTypes();
  }

  std::unique_ptr<engine::Runtime> rt = newRuntime();

  static std::unique_ptr<engine::Runtime> newRuntime() {
    auto r = std::make_unique<engine::Runtime>();
    r->system<engine::UISystem>();
    EXPECT_TRUE(r->system<engine::SceneManager>().loadBuildList(engine::dataPath("build.json")));
    return r;
  }
  // A new start of the program on the same profile.
  void restart() { rt = newRuntime(); }

  // Tests of other things start with the consent prompts answered, so no
  // dialog lies over the menu they press.
  bool consentAnswered = true;
  void boot() {
    if (consentAnswered) {
      GameConfiguration::setStringGameKeyValue("ConsentReceived", "true");
      GameConfiguration::setStringGameKeyValue("IPPermission", "true");
    }
    ASSERT_EQ(rt->system<engine::SceneManager>().loadSceneNow(0), "");
    frames(3);
    ASSERT_EQ(rt->activeScene().name(), "MainMenu");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt->step(kFrame);
  }
  void seconds(float s) { frames(static_cast<int>(s / kFrame + 0.5f)); }

  void play(const std::string& script) {
    engine::InputScriptParse p = engine::parseInputScript(script, "menu.input");
    ASSERT_TRUE(p.script) << p.error;
    rt->system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*p.script)));
  }
  // A finger taps the middle of the object's rect, as a player would.
  void press(const std::string& path) {
    engine::GameObject* object = rt->find(path);
    ASSERT_TRUE(object) << path;
    const engine::Vector2 c = object->getComponent<engine::RectTransform>()->screenRect().center();
    play("frame 0 touch 1 tap " + std::to_string(c.x) + " " + std::to_string(c.y));
    frames(3);
  }
  // A press, then the cross-fade settles.
  void pressAndSettle(const std::string& path) {
    press(path);
    seconds(1.2f);
  }

  UIManager& manager() { return *UIManager::instance(*rt); }
  UIPopup& popup() { return *manager().popup(); }
  MenuServices& services() { return rt->system<MenuServices>(); }
  template <class T>
  T& the() {
    T* t = rt->findObjectOfType<T>(true);
    EXPECT_TRUE(t) << T::typeName();
    return *t;
  }
};

}  // namespace kestrel::test
