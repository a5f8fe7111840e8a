// The one-per-game component: found, made on demand, kept across scenes when
// it registers, and never made again while the game quits.
#include <gtest/gtest.h>

#include "menus/singleton.h"
#include "tests/menus/menu_fixture.h"

namespace kestrel::test {
namespace {

class Registered : public Singleton<Registered> {
  KESTREL_COMPONENT(Registered)

 protected:
  void awake() override { registerOnce(); }
};

TEST_F(MenuFixture, ARegisteredSingletonKeepsTheFirstAcrossScenesAndRemovesLaterOnes) {
  boot();
  EXPECT_FALSE(Registered::hasInstance(*rt));
  Registered* made = Registered::instance(*rt);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), "Registered") << "made on demand, named after its type";
  engine::GameObject& second = rt->activeScene().createObject("Second");
  second.addComponent<Registered>();
  frames(1);
  EXPECT_EQ(rt->find("Second"), nullptr) << "a later one removes its object";
  EXPECT_EQ(Registered::instance(*rt), made);

  ASSERT_TRUE(rt->system<engine::SceneManager>().loadScene("MainMenu"));
  frames(2);
  EXPECT_EQ(Registered::instance(*rt), made) << "it survived the scene load";
  rt->quit();
  EXPECT_EQ(Registered::instance(*rt), nullptr);
  EXPECT_EQ(rt->findObjectsOfType<Registered>(true).size(), 1u);
}

}  // namespace
}  // namespace kestrel::test
