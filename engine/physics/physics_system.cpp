/*
 * Ties scene components to the physics world. Each fixed step pushes transforms changed by game
 * code into the world, simulates, writes the resulting body poses back and then calls the
 * collision and trigger callbacks. Change stamps and synced values stored on the components tell
 * edits by game code from moves made by the simulation, so the latter are not pushed back in.
 * Colliders and bodies get their world objects when first enabled and keep them while disabled,
 * until they are destroyed. World objects carry packed handles as user data, through which events
 * find their way back to components.
 */
#include "engine/physics/physics_system.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

namespace {

// Index in the upper half, generation in the lower: index 5 with generation 2 becomes 5 * 2^32 +
// 2. unpack() reverses it by shifting and by cutting off the upper bits.
std::uint64_t pack(Handle h) { return (std::uint64_t{h.index} << 32) | h.generation; }
Handle unpack(std::uint64_t d) {
  return {static_cast<std::uint32_t>(d >> 32), static_cast<std::uint32_t>(d)};
}

std::string pathOf(const GameObject& o) {
  std::string path = o.name();
  for (const Transform* t = o.transform().parent(); t; t = t->parent())
    path = t->gameObject().name() + "/" + path;
  return path;
}

// Sizes follow the object's scale: boxes and meshes per axis, spheres by the
// largest axis, capsules along and across their axis.
ShapeDef scaled(ShapeDef s, Vector3 scale) {
  // Sizes use absolute values, as a mirrored object still has positive extents, while the centre
  // takes the signed scale so that it moves to the mirrored side.
  const Vector3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  s.centre = Vector3::scale(s.centre, scale);
  switch (s.type) {
    case ShapeType::Box:
      s.size = Vector3::scale(s.size, a);
      break;
    case ShapeType::Sphere:
      s.radius *= std::max({a.x, a.y, a.z});
      break;
    case ShapeType::Capsule: {
      // An upright capsule (axis 1) under scale (2, 3, 1) gets three times the height and twice
      // the radius, the larger of x and z.
      const int axis = static_cast<int>(s.axis);
      s.height *= a[axis];
      s.radius *=
          axis == 0 ? std::max(a.y, a.z) : (axis == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y));
      break;
    }
    case ShapeType::Mesh:
      if (s.mesh && scale != Vector3::one()) {
        // The mesh is shared, so scaling works on a copy; at unit scale the shared one is kept. An
        // odd number of negative axes is a mirror and needs the winding swapped, while two
        // negative axes amount to a half turn and leave it as it is.
        auto m = std::make_shared<TriangleMesh>(*s.mesh);
        for (Vector3& v : m->vertices) v = Vector3::scale(v, scale);
        // A mirror turns the faces inside out; turn them back.
        if (((scale.x < 0) + (scale.y < 0) + (scale.z < 0)) % 2 == 1)
          for (std::size_t i = 0; i + 2 < m->indices.size(); i += 3)
            std::swap(m->indices[i + 1], m->indices[i + 2]);
        s.mesh = std::move(m);
      }
      break;
  }
  return s;
}

// Pose of t as seen from the body, in world units: the body's scale is not divided out, since
// shapes are already sized by world scale. An unrotated body at x = 10 and a collider at x = 12
// give an offset of 2.
void relativePose(const Transform& body, const Transform& t, Vector3& p, Quaternion& q) {
  const Quaternion inv = body.rotation().inverse();
  p = inv * (t.position() - body.position());
  q = inv * t.rotation();
}

// Positions match within 1e-5 units, as the limit applies to the squared distance. The absolute
// value is needed because q and -q are the same rotation.
bool samePose(Vector3 p, Quaternion q, Vector3 p2, Quaternion q2) {
  return (p - p2).sqrMagnitude() < 1e-10f && std::fabs(Quaternion::dot(q, q2)) > 1 - 1e-7f;
}

int depthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

