/*
 * Lays out the active root canvases, finds what lies under each finger, sends touches to handlers
 * and lists what to draw. One depth-first walk yields placement and group state for every active
 * object, and hit testing and drawing both build on it, so they agree on order and position. Each
 * frame, touches are routed first and the joysticks then write their axes into the same input
 * state. Between frames only the registered canvases and joysticks, the screen size and one entry
 * per finger are kept; layout is worked out anew on each call.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/input/input_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/minimap.h"
#include "engine/ui/touch_joystick.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {
struct WalkFrame {
  const GameObject* object;
  Placement placement;
  GroupState groups;
};
}  // namespace

UISystem::UISystem(Runtime& runtime) : System(runtime) { runtime.system<InputSystem>(); }

void UISystem::setScreenSize(Vector2 pixels) {
  // A negative or non-finite size is ignored and the previous size stays; zero is accepted.
  if (std::isfinite(pixels.x) && std::isfinite(pixels.y) && pixels.x >= 0 && pixels.y >= 0) {
    screen_ = pixels;
  }
}

Placement UISystem::screenPlacement() const {
  Placement p;
  p.local = {{0, 0}, screen_};
  return p;
}

Placement UISystem::placementOf(const Transform& transform) const {
  // The chain up to the outermost canvas, then placed top down.
  std::vector<const Transform*> chain;
  const Transform* canvasAt = nullptr;
  // Going upwards, a later canvas overwrites an earlier one, so nested canvases resolve to the
  // outermost.
  for (const Transform* t = &transform; t; t = t->parent()) {
    chain.push_back(t);
    if (t->gameObject().getComponent<Canvas>()) canvasAt = t;
  }
  // Whatever lies above that canvas has no say in the layout. With no canvas at all the whole
  // chain stays and is placed against the plain screen.
  if (canvasAt) {
    while (chain.back() != canvasAt) chain.pop_back();
  }
  Placement p = screenPlacement();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const GameObject& o = (*it)->gameObject();
    if (*it == canvasAt) {
      const Canvas* c = o.getComponent<Canvas>();
      p = placeCanvas(screen_, c->scaler().scaleFactor(screen_));
    } else if (const RectTransform* rt = o.getComponent<RectTransform>()) {
      // An object without a RectTransform takes no step of its own: its children are placed
      // against its parent's rect.
      p = placeChild(p, rt->layout());
    }
  }
  return p;
}

// Calls visit(object, placement, groups) for every active object of every active root
// canvas, in draw order.
template <class Visit>
void UISystem::walk(Visit&& visit) const {
  std::vector<const Canvas*> roots;
  for (const Ref<Canvas>& r : canvases_) {
    const Canvas* c = r.get();
    if (c && c->isActiveAndEnabled() && c->isRoot()) roots.push_back(c);
  }
  // Equal sortingOrder falls back to creation order, so the result does not depend on when
  // canvases were enabled and registered.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder
                                              : a->creationOrder() < b->creationOrder();
  });
  std::vector<WalkFrame> stack;
  for (const Canvas* canvas : roots) {
    const GameObject& root = canvas->gameObject();
    const Transform* outside = root.transform().parent();
    // Groups above the canvas still count, although the walk itself starts at the canvas.
    const GroupState above = outside ? groupStateOf(outside->gameObject()) : GroupState{};
    stack.clear();
    stack.push_back({&root, placeCanvas(screen_, canvas->scaler().scaleFactor(screen_)), above});
    bool isRoot = true;
    while (!stack.empty()) {
      WalkFrame f = stack.back();
      stack.pop_back();
      for (const CanvasGroup* g : f.object->getComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        // Alphas multiply down the tree: 0.5 inside 0.5 gives 0.25. A non-finite alpha counts as
        // 1.
        f.groups.alpha *= math::clamp01(math::finiteOr(g->alpha, 1));
        f.groups.interactable = f.groups.interactable && g->interactable;
        f.groups.blocksRaycasts = f.groups.blocksRaycasts && g->blocksRaycasts;
      }
      // The state is handed down to the children, so a fully faded group lets touches through its
      // whole subtree.
      if (f.groups.alpha <= 0) f.groups.blocksRaycasts = false;
      // The root already has its canvas placement; applying its own RectTransform as well would
      // lay it out twice.
      if (!isRoot) {
        if (const RectTransform* rt = f.object->getComponent<RectTransform>()) {
          f.placement = placeChild(f.placement, rt->layout());
        }
      }
      isRoot = false;
      visit(*f.object, f.placement, f.groups);
      const auto& children = f.object->transform().children();
      // The stack is last in, first out: pushing the children backwards makes the first child come
      // off first, followed by its whole subtree before its next sibling.
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const GameObject& child = (*it)->gameObject();
        if (child.activeInHierarchy()) stack.push_back({&child, f.placement, f.groups});
      }
    }
  }
}

UISystem::HitList UISystem::collectHits() const {
  HitList hits;
  walk([&](const GameObject& o, const Placement& p, const GroupState& g) {
    for (const Graphic* graphic : o.getComponents<Graphic>()) {
      if (!graphic->isActiveAndEnabled() || !graphic->raycastTarget) continue;
      // Targets and objects grow in step, one entry per graphic, because hitAt uses the index
      // found in one to read the other. Graphics that do not block stay in, with their flag false.
      hits.targets.push_back({p.screenRect(), g.blocksRaycasts});
      // Held as a Ref because the list outlives handler calls that may destroy objects.
      hits.objects.emplace_back(const_cast<GameObject*>(&o));
    }
  });
  return hits;
}

GameObject* UISystem::hitAt(const HitList& hits, Vector2 screen) const {
  const int i = hitTest(hits.targets, screen);
  return i < 0 ? nullptr : hits.objects[static_cast<std::size_t>(i)].get();
}

GameObject* UISystem::raycast(Vector2 screen) const { return hitAt(collectHits(), screen); }

std::vector<UIDrawItem> UISystem::drawList() const {
  std::vector<UIDrawItem> items;
  walk([&](const GameObject& o, const Placement& p, const GroupState& g) {
    for (const Graphic* graphic : o.getComponents<Graphic>()) {
      if (!graphic->isActiveAndEnabled()) continue;
      if (!dynamic_cast<const Image*>(graphic) && !dynamic_cast<const Text*>(graphic)) continue;
      Color c = graphic->color;
      c.a = math::clamp01(c.a) * g.alpha;
      const Rect r = p.screenRect();
      // Invisible items are dropped from drawing only; a graphic whose own colour has alpha 0 can
      // still take touches through collectHits.
      if (c.a <= 0 || r.empty()) continue;
      items.push_back({graphic, r, c, std::fabs(p.scale.y)});
    }
  });
  return items;
}

PointerHandler* UISystem::asHandler(Component* c) {
  // Component and PointerHandler are unrelated bases, hence the dynamic_cast. A widget disabled
  // while pressed gets null here, so it hears nothing of the finger, its release included, until
  // it is enabled again.
  return c && c->isActiveAndEnabled() ? dynamic_cast<PointerHandler*>(c) : nullptr;
}

// The handler at or above the hit object, up to its canvas.
Component* UISystem::handlerFor(GameObject* hit) {
  for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
    GameObject& o = t->gameObject();
    // Disabled handlers are passed over and the search goes on upwards. The canvas's own
    // components are tried before the search stops there.
    for (const auto& c : o.components()) {
      if (asHandler(c.get())) return c.get();
    }
    if (o.getComponent<Canvas>()) break;
  }
  return nullptr;
}

bool UISystem::isPointerOverWidget(int fingerId) const {
  for (const Pointer& p : pointers_) {
    if (p.fingerId == fingerId) return p.over;
  }
  return false;
}

void UISystem::beginFrame() {
  // Routing comes before the axes, so what a pointer call changes in a joystick this frame is what
  // it writes this frame.
  routeTouches();
  InputState& input = runtime().system<InputSystem>().state();
  std::erase_if(joysticks_, [](const Ref<TouchJoystick>& j) { return !j; });
  for (const Ref<TouchJoystick>& j : joysticks_) {
    if (j->isActiveAndEnabled()) j->writeAxes(input);
  }
}

void UISystem::routeTouches() {
  const InputState& input = runtime().system<InputSystem>().state();
  // A lifted finger's entry is marked done but stays until the next routing, so
  // isPointerOverWidget can still answer for it during the rest of the frame it lifted in.
  std::erase_if(pointers_,
                [&](const Pointer& p) { return p.done || input.findTouch(p.fingerId) == nullptr; });
  if (input.touchCount() == 0) return;

  const HitList hits = collectHits();
  // A handler may destroy things, its own pointer list entry included: look it up anew.
  auto pointerOf = [&](int finger) -> Pointer* {
    for (Pointer& p : pointers_) {
      if (p.fingerId == finger) return &p;
    }
    return nullptr;
  };
  for (const Touch& t : input.touches()) {
    GameObject* hit = hitAt(hits, t.position);
    Pointer* p = pointerOf(t.fingerId);
    // A Began for a finger already on the list reuses its entry and picks a new target; later
    // phases keep the target of the press, wherever the finger moves.
    if (t.phase == TouchPhase::Began || !p) {
      if (!p) {
        Pointer fresh;
        fresh.fingerId = t.fingerId;
        pointers_.push_back(fresh);
        p = &pointers_.back();
      }
      // A finger that was down before the UI saw it presses nothing.
      p->target = t.phase == TouchPhase::Began ? handlerFor(hit) : nullptr;
      p->pressPosition = t.position;
    }
    // Set before any handler is looked up, so a plain graphic without a handler also counts as
    // being over a widget.
    p->over = hit != nullptr;
    const bool over = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    p->done = over;
    const PointerEvent e{t.fingerId, t.position, t.deltaPosition, p->pressPosition};
    Component* target = p->target.get();
    PointerHandler* h = asHandler(target);
    if (!h) continue;
    switch (t.phase) {
      case TouchPhase::Began:
        h->onPointerDown(e);
        break;
      case TouchPhase::Moved:
        h->onPointerDrag(e);
        break;
      case TouchPhase::Stationary:
        break;
      case TouchPhase::Ended: {
        // The release may destroy the widget; the Ref is then empty and the click is skipped.
        const Ref<Component> alive(target);
        h->onPointerUp(e);
        // Handlers are compared, not graphics: pressing a button's label and lifting on its
        // background is still a click.
        if (alive && handlerFor(hit) == target) h->onPointerClick(e);
        break;
      }
      case TouchPhase::Cancelled:
        h->onPointerUp(e);
        break;
    }
  }
}

void UISystem::addCanvas(Canvas& canvas) {
  const Ref<Canvas> r(&canvas);
  // A canvas listed twice would be walked twice, drawing its items double.
  if (std::find(canvases_.begin(), canvases_.end(), r) == canvases_.end()) canvases_.push_back(r);
}

void UISystem::removeCanvas(Canvas& canvas) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == &canvas; });
}

void UISystem::addJoystick(TouchJoystick& joystick) {
  const Ref<TouchJoystick> r(&joystick);
  if (std::find(joysticks_.begin(), joysticks_.end(), r) == joysticks_.end()) {
    joysticks_.push_back(r);
  }
}

void UISystem::removeJoystick(TouchJoystick& joystick) {
  std::erase_if(joysticks_,
                [&](const Ref<TouchJoystick>& r) { return !r || r.get() == &joystick; });
}

void registerUiTypes() {
  TypeRegistry& r = TypeRegistry::global();
  r.ensure<RectTransform>();
  r.ensure<Canvas>();
  r.ensure<CanvasGroup>();
  r.ensure<Graphic>();
  r.ensure<Image>();
  r.ensure<Text>();
  r.ensure<Selectable>();
  r.ensure<Button>();
  r.ensure<Slider>();
  r.ensure<TouchJoystick>();
  r.ensure<MapView>();
  r.ensure<MapIcon>();
}

}  // namespace engine
