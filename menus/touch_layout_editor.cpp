/*
 * Edits a working copy of the touch layout: each Item pairs a preview with its default placement
 * and the placement it has now. open() fills the items from the stored layout, fingers and toolbar
 * operations change the selected item, and show() carries the change to the preview, the frame and
 * the toolbar. The edits stay in the items until save() stores what layout() gathers from them.
 * Placements are whole units of TouchLayout::kReference while fingers report screen pixels, so a
 * drag goes through toLayout() and is then held inside the screen.
 */
#include "menus/touch_layout_editor.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "menus/menu_services.h"

namespace kestrel {

namespace {
constexpr float kFrameMargin = 14;  // canvas units round the chosen control

// Adds the group on first use, so a preview needs none in the scene for its opacity to show.
engine::CanvasGroup& groupOf(engine::GameObject& object) {
  if (auto* group = object.getComponent<engine::CanvasGroup>()) return *group;
  return object.addComponent<engine::CanvasGroup>();
}

// Only the position comes from center; size and opacity are taken over from like, so a drag does
// not reset them.
ControlPlacement rounded(engine::Vector2 center, const ControlPlacement& like) {
  ControlPlacement p = like;
  p.x = static_cast<int>(std::lround(center.x));
  p.y = static_cast<int>(std::lround(center.y));
  return p;
}
}  // namespace

// ---- the previews ----

void TouchLayoutPreview::reflect(engine::TypeBuilder& t) {
  t.field("control", &TouchLayoutPreview::control).field("title", &TouchLayoutPreview::title);
}

// Looked up through the parents at each event; a preview with no editor above it ignores its
// fingers.
TouchLayoutEditor* TouchLayoutPreview::editor() const {
  return gameObject().getComponentInParent<TouchLayoutEditor>();
}

void TouchLayoutPreview::onPointerDown(const engine::PointerEvent& e) {
  if (TouchLayoutEditor* ed = editor()) ed->pointerDown(e, this);
}

void TouchLayoutPreview::onPointerDrag(const engine::PointerEvent& e) {
  if (TouchLayoutEditor* ed = editor()) ed->pointerDrag(e);
}

void TouchLayoutPreview::onPointerUp(const engine::PointerEvent& e) {
  if (TouchLayoutEditor* ed = editor()) ed->pointerUp(e);
}

// ---- the editor ----

void TouchLayoutEditor::reflect(engine::TypeBuilder& t) {
  t.field("selectionFrame", &TouchLayoutEditor::selectionFrame)
      .field("titleText", &TouchLayoutEditor::titleText)
      .field("sizeText", &TouchLayoutEditor::sizeText)
      .field("opacityText", &TouchLayoutEditor::opacityText)
      .field("noSelectionTitle", &TouchLayoutEditor::noSelectionTitle)
      .operation("OpenLayoutEditor", &TouchLayoutEditor::open)
      .operation("SaveLayout", &TouchLayoutEditor::save)
      .operation("CancelLayout", &TouchLayoutEditor::cancel)
      .operation("ResetLayout", &TouchLayoutEditor::resetLayout)
      .operation("BiggerControl", &TouchLayoutEditor::bigger)
      .operation("SmallerControl", &TouchLayoutEditor::smaller)
      .operation("MoreOpaqueControl", &TouchLayoutEditor::moreOpaque)
      .operation("LessOpaqueControl", &TouchLayoutEditor::lessOpaque);
}

void TouchLayoutEditor::awake() { collect(); }

// The previews where the scene put them are the default layout.
void TouchLayoutEditor::collect() {
  // awake() and open() both call this, and the first to find previews does the work. Another pass
  // after an edit would take the moved previews for the defaults.
  if (!items_.empty()) return;
  for (TouchLayoutPreview* preview :
       gameObject().getComponentsInChildren<TouchLayoutPreview>(true)) {
    const std::optional<TouchControl> control = touchControlNamed(preview->control);
    const auto* rect = preview->getComponent<engine::RectTransform>();
    // A preview skipped here gets no item, so touching it selects nothing and layout() never
    // mentions it.
    if (!control || !rect) {
      engine::logWarning("layout preview '{}' names no control ('{}') or has no rect",
                         preview->gameObject().name(), preview->control);
      continue;
    }
    const ControlPlacement defaults = rounded(layoutCenterOf(*rect), {});
    items_.push_back({engine::Ref<TouchLayoutPreview>(preview), *control, defaults, defaults});
  }
}

bool TouchLayoutEditor::isOpen() const { return gameObject().activeInHierarchy(); }

void TouchLayoutEditor::open() {
  gameObject().setActive(true);
  collect();
  const TouchLayout stored = TouchLayout::load();
  // A control absent from the stored layout stands at its default, the counterpart of layout()
  // leaving such controls out.
  for (Item& item : items_) item.now = stored.placement(item.control).value_or(item.defaults);
  // A finger left over from before would count towards the next touch and turn it into a pinch.
  // close() clears only the fingers, so the drag and pinch state is reset here.
  fingers_.clear();
  dragFinger_ = kNoFinger;
  pinching_ = false;
  select(nullptr);
  showAll();
}

void TouchLayoutEditor::close() {
  fingers_.clear();
  gameObject().setActive(false);
  playButtonSound(runtime());
}

void TouchLayoutEditor::save() {
  layout().save();
  close();
}

// The edits are dropped by not storing them; the next open() overwrites each item from the stored
// layout.
void TouchLayoutEditor::cancel() { close(); }

void TouchLayoutEditor::resetLayout() {
  // Only the working copy changes. A save() after this stores a layout with no control set, since
  // each item equals its default.
  for (Item& item : items_) item.now = item.defaults;
  showAll();
  playButtonSound(runtime());
}

void TouchLayoutEditor::bigger() {
  // Goes through resize(), as smaller() does, so the size limits and the screen edges hold for the
  // buttons as they do for a pinch.
  if (Item* item = selectedItem()) resize(*item, item->now.sizePercent + kSizeStep);
}

void TouchLayoutEditor::smaller() {
  if (Item* item = selectedItem()) resize(*item, item->now.sizePercent - kSizeStep);
}

void TouchLayoutEditor::moreOpaque() {
  if (Item* item = selectedItem()) {
    item->now.opacityPercent =
        std::min(item->now.opacityPercent + kOpacityStep, TouchLayout::kMaxOpacity);
    show(*item);
  }
}

void TouchLayoutEditor::lessOpaque() {
  if (Item* item = selectedItem()) {
    item->now.opacityPercent =
        std::max(item->now.opacityPercent - kOpacityStep, TouchLayout::kMinOpacity);
    show(*item);
  }
}

TouchLayout TouchLayoutEditor::layout() const {
  TouchLayout out;
  for (const Item& item : items_) {
    // Leaving out a control at its default lets it follow the scene if its preview is placed
    // elsewhere later.
    if (item.now != item.defaults) out.set(item.control, item.now);
  }
  return out;
}

std::optional<TouchControl> TouchLayoutEditor::selected() const {
  if (selected_ < 0) return std::nullopt;
  return items_[static_cast<std::size_t>(selected_)].control;
}

std::optional<ControlPlacement> TouchLayoutEditor::placementOf(TouchControl control) const {
  for (const Item& item : items_) {
    if (item.control == control) return item.now;
  }
  return std::nullopt;
}

// ---- fingers ----

void TouchLayoutEditor::pointerDown(const engine::PointerEvent& e, TouchLayoutPreview* preview) {
  // Fingers on the background are recorded too, so one of them can be half of a pinch.
  fingers_.push_back({e.fingerId, e.position});
  if (fingers_.size() == 1) {
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const Item& i) { return preview && i.preview.get() == preview; });
    // A first finger beside the controls keeps the earlier selection, which a second finger can
    // then pinch.
    if (it == items_.end()) return;
    select(&*it);
    dragFinger_ = e.fingerId;
    // Keeping this offset stops the control from jumping to the finger: touched 20 pixels left of
    // its centre, it keeps its centre 20 pixels right of the finger.
    grab_ = screenCenterOf(*it) - e.position;
  } else if (fingers_.size() == 2 && selectedItem()) {
    // A second finger, on the control or beside it, pinches the chosen one.
    pinching_ = true;
    dragFinger_ = kNoFinger;
    // Span and size are taken once, at the start. Each drag scales from these two, so rounding and
    // clamping do not build up from event to event.
    pinchFrom_ = (fingers_[0].position - fingers_[1].position).magnitude();
    pinchSize_ = selectedItem()->now.sizePercent;
  }
}

