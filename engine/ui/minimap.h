#pragma once
// The minimap: map views the HUD opens and closes, and icons that characters put on the
// open map when they receive the ObjectMessage "createIconOnActiveMap". An icon follows
// its character and goes away with it (removeIcon at death, or when it is destroyed).

#include <cstdint>
#include <string>

#include "engine/core/color.h"
#include "engine/core/component.h"

namespace engine {

// A UI element showing the level from above: world x and z from worldMin to worldMax
// fill its rect. The picture itself is the renderer's.
class MapView : public Component {
  KESTREL_COMPONENT(MapView)

 public:
  Vector2 worldMin{-50, -50};  // metres: world (x, z) at the bottom-left corner
  Vector2 worldMax{50, 50};    // metres: world (x, z) at the top-right corner
  Ref<GameObject> iconParent;  // where icons go (covering the view); the view itself if unset
  bool clampToEdge = true;     // icons of things outside the area stay on its edge

  // Where a world point falls across the view, (0, 0) bottom-left to (1, 1) top-right.
  Vector2 mapPoint(Vector3 world) const;
  Transform& iconLayer() const;
  // The view opened last among those shown now; null when no map is open.
  static MapView* active(Runtime& runtime);

  static void reflect(TypeBuilder& t);

 protected:
  void onEnable() override;

 private:
  std::uint64_t openedStamp_ = 0;
};

class MapIcon : public Component {
  KESTREL_COMPONENT(MapIcon)

 public:
  std::string sprite = "enemy_dot";  // a built-in sprite
  Color color = Color::red();
  Vector2 size{24, 24};  // canvas units

  // Puts this object's icon on the open map (moves it there if it is on another one);
  // nothing when no map is open.
  void createIconOnActiveMap();
  void removeIcon();
  GameObject* icon() const { return icon_.get(); }

  static void reflect(TypeBuilder& t);

 protected:
  void lateUpdate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override { removeIcon(); }

 private:
  void place();

  Ref<GameObject> icon_;
  Ref<MapView> map_;
};

}  // namespace engine
