#pragma once
// The settings screen's touch layout editor: every on-screen control of the
// mission's HUD over a dim stand-in of the play view. A finger drags a
// control; a second finger pinches it bigger or smaller; the toolbar's - and +
// buttons do the same for a mouse and set how opaque it is. Save stores the
// layout in the profile, cancel keeps the stored one, reset puts every control
// back where the HUD builds it (stored on save).
//
// The previews are laid out in the scene as the HUD lays out its controls;
// where they stand when the editor first opens is the default layout.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"
#include "profile/touch_layout.h"

namespace engine {
class Text;
}

namespace kestrel {

class TouchLayoutEditor;

// One control's stand-in in the editor; hands its fingers to the editor.
class TouchLayoutPreview : public engine::Component, public engine::PointerHandler {
  KESTREL_COMPONENT(TouchLayoutPreview)

 public:
  std::string control;  // the layout's name for it: "fire"
  std::string title;    // what the toolbar calls it: "FIRE"

  void onPointerDown(const engine::PointerEvent& e) override;
  void onPointerDrag(const engine::PointerEvent& e) override;
  void onPointerUp(const engine::PointerEvent& e) override;

  static void reflect(engine::TypeBuilder& t);

 private:
  TouchLayoutEditor* editor() const;
};

class TouchLayoutEditor : public engine::Component, public engine::PointerHandler {
  KESTREL_COMPONENT(TouchLayoutEditor)

 public:
  static constexpr int kSizeStep = 10;     // percent a button press changes
  static constexpr int kOpacityStep = 10;  // percent
  // A pinch shorter than this (screen pixels) is two fingers on one spot.
  static constexpr float kMinPinchSpan = 8;

  engine::Ref<engine::GameObject> selectionFrame;  // drawn round the chosen control
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> sizeText;
  engine::Ref<engine::Text> opacityText;
  std::string noSelectionTitle = "TOUCH A CONTROL TO EDIT IT";

  void open();
  void save();
  void cancel();
  void resetLayout();
  void bigger();
  void smaller();
  void moreOpaque();
  void lessOpaque();

  bool isOpen() const;
  // What the editor shows now, saved or not.
  TouchLayout layout() const;
  std::optional<TouchControl> selected() const;
  std::optional<ControlPlacement> placementOf(TouchControl control) const;

  // Fingers on a preview (`preview` set) or on the editor's background.
  void pointerDown(const engine::PointerEvent& e, TouchLayoutPreview* preview);
  void pointerDrag(const engine::PointerEvent& e);
  void pointerUp(const engine::PointerEvent& e);
  void onPointerDown(const engine::PointerEvent& e) override { pointerDown(e, nullptr); }
  void onPointerDrag(const engine::PointerEvent& e) override { pointerDrag(e); }
  void onPointerUp(const engine::PointerEvent& e) override { pointerUp(e); }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;

 private:
  struct Item {
    engine::Ref<TouchLayoutPreview> preview;
    TouchControl control;
    ControlPlacement defaults;
    ControlPlacement now;
  };
  struct Finger {
    int id;
    engine::Vector2 position;
  };
  static constexpr int kNoFinger = -2147483647 - 1;

  void collect();
  void close();
  Item* selectedItem();
  void select(Item* item);
  void show(Item& item);
  void showAll();
  void showSelection();
  void updateToolbar();
  void moveTo(Item& item, engine::Vector2 screenCenter);
  void resize(Item& item, int sizePercent);
  void keepInside(Item& item);
  engine::Vector2 screenCenterOf(const Item& item) const;
  engine::Vector2 toLayout(engine::Vector2 screen) const;
  engine::Vector2 layoutSizeOf(const Item& item) const;

  std::vector<Item> items_;
  std::vector<Finger> fingers_;
  int selected_ = -1;
  int dragFinger_ = kNoFinger;
  engine::Vector2 grab_;  // from the finger to the control's centre, screen pixels
  bool pinching_ = false;
  float pinchFrom_ = 0;
  int pinchSize_ = 100;
};

}  // namespace kestrel
