#pragma once
// UI layout as components: where an element sits (RectTransform), the screen-space root
// that draws it (Canvas), and groups that fade and lock whole subtrees (CanvasGroup).
//
// The hierarchy is the Transform's. An element's scale is its Transform's local scale
// (x and y); everything else about its place is the RectTransform's.

#include "engine/core/component.h"
#include "engine/ui/rect_layout.h"

namespace engine {

class RectTransform : public Component {
  KESTREL_COMPONENT(RectTransform)

 public:
  // Canvas units of the parent (see RectLayout).
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100, 100};

  RectLayout layout() const;
  // After layout on the current screen; see UISystem::placementOf.
  Placement placement() const;
  Rect screenRect() const { return placement().screenRect(); }
  // Its rect's size in its own units.
  Vector2 size() const { return placement().local.size(); }
  // Moves the pivot to a screen point (pixels), e.g. to follow a character on screen.
  void setScreenPosition(Vector2 screen);
  // Sets the size (own units) whatever the anchors.
  void setSize(Vector2 size);

  static void reflect(TypeBuilder& t);
};

// The root of a screen-space UI. Its rect is the whole screen; its children are laid out in
// canvas units, scaled from the reference resolution. Canvases draw in sortingOrder, then
// in creation order; a canvas inside another is an ordinary element of the outer one.
class Canvas : public Component {
  KESTREL_COMPONENT(Canvas)

 public:
  int sortingOrder = 0;
  Vector2 referenceResolution{1280, 720};  // the layout's own pixels, landscape
  CanvasScaler::Mode scaleMode = CanvasScaler::Mode::Expand;
  float matchWidthOrHeight = 0.5f;  // for MatchWidthOrHeight: 0 width, 1 height

  CanvasScaler scaler() const { return {referenceResolution, scaleMode, matchWidthOrHeight}; }

  // Screen pixels per canvas unit on the current screen.
  float scaleFactor() const;
  // The canvas's size in canvas units (its rect).
  Vector2 size() const;
  bool isRoot() const;

  static void reflect(TypeBuilder& t);

 protected:
  void onEnable() override;
  void onDisable() override;
};

// Fades and locks the subtree it sits on. Nested groups multiply their alphas and combine
// their flags; a group whose alpha comes to 0 takes no touches, so invisible UI never
// swallows a touch.
class CanvasGroup : public Component {
  KESTREL_COMPONENT(CanvasGroup)

 public:
  float alpha = 1;             // 0..1
  bool interactable = true;    // widgets below react to touches
  bool blocksRaycasts = true;  // graphics below take touches at all

  static void reflect(TypeBuilder& t);
};

// What the groups above an object (its own included) add up to.
struct GroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState groupStateOf(const GameObject& object);

// "expand", "shrink" or "matchWidthOrHeight" in scene files.
template <>
struct FieldCodec<CanvasScaler::Mode> {
  static bool read(CanvasScaler::Mode& out, const Value& v, const FieldContext&,
                   std::string& error);
};

}  // namespace engine
