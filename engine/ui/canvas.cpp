/*
 * Translates between the fields a scene sets and places on screen. RectTransform packs its fields
 * into a RectLayout and takes finished placements from UISystem; its setters run the sum
 * backwards, from a wanted place or size to anchoredPosition or sizeDelta. Canvas registers with
 * UISystem while enabled, and groupStateOf gathers CanvasGroup settings by climbing the parents.
 */
#include "engine/ui/canvas.h"

#include "engine/core/runtime.h"
#include "engine/ui/ui_system.h"

namespace engine {

// ---- RectTransform ----

RectLayout RectTransform::layout() const {
  const Vector3 s = transform().localScale();
  return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, {s.x, s.y}};
}

Placement RectTransform::placement() const {
  return runtime().system<UISystem>().placementOf(transform());
}

void RectTransform::setScreenPosition(Vector2 screen) {
  // A NaN stored in anchoredPosition would spread to the placements worked out from it, so a bad
  // point leaves the old position.
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) return;
  const Transform* parent = transform().parent();
  UISystem& ui = runtime().system<UISystem>();
  const Placement p = parent ? ui.placementOf(*parent) : ui.screenPlacement();
  // Where the pivot would be with a zero anchored position, in the parent's units.
  RectLayout l = layout();
  // Cleared on the copy, so the component keeps its position until the result is ready. The
  // difference of the two local points is the offset: a pivot at (10, 0) and a target at (60, 20)
  // give (50, 20).
  l.anchoredPosition = {};
  const Placement atAnchor = placeChild(p, l);
  const Vector2 here = p.toLocal(atAnchor.origin);
  const Vector2 there = p.toLocal(screen);
  anchoredPosition = there - here;
}

void RectTransform::setSize(Vector2 size) {
  const Transform* parent = transform().parent();
  UISystem& ui = runtime().system<UISystem>();
  const Vector2 parentSize = (parent ? ui.placementOf(*parent) : ui.screenPlacement()).local.size();
  // sizeDelta is what the size adds to the span between the anchors. In a parent 1280 wide,
  // anchors at 0.25 and 0.75 span 640, so a width of 700 stores 60. With equal anchors the span is
  // 0.
  const Vector2 span{(anchorMax.x - anchorMin.x) * parentSize.x,
                     (anchorMax.y - anchorMin.y) * parentSize.y};
  sizeDelta = size - span;
}

void RectTransform::reflect(TypeBuilder& t) {
  t.field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta);
}

// ---- Canvas ----

float Canvas::scaleFactor() const {
  return scaler().scaleFactor(runtime().system<UISystem>().screenSize());
}

Vector2 Canvas::size() const {
  const Vector2 screen = runtime().system<UISystem>().screenSize();
  return placeCanvas(screen, scaler().scaleFactor(screen)).local.size();
}

bool Canvas::isRoot() const {
  // Starts at the parent, since the object's own canvas must not count.
  for (const Transform* t = transform().parent(); t; t = t->parent()) {
    if (t->gameObject().getComponent<Canvas>()) return false;
  }
  return true;
}

void Canvas::onEnable() { runtime().system<UISystem>().addCanvas(*this); }
void Canvas::onDisable() { runtime().system<UISystem>().removeCanvas(*this); }

void Canvas::reflect(TypeBuilder& t) {
  t.field("sortingOrder", &Canvas::sortingOrder)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("scaleMode", &Canvas::scaleMode)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

bool FieldCodec<CanvasScaler::Mode>::read(CanvasScaler::Mode& out, const Value& v,
                                          const FieldContext&, std::string& error) {
  using M = CanvasScaler::Mode;
  if (v.isString()) {
    const std::string& s = v.asString();
    if (s == "expand") return out = M::Expand, true;
    if (s == "shrink") return out = M::Shrink, true;
    if (s == "matchWidthOrHeight") return out = M::MatchWidthOrHeight, true;
  }
  error = "expected \"expand\", \"shrink\" or \"matchWidthOrHeight\"";
  return false;
}

// ---- CanvasGroup ----

void CanvasGroup::reflect(TypeBuilder& t) {
  t.field("alpha", &CanvasGroup::alpha)
      .field("interactable", &CanvasGroup::interactable)
      .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

GroupState groupStateOf(const GameObject& object) {
  GroupState s;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    for (const CanvasGroup* g : t->gameObject().getComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      // Clamping each factor keeps a group with alpha 2 from brightening what another has faded; a
      // NaN counts as opaque.
      s.alpha *= math::clamp01(math::finiteOr(g->alpha, 1));
      s.interactable = s.interactable && g->interactable;
      s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    }
  }
  // Tested on the product, so a zero in any enabled group on the way up counts.
  if (s.alpha <= 0) s.blocksRaycasts = false;
  return s;
}

}  // namespace engine