void TouchLayoutEditor::pointerDrag(const engine::PointerEvent& e) {
  auto finger = std::find_if(fingers_.begin(), fingers_.end(),
                             [&](const Finger& f) { return f.id == e.fingerId; });
  if (finger == fingers_.end()) return;
  finger->position = e.position;
  Item* item = selectedItem();
  if (!item) return;
  if (pinching_ && fingers_.size() >= 2) {
    // The starting span is the divisor below; a tiny one would turn a small movement into a huge
    // change of size.
    if (pinchFrom_ < kMinPinchSpan) return;
    const float span = (fingers_[0].position - fingers_[1].position).magnitude();
    // A size of 100 with the span grown from 200 to 300 pixels gives 150, before resize() clamps
    // it.
    resize(*item,
           static_cast<int>(std::lround(static_cast<float>(pinchSize_) * span / pinchFrom_)));
  } else if (e.fingerId == dragFinger_) {
    moveTo(*item, e.position + grab_);
  }
}

void TouchLayoutEditor::pointerUp(const engine::PointerEvent& e) {
  std::erase_if(fingers_, [&](const Finger& f) { return f.id == e.fingerId; });
  if (e.fingerId == dragFinger_) dragFinger_ = kNoFinger;
  // The finger left after a pinch does not drag: it would jump the control.
  if (fingers_.size() < 2) pinching_ = false;
}