// Every component of the collider's object and, when different, of its
// body's object, that is active and enabled when its turn comes.
template <class F>
void sendTo(Collider& c, F&& call) {
  GameObject* objects[2] = {&c.gameObject(), nullptr};
  if (Rigidbody* rb = c.attachedRigidbody(); rb && &rb->gameObject() != objects[0])
    objects[1] = &rb->gameObject();
  // Collected before the first call, because a callback may add or remove components and upset a
  // loop over the live lists. Each reference is looked up again just before its turn.
  std::vector<Ref<Component>> targets;
  for (GameObject* o : objects) {
    if (o == nullptr) continue;
    for (const auto& k : o->components()) targets.emplace_back(k.get());
  }
  for (const Ref<Component>& ref : targets)
    if (Component* k = ref.get(); k && k->isActiveAndEnabled()) call(*k);
}

enum class Phase { Enter, Stay, Exit };

}  // namespace

// The step length set here is only a start value; fixedStep() sets it again each time.
PhysicsSystem::PhysicsSystem(Runtime& runtime)
    : System(runtime), world_([&runtime] {
        WorldDef def;
        def.fixedTimeStep = runtime.time().fixedDeltaTime();
        return def;
      }()) {}

// Null when the handle resolves to nothing or to something that is not a Collider.
Collider* PhysicsSystem::colliderOf(std::uint64_t userData) {
  return dynamic_cast<Collider*>(detail::resolve(unpack(userData)));
}

Rigidbody* PhysicsSystem::rigidbodyOf(std::uint64_t userData) {
  return dynamic_cast<Rigidbody*>(detail::resolve(unpack(userData)));
}

// --- Colliders ----------------------------------------------------------------

Rigidbody* PhysicsSystem::bodyFor(const Collider& c) const {
  // A Rigidbody without a world body yet is treated as absent, so its colliders start out static.
  // enable(Rigidbody&) binds them once the body exists.
  Rigidbody* rb = c.gameObject().getComponentInParent<Rigidbody>();
  return rb && !rb->id_.isNull() ? rb : nullptr;
}

// Creates the world collider on first use, switched off; enable() switches it on once the pose and
// layer are right. On failure the id stays null, so the next enable tries again. The synced fields
// record what the world was given, which later pushes compare against.
bool PhysicsSystem::ensureCreated(Collider& c) {
  if (!c.id_.isNull()) return true;
  Rigidbody* rb = bodyFor(c);
  const Transform& t = c.transform();
  ColliderDef def;
  def.shape = scaled(c.localShape(), t.lossyScale());
  def.isTrigger = c.isTrigger_;
  def.enabled = false;
  def.layer = c.gameObject().layer();
  def.material = c.material_;
  def.userData = pack(c.handle());
  if (rb) {
    relativePose(rb->transform(), t, def.position, def.rotation);
  } else {
    def.position = t.position();
    def.rotation = t.rotation();
  }
  const ColliderId id = world_.createCollider(rb ? rb->id_ : BodyId{}, def);
  if (id.isNull()) {
    logError("{} on '{}': {}", c.type().name, pathOf(c.gameObject()), world_.lastError());
    return false;
  }
  c.id_ = id;
  c.body_ = rb;
  if (rb) rb->colliders_.emplace_back(&c);
  c.syncedStamp_ = t.changeStamp();
  c.syncedLayer_ = def.layer;
  c.syncedScale_ = t.lossyScale();
  c.syncedPosition_ = def.position;
  c.syncedRotation_ = def.rotation;
  return true;
}

// Moves an existing world collider to the body that should carry it now, or makes it static. The
// pose changes meaning with the owner: relative to the body when there is one, in world space
// otherwise. The owner's collider list and c.body_ have to change together, since writeBack() and
// destroyed() rely on them.
void PhysicsSystem::bind(Collider& c) {
  Rigidbody* rb = bodyFor(c);
  Rigidbody* old = c.body_.get();
  const BodyId want = rb ? rb->id_ : BodyId{};
  if (world_.colliderBody(c.id_) == want && rb == old) return;
  Vector3 p;
  Quaternion q;
  if (rb) {
    relativePose(rb->transform(), c.transform(), p, q);
  } else {
    p = c.transform().position();
    q = c.transform().rotation();
  }
  world_.attachCollider(c.id_, want, p, q);
  if (old) std::erase_if(old->colliders_, [&](const Ref<Collider>& r) { return r.get() == &c; });
  if (rb) rb->colliders_.emplace_back(&c);
  c.body_ = rb;
  c.syncedPosition_ = p;
  c.syncedRotation_ = q;
}

