// Colliders: creation, attachment, state, shape, pose and exclusions.

#include "engine/physics/physics_world.h"

#include <fmt/format.h>
#include <algorithm>

#include "engine/physics/internal/world_impl.h"

namespace engine {

using physics_detail::finiteOr;
using Impl = PhysicsWorld::Impl;
using physics_detail::sanitizedShape;

// --- PhysicsWorld: colliders --------------------------------------------------

ColliderId PhysicsWorld::createCollider(BodyId bodyId, const ColliderDef& def) {
  // A null body id makes a static collider whose pose is in world space; otherwise the pose is
  // relative to the body. A stale id is an error and doesn't fall back to static. Failure returns
  // a null id and leaves the reason in lastError, which is cleared first so that it describes this
  // call.
  Impl& w = *impl_;
  w.lastError.clear();
  const bool attached = !bodyId.isNull();
  if (attached && w.body(bodyId) == nullptr) {
    w.lastError = "createCollider: the body no longer exists";
    return {};
  }
  if (attached && def.shape.type == ShapeType::Mesh) {
    w.lastError =
        "createCollider: mesh colliders are static level geometry; a body takes a box, "
        "sphere or capsule";
    return {};
  }
  // A layer with no bit could match no query mask, so it is refused here and ignored in
  // setColliderLayer.
  if (layerBit(def.layer) == 0) {
    w.lastError = fmt::format("createCollider: layer {} is outside 0..31", def.layer);
    return {};
  }
  std::uint32_t slot;
  if (!w.freeColliders.empty()) {
    slot = w.freeColliders.back();
    w.freeColliders.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(w.colliders.size());
    w.colliders.emplace_back();
  }
  Impl::ColliderRec& c = w.colliders[slot];
  c.shape = sanitizedShape(def.shape);
  c.position = finiteOr(def.position, Vector3::zero());
  c.rotation = finiteOr(def.rotation);
  c.trigger = def.isTrigger;
  c.enabled = def.enabled;
  c.layer = def.layer;
  c.material = def.material;
  c.userData = def.userData;
  // Ids count slots from 1, so slot 4 has index1 5. The same subtraction recurs wherever an id is
  // turned into a slot.
  c.bodySlot = attached ? bodyId.index1 - 1 : Impl::kNone;
  c.childIndex = -1;
  c.ignored.clear();
  std::string error;
  // alive is still unset at this point, so on failure returning the slot to the free list is
  // enough. No id was given out, and the generation can stay as it is.
  if (!w.makeShape(c, error)) {
    w.lastError = "createCollider: " + error;
    w.freeColliders.push_back(slot);
    return {};
  }
  // Lets a hit on one child of a body's compound be traced to its collider: the overlap query
  // passes the shape it met to colliderSlotOf. A replaced shape needs the same tags, see setShape.
  c.btShape->setUserPointer(impl_.get());
  c.btShape->setUserIndex(static_cast<int>(slot));
  c.alive = true;
  if (attached) {
    // The body's list is brought up to date before rebuildBody runs, here as in destroyCollider
    // and attachCollider.
    w.bodies[c.bodySlot].colliders.push_back(slot);
    w.rebuildBody(c.bodySlot);
  } else {
    w.syncColliderObject(slot);
  }
  w.wakeAroundCollider(c);
  return w.colliderId(slot);
}

void PhysicsWorld::destroyCollider(ColliderId id) {
  Impl& w = *impl_;
  Impl::ColliderRec* c = w.collider(id);
  if (c == nullptr) return;
  const std::uint32_t slot = id.index1 - 1;
  w.dropTouches(slot);
  // Exclusions are stored on both sides by slot number. If the other side kept its entry, the next
  // collider to take this slot would inherit the exclusion.
  for (std::uint32_t other : c->ignored) {
    auto& list = w.colliders[other].ignored;
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
  }
  c->ignored.clear();
  // Done while the collider still has its shape, pose and body, which are about to be taken away.
  w.wakeAroundCollider(*c);
  w.removeColliderObject(*c);
  c->object.reset();
  c->alive = false;
  if (c->bodySlot != Impl::kNone) {
    auto& list = w.bodies[c->bodySlot].colliders;
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
    w.rebuildBody(c->bodySlot);
  }
  // The shape is released only after its own object is gone and the body has been rebuilt, since
  // until then Bullet may still point at it.
  c->btShape.reset();
  c->meshData.reset();
  c->shape.mesh.reset();
  ++c->generation;
  w.freeColliders.push_back(slot);
}

bool PhysicsWorld::isValid(ColliderId id) const { return impl_->collider(id) != nullptr; }

BodyId PhysicsWorld::colliderBody(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  // A static collider and a stale id give the same null result; isValid tells them apart.
  return c && c->bodySlot != Impl::kNone ? impl_->bodyId(c->bodySlot) : BodyId{};
}

// Moves a collider to another body, or to static when bodyId is null. The pose is taken as
// relative to the new parent, or as a world pose for static, and isn't converted from the old one
// as destroyBody does.
bool PhysicsWorld::attachCollider(ColliderId id, BodyId bodyId, Vector3 position,
                                  Quaternion rotation) {
  Impl& w = *impl_;
  w.lastError.clear();
  Impl::ColliderRec* c = w.collider(id);
  if (c == nullptr) return false;
  const bool attach = !bodyId.isNull();
  if (attach && w.body(bodyId) == nullptr) {
    w.lastError = "attachCollider: the body no longer exists";
    return false;
  }
  if (attach && c->shape.type == ShapeType::Mesh) {
    w.lastError = "attachCollider: mesh colliders are static level geometry";
    return false;
  }
  const std::uint32_t slot = id.index1 - 1;
  const std::uint32_t from = c->bodySlot;
  const std::uint32_t to = attach ? bodyId.index1 - 1 : Impl::kNone;
  // Woken at the old place here and at the new place at the end, so that bodies resting on it in
  // either spot are reached.
  w.wakeAroundCollider(*c);
  c->position = finiteOr(position, Vector3::zero());
  c->rotation = finiteOr(rotation);
  // With the same parent this is only a change of pose, and the collider keeps its place in the
  // list.
  if (from != to) {
    w.removeColliderObject(*c);
    c->bodySlot = to;
    // -1 means not part of a compound. The old index counted children of the former body's
    // compound and would be wrong in the new one.
    c->childIndex = -1;
    if (from != Impl::kNone) {
      auto& list = w.bodies[from].colliders;
      list.erase(std::remove(list.begin(), list.end(), slot), list.end());
      w.rebuildBody(from);
    }
  }
  if (to != Impl::kNone) {
    auto& list = w.bodies[to].colliders;
    // The check keeps a collider that was already attached here from being listed twice.
    if (std::find(list.begin(), list.end(), slot) == list.end()) list.push_back(slot);
    w.rebuildBody(to);
  } else {
    w.syncColliderObject(slot);
  }
  w.wakeAroundCollider(*c);
  return true;
}

void PhysicsWorld::setColliderEnabled(ColliderId id, bool enabled) {
  Impl& w = *impl_;
  Impl::ColliderRec* c = w.collider(id);
  if (c == nullptr || c->enabled == enabled) return;
  const std::uint32_t slot = id.index1 - 1;
  // Leaving is handled before the flag changes and arriving after it, so the surroundings are
  // woken while the collider still counts as present.
  if (!enabled) {
    w.dropTouches(slot);
    w.wakeAroundCollider(*c);
  }
  c->enabled = enabled;
  // A solid collider is part of its body's compound, so the body has to be rebuilt. A trigger or a
  // static collider has an object of its own, and syncing that is enough.
  if (c->bodySlot != Impl::kNone && !c->trigger) {
    w.rebuildBody(c->bodySlot);
  } else {
    w.syncColliderObject(slot);
  }
  if (enabled) w.wakeAroundCollider(*c);
}
bool PhysicsWorld::colliderEnabled(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c != nullptr && c->enabled;
}

void PhysicsWorld::setTrigger(ColliderId id, bool trigger) {
  Impl& w = *impl_;
  Impl::ColliderRec* c = w.collider(id);
  if (c == nullptr || c->trigger == trigger) return;
  w.wakeAroundCollider(*c);
  c->trigger = trigger;
  if (c->bodySlot != Impl::kNone) {
    // On a body, the switch moves the collider between the compound and an object of its own, so
    // the whole body is rebuilt.
    w.rebuildBody(c->bodySlot);
  } else {
    w.syncColliderObject(id.index1 - 1);
  }
}
bool PhysicsWorld::isTrigger(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c != nullptr && c->trigger;
}

void PhysicsWorld::setColliderLayer(ColliderId id, int layer) {
  Impl::ColliderRec* c = impl_->collider(id);
  if (c == nullptr || layerBit(layer) == 0 || c->layer == layer) return;
  c->layer = layer;
  // The pairs Bullet already holds were filtered by the old layer, so they need to be judged
  // again.
  impl_->refilter(id.index1 - 1);
}
int PhysicsWorld::colliderLayer(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c ? c->layer : 0;
}

void PhysicsWorld::setMaterial(ColliderId id, const PhysicMaterial& m) {
  if (Impl::ColliderRec* c = impl_->collider(id)) c->material = m;
}
PhysicMaterial PhysicsWorld::material(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c ? c->material : PhysicMaterial{};
}

bool PhysicsWorld::setShape(ColliderId id, const ShapeDef& shape) {
  Impl& w = *impl_;
  w.lastError.clear();
  Impl::ColliderRec* c = w.collider(id);
  if (c == nullptr) return false;
  const std::uint32_t slot = id.index1 - 1;
  const bool attached = c->bodySlot != Impl::kNone;
  if (attached && shape.type == ShapeType::Mesh) {
    w.lastError = "setShape: mesh colliders are static level geometry";
    return false;
  }
  const ShapeDef next = sanitizedShape(shape);
  w.wakeAroundCollider(*c);
  // Resizing keeps the same Bullet shape, so whatever points at it stays valid. A mesh can't be
  // resized this way, and a capsule's axis is fixed when its shape is made, so a new axis needs a
  // new shape.
  const bool inPlace = next.type == c->shape.type && next.type != ShapeType::Mesh &&
                       (next.type != ShapeType::Capsule || next.axis == c->shape.axis);
  if (inPlace) {
    c->shape = next;
    switch (next.type) {
      case ShapeType::Box:
        // Takes half extents: a size of (2, 4, 6) becomes (1, 2, 3).
        static_cast<physics_detail::BoxShape&>(*c->btShape).resize(bt::toBt(next.size * 0.5f));
        break;
      case ShapeType::Sphere:
        static_cast<btSphereShape&>(*c->btShape).setUnscaledRadius(next.radius);
        break;
      case ShapeType::Capsule:
        // Our height includes the round ends and Bullet's doesn't: height 2 with radius 0.5 leaves
        // a middle part of 1.
        static_cast<physics_detail::CapsuleShape&>(*c->btShape)
            .resize(next.radius, next.height - 2 * next.radius);
        break;
      case ShapeType::Mesh:
        break;
    }
    // A child of a compound affects the body's mass properties. Otherwise the collider's own
    // object is updated, and its bounds are refreshed at once so that a query before the next step
    // finds the new size.
    if (attached && c->childIndex >= 0) {
      w.refreshMass(c->bodySlot);
    } else if (c->object) {
      c->object->setWorldTransform(w.colliderWorldTransform(*c));
      if (c->objectInWorld) w.world->updateSingleAabb(c->object.get());
    }
  } else {
    // The new shape is built in a scratch record, so if that fails the collider keeps its old one.
    Impl::ColliderRec trial;
    trial.shape = next;
    std::string error;
    if (!w.makeShape(trial, error)) {
      w.lastError = "setShape: " + error;
      return false;
    }
    // Has to come before the swap, while the object's shape still exists.
    w.removeColliderObject(*c);
    // The old shape lives until nothing in Bullet points at it.
    auto oldShape = std::move(c->btShape);
    auto oldMesh = std::move(c->meshData);
    c->shape = next;
    c->btShape = std::move(trial.btShape);
    c->meshData = std::move(trial.meshData);
    c->btShape->setUserPointer(impl_.get());
    c->btShape->setUserIndex(static_cast<int>(slot));
    if (attached) {
      w.rebuildBody(c->bodySlot);
    } else {
      w.syncColliderObject(slot);
    }
  }
  w.wakeAroundCollider(*c);
  return true;
}

ShapeDef PhysicsWorld::shape(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c ? c->shape : ShapeDef{};
}

// The pose is relative to the body for an attached collider and in world space for a static one.
// Non-finite input is ignored, whereas createCollider and attachCollider replace it with defaults.
void PhysicsWorld::setColliderPose(ColliderId id, Vector3 position, Quaternion rotation) {
  Impl& w = *impl_;
  Impl::ColliderRec* c = w.collider(id);
  if (c == nullptr || !position.isFinite() || !rotation.isFinite()) return;
  w.wakeAroundCollider(*c);
  c->position = position;
  c->rotation = rotation.normalized();
  if (c->bodySlot != Impl::kNone && c->childIndex >= 0) {
    // Moving a child shifts the body's centre of mass, so more than the child's own transform has
    // to change.
    w.refreshMass(c->bodySlot);
  } else if (c->object) {
    c->object->setWorldTransform(w.colliderWorldTransform(*c));
    if (c->objectInWorld) w.world->updateSingleAabb(c->object.get());
  }
  w.wakeAroundCollider(*c);
}

void PhysicsWorld::setColliderUserData(ColliderId id, std::uint64_t data) {
  if (Impl::ColliderRec* c = impl_->collider(id)) c->userData = data;
}
std::uint64_t PhysicsWorld::colliderUserData(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c ? c->userData : 0;
}

// Worked out from the shape and current pose, not read from Bullet's broadphase, so it is up to
// date between steps. A stale id, or a collider that isn't simulated, gives a default Aabb.
Aabb PhysicsWorld::colliderBounds(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  if (c == nullptr || !impl_->colliderSimulated(*c)) return {};
  btVector3 lo, hi;
  c->btShape->getAabb(impl_->colliderWorldTransform(*c), lo, hi);
  return {bt::fromBt(lo), bt::fromBt(hi)};
}

void PhysicsWorld::setIgnoreCollision(ColliderId a, ColliderId b, bool ignore) {
  Impl& w = *impl_;
  Impl::ColliderRec* ca = w.collider(a);
  Impl::ColliderRec* cb = w.collider(b);
  // Returning when the state already matches keeps each slot in a list at most once. A collider
  // can't be paired with itself.
  if (ca == nullptr || cb == nullptr || ca == cb || isIgnoringCollision(a, b) == ignore) return;
  const std::uint32_t sa = a.index1 - 1, sb = b.index1 - 1;
  if (ignore) {
    // Both lists change together; isIgnoringCollision relies on that and reads only the first
    // collider's.
    ca->ignored.push_back(sb);
    cb->ignored.push_back(sa);
  } else {
    ca->ignored.erase(std::remove(ca->ignored.begin(), ca->ignored.end(), sb), ca->ignored.end());
    cb->ignored.erase(std::remove(cb->ignored.begin(), cb->ignored.end(), sa), cb->ignored.end());
  }
  // One side is enough, as the exclusion belongs to the pair.
  w.refilter(sa);
}

bool PhysicsWorld::isIgnoringCollision(ColliderId a, ColliderId b) const {
  const Impl::ColliderRec* ca = impl_->collider(a);
  if (ca == nullptr || impl_->collider(b) == nullptr) return false;
  return std::find(ca->ignored.begin(), ca->ignored.end(), b.index1 - 1) != ca->ignored.end();
}

}  // namespace engine