// ---- placing ----

TouchLayoutEditor::Item* TouchLayoutEditor::selectedItem() {
  return selected_ < 0 ? nullptr : &items_[static_cast<std::size_t>(selected_)];
}

// The item must be an element of items_, because its index comes from pointer subtraction; null
// clears the selection.
void TouchLayoutEditor::select(Item* item) {
  selected_ = item ? static_cast<int>(item - items_.data()) : -1;
  // The control in hand is drawn over the others it passes.
  if (TouchLayoutPreview* preview = item ? item->preview.get() : nullptr)
    preview->transform().setSiblingIndex(std::numeric_limits<int>::max());
  showSelection();
  updateToolbar();
}

void TouchLayoutEditor::moveTo(Item& item, engine::Vector2 screenCenter) {
  item.now = rounded(toLayout(screenCenter), item.now);
  keepInside(item);
  show(item);
}

void TouchLayoutEditor::resize(Item& item, int sizePercent) {
  item.now.sizePercent = std::clamp(sizePercent, TouchLayout::kMinSize, TouchLayout::kMaxSize);
  // A control that grows near an edge would reach past it, so the centre is clamped again after
  // the size has changed.
  keepInside(item);
  show(item);
}

// The whole control stays on the screen, or centred on it when it is larger.
void TouchLayoutEditor::keepInside(Item& item) {
  const engine::Vector2 half = layoutSizeOf(item) * 0.5f;
  auto clampAxis = [](int v, float h, float extent) {
    if (2 * h >= extent) return static_cast<int>(std::lround(extent / 2));
    // Rounding inwards keeps the edges inside: on an axis of 1000 units, a half size of 60.5
    // allows centres from 61 to 939.
    return std::clamp(v, static_cast<int>(std::ceil(h)), static_cast<int>(std::floor(extent - h)));
  };
  item.now.x = clampAxis(item.now.x, half.x, TouchLayout::kReference.x);
  item.now.y = clampAxis(item.now.y, half.y, TouchLayout::kReference.y);
}

void TouchLayoutEditor::show(Item& item) {
  TouchLayoutPreview* preview = item.preview.get();
  if (!preview) return;
  if (auto* rect = preview->getComponent<engine::RectTransform>())
    placeControl(*rect, item.now.center(), item.now.scale());
  groupOf(preview->gameObject()).alpha = item.now.opacity();
  // The frame and toolbar describe the selected item alone, so showing another one leaves them as
  // they are.
  if (selected_ >= 0 && &item == &items_[static_cast<std::size_t>(selected_)]) {
    showSelection();
    updateToolbar();
  }
}

