/*
 * Puts icons over a map picture and keeps each one at the world position of its owner. Enabling a
 * view stamps it from a shared counter, and the enabled view with the highest stamp receives new
 * icons. An icon is a separate scene object under that view's icon layer; its owner holds a
 * reference to it, repositions it every late update, and shows or hides it as the owner is enabled
 * or disabled. Until createIconOnActiveMap has run with a map open, there is no icon to place.
 */
#include "engine/ui/minimap.h"

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {
std::uint64_t g_lastOpened = 0;  // orders map openings, whichever runtime they are in
}

// ---- MapView ----

Vector2 MapView::mapPoint(Vector3 world) const {
  // With bounds of -50 to 50, x = 25 gives (25 + 50) / 100 = 0.75. The y members of the bounds
  // hold world z.
  const float u = (world.x - worldMin.x) / (worldMax.x - worldMin.x);
  const float v = (world.z - worldMin.y) / (worldMax.y - worldMin.y);
  // Bounds with no extent on an axis divide by zero; the icon then sits half way along that axis.
  Vector2 p{math::finiteOr(u, 0.5f), math::finiteOr(v, 0.5f)};
  if (clampToEdge) p = {math::clamp01(p.x), math::clamp01(p.y)};
  return p;
}

Transform& MapView::iconLayer() const {
  GameObject* layer = iconParent.get();
  return layer ? layer->transform() : transform();
}

MapView* MapView::active(Runtime& runtime) {
  MapView* best = nullptr;
  for (MapView* v : runtime.findObjectsOfType<MapView>()) {
    // Reopening a view gives it a fresh, higher stamp, so it wins over one that stayed open.
    if (v->isActiveAndEnabled() && (!best || v->openedStamp_ > best->openedStamp_)) best = v;
  }
  return best;
}

void MapView::onEnable() { openedStamp_ = ++g_lastOpened; }

void MapView::reflect(TypeBuilder& t) {
  t.field("worldMin", &MapView::worldMin)
      .field("worldMax", &MapView::worldMax)
      .field("iconParent", &MapView::iconParent)
      .field("clampToEdge", &MapView::clampToEdge);
}

// ---- MapIcon ----

void MapIcon::createIconOnActiveMap() {
  MapView* view = MapView::active(runtime());
  if (!view) return;
  Transform& layer = view->iconLayer();
  GameObject* icon = icon_.get();
  // A repeated call on the same map stops here, so later changes to sprite, color or size are not
  // applied by it.
  if (icon && icon->transform().parent() == &layer) return;
  if (icon) {
    icon->transform().setParent(&layer, false);
  } else {
    icon = &layer.gameObject().scene().createObject("MapIcon " + name(), &layer);
    icon->addComponent<RectTransform>();
    Image& image = icon->addComponent<Image>();
    image.raycastTarget = false;  // the map's own buttons stay pressable through icons
    icon_ = icon;
  }
  map_ = view;
  RectTransform* rt = icon->getComponent<RectTransform>();
  Image* image = icon->getComponent<Image>();
  if (rt) rt->sizeDelta = size;
  if (image) {
    image->sprite = sprite;
    image->color = color;
  }
  // An icon made while its owner is disabled starts hidden; onEnable shows it later.
  icon->setActive(isActiveAndEnabled());
  place();
}

void MapIcon::removeIcon() {
  if (GameObject* icon = icon_.get()) {
    icon->setActive(false);
    destroy(icon);
  }
  icon_.reset();
  map_.reset();
}

void MapIcon::place() {
  GameObject* icon = icon_.get();
  const MapView* view = map_.get();
  RectTransform* rt = componentOn<RectTransform>(icon);
  if (!rt || !view) return;
  const Vector2 at = view->mapPoint(transform().position());
  // With both anchors on one point the span between them is zero, so the icon's size is sizeDelta
  // alone.
  rt->anchorMin = rt->anchorMax = at;
  rt->anchoredPosition = {};
}

void MapIcon::lateUpdate() { place(); }

void MapIcon::onEnable() {
  if (GameObject* icon = icon_.get()) icon->setActive(true);
}

void MapIcon::onDisable() {
  if (GameObject* icon = icon_.get()) icon->setActive(false);
}

void MapIcon::reflect(TypeBuilder& t) {
  t.field("sprite", &MapIcon::sprite)
      .field("color", &MapIcon::color)
      .field("size", &MapIcon::size)
      .operation("createIconOnActiveMap", &MapIcon::createIconOnActiveMap)
      .operation("removeIcon", &MapIcon::removeIcon);
}

}  // namespace engine
