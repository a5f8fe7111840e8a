/*
 * Implements the object model's state changes: activation, attachment, reparenting, messages and
 * destruction requests. An object caches whether it is active in the hierarchy, and changes to its
 * own flag or its parent are pushed down the tree from there, with the Runtime switching the
 * components on or off. Component methods mostly forward to the Runtime's routine and delayed call
 * services, passing the component as the owner. Since callbacks can change the very objects being
 * walked, loops here recheck state after each call.
 */
#include "engine/core/game_object.h"

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace engine {

// ---- GameObject ----

GameObject::GameObject(Scene& scene, std::string name)
    : name_(std::move(name)), scene_(&scene), transform_(this) {}

GameObject::~GameObject() = default;

Runtime& GameObject::runtime() const { return scene_->runtime(); }

void GameObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) {
    logWarning("layer {} for '{}' is outside 0..31; kept {}", layer, name_, layer_);
    return;
  }
  layer_ = layer;
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActive();
}

// Reads the parent's cached flag and does not climb further, so a parent must be refreshed before
// its children. A root follows whether its scene is live.
bool GameObject::shouldBeActive() const {
  if (!activeSelf_ || destroying_) return false;
  const Transform* p = transform_.parent();
  return p ? p->gameObject().activeInHierarchy_ : scene_->isLive();
}

void GameObject::refreshActive() {
  const bool now = shouldBeActive();
  // Stops the walk where nothing changes: when a parent wakes, a child with its own flag off stays
  // inactive and its subtree is not visited.
  if (now == activeInHierarchy_) return;
  // Set before any callback runs, so a nested setActive compares against the new state and the
  // loops below can notice a reversal.
  activeInHierarchy_ = now;
  Runtime& rt = runtime();
  // Indices, not iterators: an awake may add components or children. Each
  // call may also switch this object off again, which ends the pass.
  for (size_t i = 0; i < components_.size(); ++i) {
    if (activeInHierarchy_ != now) return;
    Component& c = *components_[i];
    if (c.destroying_) continue;
    if (now)
      rt.activateComponent(c);
    else
      rt.disableComponent(c);
  }
  for (size_t i = 0; i < transform_.children_.size(); ++i) {
    if (activeInHierarchy_ != now) return;
    transform_.children_[i]->gameObject().refreshActive();
  }
}

// Takes ownership and fills in owner, type and creation order before activation, because lifecycle
// code reaches the object and the runtime through them. The component is also in the list by then,
// so a lookup from its awake finds it. On an inactive object it is only stored, and activation
// comes later through refreshActive.
Component& GameObject::attach(std::unique_ptr<Component> component, const ComponentType& type) {
  KESTREL_ASSERT(!destroying_, "adding a component to a destroyed object");
  Component& c = *component;
  Runtime& rt = runtime();
  c.owner_ = this;
  c.type_ = &type;
  c.creationOrder_ = rt.nextCreationOrder_++;
  components_.push_back(std::move(component));
  if (activeInHierarchy_) rt.activateComponent(c);
  return c;
}

Component* GameObject::addComponent(const ComponentType& type) {
  if (!type.create) {
    logError("cannot add {} to '{}': the type cannot be created", type.name, name_);
    return nullptr;
  }
  return &attach(type.create(), type);
}

// Moves the object under a new parent, or makes it a root of its current scene when `newParent` is
// null. It is unlinked from the old parent or root list first, then changes scene if needed, and
// is linked in the new place before activity is refreshed, since the refresh reads the new parent.
void GameObject::reparent(Transform* newParent) {
  Scene& target = newParent ? newParent->gameObject().scene() : *scene_;
  KESTREL_ASSERT(&target.runtime() == &scene_->runtime(),
                 "parenting an object to one of another Runtime");
  // The teardown has already listed what it deletes: a move in or out would leave a dangling child.
  KESTREL_ASSERT(!destroying_ && !(newParent && newParent->gameObject().destroying_),
                 "parenting to or from a destroyed object");
  if (transform_.parent_)
    transform_.detachFromParent();
  else
    scene_->removeRoot(*this);
  if (&target != scene_) scene_->moveTo(*this, target);
  if (newParent) {
    transform_.parent_ = newParent;
    newParent->children_.push_back(&transform_);
  } else {
    scene_->addRoot(*this);
  }
  refreshActive();
}

