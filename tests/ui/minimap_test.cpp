#include "engine/ui/minimap.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiFixture;

class Minimap : public UiFixture {
 protected:
  // A map of the area x -50..50, z 0..100, shown at 1000..1200 x 500..700 on screen.
  MapView& map(const std::string& name) {
    GameObject& holder = element(hud_, name, 1000, 500, 200, 200);
    holder.addComponent<Image>();
    MapView& v = holder.addComponent<MapView>();
    v.worldMin = {-50, 0};
    v.worldMax = {50, 100};
    return v;
  }
  GameObject& enemy(const std::string& name, Vector3 at) {
    GameObject& e = scene().createObject(name);
    e.transform().setPosition(at);
    e.addComponent<MapIcon>();
    return e;
  }
  Rect iconRect(GameObject& e) {
    return e.getComponent<MapIcon>()->icon()->getComponent<RectTransform>()->screenRect();
  }

  GameObject& hud_ = canvas("Hud");
};

TEST_F(Minimap, IconsGoOnTheOpenMapAndFollowTheirCharacters) {
  MapView& first = map("Map0");
  MapView& second = map("Map1");
  first.gameObject().setActive(false);
  second.gameObject().setActive(false);
  GameObject& a = enemy("A", {0, 0, 50});
  GameObject& b = enemy("B", {-50, 3, 0});

  EXPECT_EQ(a.sendMessage("createIconOnActiveMap"), 1);
  EXPECT_EQ(a.getComponent<MapIcon>()->icon(), nullptr) << "no map is open";

  second.gameObject().setActive(true);
  EXPECT_EQ(MapView::active(rt), &second);
  a.sendMessage("createIconOnActiveMap");
  b.sendMessage("createIconOnActiveMap");
  GameObject* icon = a.getComponent<MapIcon>()->icon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->transform().parent(), &second.transform());
  EXPECT_EQ(iconRect(a).center(), (Vector2{1100, 600})) << "the middle of the area";
  EXPECT_EQ(iconRect(b).center(), (Vector2{1000, 500})) << "its corner";
  EXPECT_EQ(ui().raycast({1100, 600}), &second.gameObject()) << "icons take no touches";

  // Characters move; icons follow after the frame's updates. Outside the area: the edge.
  a.transform().setPosition({25, 0, 75});
  b.transform().setPosition({500, 0, -10});
  frames(1);
  EXPECT_EQ(iconRect(a).center(), (Vector2{1150, 650}));
  EXPECT_EQ(iconRect(b).center(), (Vector2{1200, 500}));

  // The same message again changes nothing; once the other map is the open one it moves.
  a.sendMessage("createIconOnActiveMap");
  EXPECT_EQ(a.getComponent<MapIcon>()->icon(), icon);
  first.gameObject().setActive(true);
  a.sendMessage("createIconOnActiveMap");
  EXPECT_EQ(a.getComponent<MapIcon>()->icon(), icon);
  EXPECT_EQ(icon->transform().parent(), &first.transform());

  // Closing the map hides its icons with it.
  first.gameObject().setActive(false);
  EXPECT_FALSE(icon->activeInHierarchy());
}

TEST_F(Minimap, IconsGoWhenTheirCharacterDiesOrIsDestroyed) {
  map("Map");
  GameObject& a = enemy("A", {0, 0, 50});
  GameObject& b = enemy("B", {10, 0, 50});
  a.sendMessage("createIconOnActiveMap");
  b.sendMessage("createIconOnActiveMap");
  const Ref<GameObject> iconA = a.getComponent<MapIcon>()->icon();
  const Ref<GameObject> iconB = b.getComponent<MapIcon>()->icon();

  a.getComponent<MapIcon>()->removeIcon();  // the death
  EXPECT_FALSE(iconA->activeSelf()) << "gone from the map at once";
  destroy(&b);  // a corpse removed
  frames(2);
  EXPECT_FALSE(iconA);
  EXPECT_FALSE(iconB);
  a.getComponent<MapIcon>()->removeIcon();  // twice is harmless

  // A character switched off takes its icon off the map until it is back.
  GameObject& c = enemy("C", {0, 0, 0});
  c.sendMessage("createIconOnActiveMap");
  GameObject* iconC = c.getComponent<MapIcon>()->icon();
  c.setActive(false);
  EXPECT_FALSE(iconC->activeSelf());
  c.setActive(true);
  EXPECT_TRUE(iconC->activeSelf());
}

TEST_F(Minimap, MapPointsForDegenerateAreas) {
  MapView& v = map("Map");
  v.worldMax = v.worldMin;  // an area of no size
  EXPECT_EQ(v.mapPoint({3, 0, 3}), (Vector2{0.5f, 0.5f}));
  v.worldMax = {50, 100};
  v.clampToEdge = false;
  EXPECT_EQ(v.mapPoint({150, 0, 200}), (Vector2{2, 2}));
}

}  // namespace
}  // namespace engine