// Uses the recorded scale, not the live one, so pushPose() stores a new scale before calling this.
// Without a world collider there is nothing to do: ensureCreated() reads the shape itself.
void PhysicsSystem::pushShape(Collider& c) {
  if (c.id_.isNull()) return;
  if (!world_.setShape(c.id_, scaled(c.localShape(), c.syncedScale_)))
    logError("{} on '{}': {}", c.type().name, pathOf(c.gameObject()), world_.lastError());
}

void PhysicsSystem::pushPose(Collider& c, bool force) {
  const Transform& t = c.transform();
  const std::uint64_t stamp = t.changeStamp();
  // An unchanged stamp means the transform has not moved. Forcing skips this test and the pose
  // comparison below.
  if (!force && stamp == c.syncedStamp_) return;
  c.syncedStamp_ = stamp;
  const Vector3 scale = t.lossyScale();
  if (scale != c.syncedScale_) {
    c.syncedScale_ = scale;
    pushShape(c);
  }
  Vector3 p;
  Quaternion q;
  if (Rigidbody* rb = c.body_.get()) {
    relativePose(rb->transform(), t, p, q);
  } else {
    p = t.position();
    q = t.rotation();
  }
  // When a body moves, the stamps of its child colliders change too, but their pose relative to it
  // does not. This comparison spares the world those updates.
  if (force || !samePose(p, q, c.syncedPosition_, c.syncedRotation_)) {
    world_.setColliderPose(c.id_, p, q);
    c.syncedPosition_ = p;
    c.syncedRotation_ = q;
  }
}

void PhysicsSystem::enable(Collider& c) {
  if (!ensureCreated(c)) return;
  // The owner must be settled before the pose is pushed, because the pose is relative to it.
  // Changes made while the collider was disabled went unnoticed, as syncTransforms() visits only
  // tracked colliders, hence the forced push.
  bind(c);
  const int layer = c.gameObject().layer();
  if (layer != c.syncedLayer_) {
    world_.setColliderLayer(c.id_, layer);
    c.syncedLayer_ = layer;
  }
  pushPose(c, true);
  world_.setColliderEnabled(c.id_, true);
  if (c.trackedIndex_ < 0) {
    c.trackedIndex_ = static_cast<int>(colliders_.size());
    colliders_.push_back({&c, &c.transform(), &c.gameObject(), c.syncedStamp_, layer});
  }
}

// Fills the gap with the last entry, so removal takes constant time but does not keep order.
// Resetting the index must come last: when c is itself the last entry, the line that updates the
// moved collider writes to c.
void PhysicsSystem::untrack(Collider& c) {
  if (c.trackedIndex_ < 0) return;
  const auto i = static_cast<std::size_t>(c.trackedIndex_);
  colliders_[i] = colliders_.back();
  colliders_[i].collider->trackedIndex_ = c.trackedIndex_;
  colliders_.pop_back();
  c.trackedIndex_ = -1;
}

void PhysicsSystem::disable(Collider& c) {
  untrack(c);
  if (!c.id_.isNull()) world_.setColliderEnabled(c.id_, false);
}

void PhysicsSystem::destroyed(Collider& c) {
  untrack(c);
  if (c.id_.isNull()) return;
  world_.destroyCollider(c.id_);
  c.id_ = {};
  if (Rigidbody* rb = c.body_.get())
    std::erase_if(rb->colliders_, [&](const Ref<Collider>& r) { return r.get() == &c; });
  c.body_ = nullptr;
}

// --- Bodies -------------------------------------------------------------------