// The size is read afresh on each pass, so a component added by an operation is visited too.
int GameObject::sendMessage(std::string_view operation, const Arg& arg) {
  int received = 0;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.destroying_) continue;
    if (const OperationInfo* op = c.type().findOperation(operation)) {
      // The operation may delete the component, and perhaps this object with it. The reference
      // then reads as null and the loop ends without touching the members again; that call still
      // counts as received.
      const Ref<Component> alive(&c);
      op->call(c, arg);
      ++received;
      if (!alive) break;
    }
  }
  return received;
}

int GameObject::sendMessageUpwards(std::string_view operation, const Arg& arg) {
  int received = 0;
  Ref<GameObject> at(this);
  while (GameObject* o = at.get()) {
    Transform* parent = o->transform_.parent();
    // Taken before the message is sent, because the receiver may be reparented or deleted by it.
    // If the parent itself goes away, the reference is null and the climb ends.
    const Ref<GameObject> next(parent ? &parent->gameObject() : nullptr);
    received += o->sendMessage(operation, arg);
    at = next;
  }
  return received;
}

// ---- Component ----

Component::~Component() = default;

const Time& Component::time() const { return runtime().time(); }

Random& Component::random() const { return runtime().random(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // On an inactive object only the flag changes; it takes effect when the object is next
  // activated.
  if (!owner_->activeInHierarchy() || destroying_) return;
  if (enabled)
    runtime().activateComponent(*this);
  else
    runtime().disableComponent(*this);
}

bool Component::invoke(std::string_view operation, const Arg& arg) {
  const OperationInfo* op = type().findOperation(operation);
  if (!op) {
    logError("{} on '{}' has no operation '{}'", type().name, name(), operation);
    return false;
  }
  op->call(*this, arg);
  return true;
}

// Needs a live component: between onEnable and onDisable. Otherwise the routine is dropped, not
// queued, and the returned id is the default one.
RoutineId Component::startRoutine(std::string name, TimedRoutine routine) {
  KESTREL_ASSERT(!inDestruction(), "starting a routine on a destroyed component");
  if (!live_) {
    logWarning("routine '{}' not started: {} on '{}' is inactive or disabled", name, type().name,
               owner_->name());
    return {};
  }
  return runtime().routines().start(*this, std::move(name), std::move(routine));
}

void Component::stopRoutine(std::string_view name) { runtime().routines().stop(*this, name); }

void Component::stopRoutine(RoutineId id) { runtime().routines().stop(id); }

void Component::stopAllRoutines() { runtime().routines().stopAll(*this); }

bool Component::isRoutineRunning(std::string_view name) const {
  return runtime().routines().isRunning(*this, name);
}

bool Component::callLater(std::string_view operation, float delay) {
  KESTREL_ASSERT(!inDestruction(), "a delayed call on a destroyed component");
  return runtime().delayedCalls().schedule(*this, operation, delay);
}

bool Component::callRepeating(std::string_view operation, float delay, float repeatRate) {
  KESTREL_ASSERT(!inDestruction(), "a delayed call on a destroyed component");
  // A negative rate is raised to 0, so -1 is scheduled as a repeat rate of 0.
  return runtime().delayedCalls().schedule(*this, operation, delay, std::max(0.0f, repeatRate));
}

void Component::cancelCalls() { runtime().delayedCalls().cancel(*this); }

void Component::cancelCalls(std::string_view operation) {
  runtime().delayedCalls().cancel(*this, operation);
}

bool Component::isCallPending(std::string_view operation) const {
  return runtime().delayedCalls().isPending(*this, operation);
}

bool Component::isCallPending() const { return runtime().delayedCalls().isPending(*this); }

namespace detail {
// Drops the id, so a routine started this way can be stopped by name or together with the host's
// others.
void startReturnedRoutine(Component& host, const std::string& name, TimedRoutine&& routine) {
  host.startRoutine(name, std::move(routine));
}
}  // namespace detail

// ---- destruction ----

void destroy(GameObject* object, float delay) {
  // Exactly one of the two pointers is set in each overload, which tells the Runtime whether an
  // object or a single component is to go.
  if (object) object->runtime().scheduleDestroy(object, nullptr, delay);
}

void destroy(Component* component, float delay) {
  if (component) component->runtime().scheduleDestroy(nullptr, component, delay);
}

}  // namespace engine