void TouchLayoutEditor::showAll() {
  for (Item& item : items_) show(item);
  // show() reaches the frame and toolbar only through a selected item; with none selected, these
  // calls put them in their empty state.
  showSelection();
  updateToolbar();
}

void TouchLayoutEditor::showSelection() {
  if (!selectionFrame) return;
  const Item* item = selectedItem();
  const TouchLayoutPreview* preview = item ? item->preview.get() : nullptr;
  const auto* rect = preview ? preview->getComponent<engine::RectTransform>() : nullptr;
  // The frame is hidden when nothing is selected, and also when the preview or its rect is gone.
  selectionFrame->setActive(rect != nullptr);
  auto* frame = selectionFrame->getComponent<engine::RectTransform>();
  if (!rect || !frame) return;
  // The frame stays at scale 1 and takes the scaled size instead, so its margin is equally wide at
  // any scale: a side of 100 at scale 1.5 becomes 150 + 28 = 178.
  placeControl(*frame, item->now.center(), 1);
  const float margin = 2 * kFrameMargin;
  frame->setSize(rect->size() * item->now.scale() + engine::Vector2{margin, margin});
}

void TouchLayoutEditor::updateToolbar() {
  const Item* item = selected_ < 0 ? nullptr : &items_[static_cast<std::size_t>(selected_)];
  const std::string title = item && item->preview ? item->preview->title : noSelectionTitle;
  if (titleText) titleText->text = title;
  if (sizeText) sizeText->text = item ? fmt::format("SIZE {}%", item->now.sizePercent) : "SIZE";
  if (opacityText)
    opacityText->text = item ? fmt::format("OPACITY {}%", item->now.opacityPercent) : "OPACITY";
}

engine::Vector2 TouchLayoutEditor::screenCenterOf(const Item& item) const {
  const auto* rect = item.preview ? item.preview->getComponent<engine::RectTransform>() : nullptr;
  return rect ? rect->screenRect().center() : engine::Vector2{};
}

// Through the rect the previews sit on, which stands for the HUD's.
engine::Vector2 TouchLayoutEditor::toLayout(engine::Vector2 screen) const {
  const TouchLayoutPreview* any = items_.empty() ? nullptr : items_.front().preview.get();
  const engine::Transform* area = any ? any->transform().parent() : nullptr;
  // With no area to measure against, the screen point is returned unconverted.
  if (!area) return screen;
  const engine::Rect r = runtime().system<engine::UISystem>().placementOf(*area).screenRect();
  // Measured from the area's minimum corner and then as a share of its size: a point halfway
  // across lands on half of kReference.x at any resolution.
  const engine::Vector2 at = screen - r.min;
  return {engine::math::safeDivide(at.x, r.width()) * TouchLayout::kReference.x,
          engine::math::safeDivide(at.y, r.height()) * TouchLayout::kReference.y};
}

// The control's size at its chosen scale, in the reference area's pixels.
engine::Vector2 TouchLayoutEditor::layoutSizeOf(const Item& item) const {
  const TouchLayoutPreview* preview = item.preview.get();
  const auto* rect = preview ? preview->getComponent<engine::RectTransform>() : nullptr;
  const engine::Transform* area = preview ? preview->transform().parent() : nullptr;
  // A zero size makes keepInside() hold just the centre within the screen.
  if (!rect || !area) return {};
  const engine::Placement parent = runtime().system<engine::UISystem>().placementOf(*area);
  const engine::Rect r = parent.screenRect();
  // A width of 100 at item scale 1.5 under a parent scale of 2 is 300 pixels; in an area 1500
  // pixels wide that is a fifth of kReference.x.
  const engine::Vector2 screen = rect->size() * item.now.scale() * parent.scale.x;
  return {engine::math::safeDivide(screen.x, r.width()) * TouchLayout::kReference.x,
          engine::math::safeDivide(screen.y, r.height()) * TouchLayout::kReference.y};
}

}  // namespace kestrel