void PhysicsSystem::enable(Rigidbody& b) {
  const Transform& t = b.transform();
  if (b.id_.isNull()) {
    // The id has to be set before the loop, since bodyFor() ignores bodies without one.
    b.id_ = world_.createBody(b.def());
    // It carries the colliders below it that have no nearer body.
    for (Collider* c : b.gameObject().getComponentsInChildren<Collider>(true))
      if (!c->id_.isNull() && bodyFor(*c) == &b) bind(*c);
  } else {
    world_.setBodyEnabled(b.id_, true);
    // The transform may have moved while the body was disabled and out of bodies_, so its pose is
    // pushed again.
    world_.setBodyPose(b.id_, t.position(), t.rotation());
  }
  b.syncedStamp_ = t.changeStamp();
  // Makes sure writeBack() writes the body at least once, even if it is asleep after the next
  // step.
  b.wasAwake_ = true;
  if (std::find(bodies_.begin(), bodies_.end(), &b) == bodies_.end()) bodies_.push_back(&b);
}

// The id is kept, so bodyFor() still finds this body and its colliders stay attached to it.
void PhysicsSystem::disable(Rigidbody& b) {
  std::erase(bodies_, &b);
  if (!b.id_.isNull()) world_.setBodyEnabled(b.id_, false);
}

void PhysicsSystem::destroyed(Rigidbody& b) {
  std::erase(bodies_, &b);
  if (b.id_.isNull()) return;
  // Taken out first, so the loop below does not walk a list that bind() may edit. Clearing the id
  // before that loop stops bodyFor() from returning this body again.
  const std::vector<Ref<Collider>> carried = std::move(b.colliders_);
  b.colliders_.clear();
  world_.destroyBody(b.id_);
  b.id_ = {};
  // What it carried stays where it is: on a body further up, or static.
  for (const Ref<Collider>& r : carried) {
    Collider* c = r.get();
    if (c == nullptr) continue;
    c->body_ = nullptr;
    if (!c->gameObject().isDestroying()) bind(*c);
  }
}

// --- The step -----------------------------------------------------------------

void PhysicsSystem::syncTransforms() {
  for (Rigidbody* b : bodies_) {
    const Transform& t = b->transform();
    if (t.changeStamp() == b->syncedStamp_) continue;
    world_.setBodyPose(b->id_, t.position(), t.rotation());
    b->syncedStamp_ = t.changeStamp();
  }
  for (Tracked& t : colliders_) {
    // A layer change is compared separately from the transform's stamp.
    if (t.transform->changeStamp() == t.stamp && t.object->layer() == t.layer) continue;
    Collider& c = *t.collider;
    // Moved under another body, or out from under one.
    if (bodyFor(c) != c.body_.get()) bind(c);
    if (t.object->layer() != c.syncedLayer_) {
      world_.setColliderLayer(c.id_, t.object->layer());
      c.syncedLayer_ = t.object->layer();
    }
    // If bind() ran just above, the pose is already up to date and this adds at most a change of
    // scale.
    pushPose(c, false);
    t.stamp = t.transform->changeStamp();
    t.layer = t.object->layer();
  }
}

void PhysicsSystem::writeBack() {
  // Parents first: writing a parent moves its children's transforms.
  struct Moved {
    int depth;
    Rigidbody* body;
  };
  std::vector<Moved> moved;
  for (Rigidbody* b : bodies_) {
    if (b->isKinematic_) {
      if (!b->moved_) continue;
      b->moved_ = false;
    } else {
      const bool sleeping = world_.isSleeping(b->id_);
      // A body that falls asleep is written once more, for its final pose, and skipped from the
      // next step on until it wakes.
      const bool skip = sleeping && !b->wasAwake_;
      b->wasAwake_ = !sleeping;
      if (skip) continue;
    }
    moved.push_back({depthOf(b->transform()), b});
  }
  std::stable_sort(moved.begin(), moved.end(),
                   [](const Moved& x, const Moved& y) { return x.depth < y.depth; });
  for (const Moved& m : moved) {
    Transform& t = m.body->transform();
    t.setPositionAndRotation(world_.bodyPosition(m.body->id_), world_.bodyRotation(m.body->id_));
  }
  // Recorded after all writes, which also moved the carried colliders.
  for (const Moved& m : moved) {
    // Without these stamps the next syncTransforms() would take the simulation's own moves for
    // edits and push them back into the world.
    m.body->syncedStamp_ = m.body->transform().changeStamp();
    for (const Ref<Collider>& r : m.body->colliders_) {
      Collider* c = r.get();
      if (c == nullptr) continue;
      c->syncedStamp_ = c->transform().changeStamp();
      if (c->trackedIndex_ >= 0)
        colliders_[static_cast<std::size_t>(c->trackedIndex_)].stamp = c->syncedStamp_;
    }
  }
}

