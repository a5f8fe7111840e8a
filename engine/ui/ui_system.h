#pragma once
// The runtime's UI: lays out the canvases on the screen, routes touches to widgets at the
// start of each frame (after input, before any update), answers "is this finger over a
// widget", and lists what to draw.
//
// Draw order is canvas by canvas (sortingOrder, then creation), each depth first, parents
// before children, siblings in order; touches go to the front-most graphic that takes
// them. Inactive objects, disabled graphics, zero scale and groups that do not block (or
// whose alpha comes to 0) take no touches.

#include <vector>

#include "engine/core/color.h"
#include "engine/core/runtime.h"
#include "engine/ui/rect_layout.h"

namespace engine {

class Canvas;
class Graphic;
class PointerHandler;
class TouchJoystick;

struct UIDrawItem {
  const Graphic* graphic = nullptr;  // an Image or a Text
  Rect rect;                         // screen pixels
  Color color;                       // the graphic's colour, groups' alpha applied
  float pixelsPerUnit = 1;           // screen pixels per unit of the element (font sizes)
};

class UISystem : public System {
 public:
  // Makes sure the input system exists (and runs first).
  explicit UISystem(Runtime& runtime);
  // After input, before everything else.
  int order() const override { return -900; }
  void beginFrame() override;

  // Screen pixels; headless runs lay out at the reference size.
  void setScreenSize(Vector2 pixels);
  Vector2 screenSize() const { return screen_; }
  // The screen as a rect of one unit per pixel: where elements outside any canvas sit.
  Placement screenPlacement() const;
  // Where an object of a canvas lands on the screen now.
  Placement placementOf(const Transform& transform) const;

  // Whether the finger was over a graphic that takes touches when this frame's touches
  // were routed; false for a finger that is not down.
  bool isPointerOverWidget(int fingerId) const;
  // The front-most graphic's object taking touches at a screen point, as things are now.
  GameObject* raycast(Vector2 screen) const;
  // Back to front.
  std::vector<UIDrawItem> drawList() const;

  // Components register themselves while enabled.
  void addCanvas(Canvas& canvas);
  void removeCanvas(Canvas& canvas);
  void addJoystick(TouchJoystick& joystick);
  void removeJoystick(TouchJoystick& joystick);

 private:
  struct Pointer {
    int fingerId = 0;
    Ref<Component> target;  // the handler it went down on
    Vector2 pressPosition;
    bool over = false;
    bool done = false;  // ended or cancelled in the frame it was last seen
  };
  struct HitList {
    std::vector<HitTarget> targets;
    std::vector<Ref<GameObject>> objects;
  };

  template <class Visit>
  void walk(Visit&& visit) const;
  HitList collectHits() const;
  GameObject* hitAt(const HitList& hits, Vector2 screen) const;
  static Component* handlerFor(GameObject* hit);
  static PointerHandler* asHandler(Component* c);
  void routeTouches();

  Vector2 screen_{1280, 720};
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<TouchJoystick>> joysticks_;
  std::vector<Pointer> pointers_;
};

// Registers the UI component types, so scene files can name them.
void registerUiTypes();

}  // namespace engine