void PhysicsSystem::sceneUnloaded() {
  // Both lists hold enabled objects only. Disabled ones keep their world objects, so empty lists
  // alone do not prove the world is empty.
  if (colliders_.empty() && bodies_.empty()) world_.restartIfEmpty();
}

// The order matters: edits go in before simulating, and poses come out before the callbacks, which
// therefore see the new transforms. Whatever the callbacks move is picked up by the sync of the
// next step.
void PhysicsSystem::fixedStep(float dt) {
  world_.setFixedTimeStep(dt);
  syncTransforms();
  world_.step();
  writeBack();
  deliverEvents();
}

void PhysicsSystem::deliverEvents() {
  // Builds the event as seen by self. Stored values are from A's view, so B gets sign -1: the
  // normal then points toward the receiver, and the velocity is its own minus the other's. The
  // other collider may be gone, which leaves its fields null.
  auto collision = [](Collider* self, Collider* other, const ContactEvent& e, float sign) {
    Collision c;
    c.collider = other;
    c.rigidbody = other ? other->attachedRigidbody() : nullptr;
    c.gameObject = other ? &other->gameObject() : nullptr;
    c.thisCollider = self;
    c.relativeVelocity = e.relativeVelocity * sign;
    c.contactCount = e.pointCount;
    for (int i = 0; i < e.pointCount; ++i) {
      ContactPoint p = e.points[static_cast<std::size_t>(i)];
      p.normal = p.normal * sign;
      c.contacts[static_cast<std::size_t>(i)] = p;
    }
    return c;
  };
  auto contact = [&](const ContactEvent& e, Phase phase) {
    const Ref<Collider> a = colliderOf(e.userDataA), b = colliderOf(e.userDataB);
    auto send = [phase](Collider& self, const Collision& c) {
      sendTo(self, [&](Component& k) {
        if (phase == Phase::Enter) k.onCollisionEnter(c);
        if (phase == Phase::Stay) k.onCollisionStay(c);
        if (phase == Phase::Exit) k.onCollisionExit(c);
      });
    };
    // B is looked up again: A's components may have destroyed it.
    if (Collider* ca = a.get()) send(*ca, collision(ca, b.get(), e, 1));
    if (Collider* cb = b.get()) send(*cb, collision(cb, a.get(), e, -1));
  };
  auto trigger = [&](const TriggerEvent& e, Phase phase) {
    const Ref<Collider> t = colliderOf(e.triggerUserData), o = colliderOf(e.otherUserData);
    auto send = [phase](Collider& self, Collider& other) {
      sendTo(self, [&](Component& k) {
        if (phase == Phase::Enter) k.onTriggerEnter(other);
        if (phase == Phase::Stay) k.onTriggerStay(other);
        if (phase == Phase::Exit) k.onTriggerExit(other);
      });
    };
    // Unlike contacts, trigger callbacks take a reference to the other collider, so both must
    // still exist. The check is repeated because the first round of callbacks may destroy either
    // one.
    if (t.get() && o.get()) send(*t.get(), *o.get());
    if (t.get() && o.get()) send(*o.get(), *t.get());
  };
  const ContactEvents contacts = world_.contactEvents();
  const TriggerEvents triggers = world_.triggerEvents();
  // Ends go out before begins, and stays last, so a component hears of what it left before what it
  // has newly touched.
  for (const auto& e : contacts.end) contact(e, Phase::Exit);
  for (const auto& e : triggers.end) trigger(e, Phase::Exit);
  for (const auto& e : contacts.begin) contact(e, Phase::Enter);
  for (const auto& e : triggers.begin) trigger(e, Phase::Enter);
  for (const auto& e : contacts.stay) contact(e, Phase::Stay);
  for (const auto& e : triggers.stay) trigger(e, Phase::Stay);
}

}  // namespace engine
