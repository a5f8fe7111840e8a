// The fixed step, contact materials and the contact and trigger events.

#include <algorithm>

#include "engine/physics/internal/world_impl.h"
#include "engine/physics/physics_world.h"

namespace engine {

using Impl = PhysicsWorld::Impl;

namespace {

// When the two materials name different modes, the one with the larger enum value decides, so the
// result does not depend on which collider comes first. With 0.6 and 0.4, Average gives 0.5,
// Minimum 0.4, Multiply 0.24 and Maximum 0.6. A mode outside the four cases falls through to a.
float combine(float a, float b, CombineMode ma, CombineMode mb) {
  switch (std::max(ma, mb)) {
    case CombineMode::Average:
      return (a + b) * 0.5f;
    case CombineMode::Minimum:
      return std::min(a, b);
    case CombineMode::Multiply:
      return a * b;
    case CombineMode::Maximum:
      return std::max(a, b);
  }
  return a;
}

// Velocity of the object's surface at a world point, spin included. Bullet wants the point as an
// offset from the centre of mass, hence the subtraction. Anything that is not a rigid body counts
// as standing still.
btVector3 velocityAt(const btCollisionObject* o, const btVector3& worldPoint) {
  const btRigidBody* rb = btRigidBody::upcast(o);
  if (rb == nullptr) return {0, 0, 0};
  return rb->getVelocityInLocalPoint(worldPoint - rb->getCenterOfMassPosition());
}

}  // namespace

// Requires the user index of rb to be its slot in bodies. Dividing by 1 + drag * dt slows a body
// without ever reversing it, however large the drag: speed 10 with drag 0.5 and dt 0.02 becomes 10
// / 1.01, about 9.9. Spin is damped first and clamped after, so the limit applies to the final
// value.
void Impl::applyDragAndLimits(btRigidBody& rb, btScalar dt) {
  const BodyRec& b = bodies[static_cast<std::size_t>(rb.getUserIndex())];
  if (b.drag > 0) rb.setLinearVelocity(rb.getLinearVelocity() / (1 + b.drag * dt));
  btVector3 w = rb.getAngularVelocity();
  if (b.angularDrag > 0) w /= 1 + b.angularDrag * dt;
  const btScalar len = w.length();
  // Scales the whole vector, which keeps the spin axis. A length of zero never gets here unless
  // the limit is negative, so the division is normally by a positive number.
  if (len > b.maxAngularVelocity) w *= b.maxAngularVelocity / len;
  rb.setAngularVelocity(w);
}

// Bullet knows one friction per object; the engine's materials have static
// and dynamic friction with combine rules, so every contact point gets its
// coefficients just before the solver reads them.
void Impl::updateContactMaterials() {
  const int count = dispatcher->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // The solver does not push such pairs apart, so their coefficients would have no use.
    if (!o0->hasContactResponse() || !o1->hasContactResponse()) continue;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      btManifoldPoint& p = m->getContactPoint(j);
      const std::uint32_t a = colliderSlotAt(o0, p.m_index0);
      const std::uint32_t b = colliderSlotAt(o1, p.m_index1);
      if (a == kNone || b == kNone) continue;
      const PhysicMaterial& ma = colliders[a].material;
      const PhysicMaterial& mb = colliders[b].material;
      btVector3 rel =
          velocityAt(o0, p.getPositionWorldOnA()) - velocityAt(o1, p.getPositionWorldOnB());
      // Takes out the part along the normal, leaving the slip along the surface. A relative
      // velocity of (3, -2, 0) on a normal of (0, 1, 0) leaves (3, 0, 0), so a straight drop onto
      // a floor does not count as sliding.
      rel -= p.m_normalWorldOnB * rel.dot(p.m_normalWorldOnB);
      const bool sliding = rel.length2() > physics_detail::kStaticFrictionSpeed *
                                               physics_detail::kStaticFrictionSpeed;
      p.m_combinedFriction = sliding ? combine(ma.dynamicFriction, mb.dynamicFriction,
                                               ma.frictionCombine, mb.frictionCombine)
                                     : combine(ma.staticFriction, mb.staticFriction,
                                               ma.frictionCombine, mb.frictionCombine);
      p.m_combinedRestitution =
          combine(ma.bounciness, mb.bounciness, ma.bounceCombine, mb.bounceCombine);
    }
  }
}

// Reads the collider and body records as they are now, so both slots must still be filled in. The
// velocity is that of A minus that of B, taken from before the solver ran, so an impact shows its
// approach speed and not the rebound. A side without a body counts as velocity zero and gets a
// null body id.
ContactEvent Impl::makeContactEvent(const Touch& t) const {
  ContactEvent e;
  const ColliderRec& a = colliders[t.slotA];
  const ColliderRec& b = colliders[t.slotB];
  e.colliderA = colliderId(t.slotA);
  e.colliderB = colliderId(t.slotB);
  e.bodyA = a.bodySlot == kNone ? BodyId{} : bodyId(a.bodySlot);
  e.bodyB = b.bodySlot == kNone ? BodyId{} : bodyId(b.bodySlot);
  e.userDataA = a.userData;
  e.userDataB = b.userData;
  const btVector3 va =
      a.bodySlot == kNone ? btVector3(0, 0, 0) : bodies[a.bodySlot].stepStartVelocity;
  const btVector3 vb =
      b.bodySlot == kNone ? btVector3(0, 0, 0) : bodies[b.bodySlot].stepStartVelocity;
  e.relativeVelocity = bt::fromBt(va - vb);
  e.pointCount = t.pointCount;
  e.points = t.points;
  return e;
}

TriggerEvent Impl::makeTriggerEvent(const Touch& t) const {
  // The trigger side first; with two triggers the lower id.
  const bool swap = !colliders[t.slotA].trigger;
  const std::uint32_t ts = swap ? t.slotB : t.slotA;
  const std::uint32_t os = swap ? t.slotA : t.slotB;
  const ColliderRec& tc = colliders[ts];
  const ColliderRec& oc = colliders[os];
  TriggerEvent e;
  e.trigger = colliderId(ts);
  e.other = colliderId(os);
  e.triggerBody = tc.bodySlot == kNone ? BodyId{} : bodyId(tc.bodySlot);
  e.otherBody = oc.bodySlot == kNone ? BodyId{} : bodyId(oc.bodySlot);
  e.triggerUserData = tc.userData;
  e.otherUserData = oc.userData;
  return e;
}

// Ends each touch that involves this slot. It must run while the collider's record is still
// intact, because the events copy ids and user data from it. The ends go to the pending lists,
// since step() clears the ordinary ones before anyone could read them. Erasing keeps the remaining
// touches sorted, which the merge in gatherEvents() needs.
void Impl::dropTouches(std::uint32_t slot) {
  auto gone = [slot](const Touch& t) { return t.slotA == slot || t.slotB == slot; };
  for (const Touch& t : touches) {
    if (!gone(t)) continue;
    if (t.trigger) {
      pendingTriggerEnd.push_back(makeTriggerEvent(t));
    } else {
      Touch ended = t;
      ended.pointCount = 0;
      pendingContactEnd.push_back(makeContactEvent(ended));
    }
  }
  touches.erase(std::remove_if(touches.begin(), touches.end(), gone), touches.end());
}

// Rebuilds the list of touching pairs from Bullet's manifolds, sorts it by key, folds duplicates
// together and compares it with the list of the step before to tell begin, stay and end apart. The
// new list then becomes touches, the base for the next call.
void Impl::gatherEvents() {
  std::vector<Touch> now;
  const int count = dispatcher->getNumManifolds();
  now.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      const std::uint32_t a = colliderSlotAt(o0, p.m_index0);
      const std::uint32_t b = colliderSlotAt(o1, p.m_index1);
      if (a == kNone || b == kNone || !pairAllowed(a, b)) continue;
      const bool trigger = colliders[a].trigger || colliders[b].trigger;
      // Trigger overlap is exact; solid pairs keep a small margin so resting
      // contacts do not blink out.
      if (p.getDistance() > (trigger ? 0.0f : physics_detail::kContactOffset)) continue;
      // The lower slot becomes side A, so a pair gets the same key whichever order Bullet reports
      // it in. Slots 5 and 3 as a solid pair give (3 << 33) | (5 << 1) | 0. The trigger flag in
      // the lowest bit makes a pair that changes from solid to trigger end as a contact and begin
      // as a trigger.
      const bool swap = a > b;
      const std::uint32_t lo = swap ? b : a, hi = swap ? a : b;
      const std::uint64_t key =
          (std::uint64_t{lo} << 33) | (std::uint64_t{hi} << 1) | (trigger ? 1u : 0u);
      if (now.empty() || now.back().key != key) {
        Touch t;
        t.key = key;
        t.slotA = lo;
        t.slotB = hi;
        t.trigger = trigger;
        now.push_back(t);
      }
      Touch& t = now.back();
      // Points past the limit are dropped, but the pair still counts as touching. After the flip
      // the stored normal points from side B toward side A.
      if (t.pointCount < kMaxContactPoints) {
        // Bullet's normal points from object 1 toward object 0.
        const btVector3 n = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
        t.points[static_cast<std::size_t>(t.pointCount++)] = {
            bt::fromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f), bt::fromBt(n),
            p.getDistance()};
      }
    }
  }
  std::stable_sort(now.begin(), now.end(),
                   [](const Touch& x, const Touch& y) { return x.key < y.key; });
  // One entry per pair: a pair can span several manifolds.
  std::size_t out = 0;
  // Sorting has put equal keys side by side, so one pass can compact the list in place; out never
  // runs ahead of i. Points of a repeated pair are appended until the limit is reached.
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (out > 0 && now[out - 1].key == now[i].key) {
      Touch& into = now[out - 1];
      for (int k = 0; k < now[i].pointCount && into.pointCount < kMaxContactPoints; ++k)
        into.points[static_cast<std::size_t>(into.pointCount++)] =
            now[i].points[static_cast<std::size_t>(k)];
    } else {
      now[out++] = now[i];
    }
  }
  now.resize(out);

  auto begin = [this](const Touch& t) {
    if (t.trigger) {
      triggerBegin.push_back(makeTriggerEvent(t));
    } else {
      contactBegin.push_back(makeContactEvent(t));
    }
  };
  auto stay = [this](const Touch& t) {
    if (t.trigger) {
      triggerStay.push_back(makeTriggerEvent(t));
    } else {
      contactStay.push_back(makeContactEvent(t));
    }
  };
  auto end = [this](const Touch& t) {
    if (t.trigger) {
      triggerEnd.push_back(makeTriggerEvent(t));
    } else {
      Touch ended = t;
      ended.pointCount = 0;
      contactEnd.push_back(makeContactEvent(ended));
    }
  };
  // Walks two lists sorted by key. With old keys 10 and 20 and new keys 20 and 30, 10 ends, 20
  // stays and 30 begins. A stay is built from the new entry, so it carries this step's points.
  std::size_t i = 0, j = 0;
  while (i < touches.size() || j < now.size()) {
    if (j == now.size() || (i < touches.size() && touches[i].key < now[j].key)) {
      end(touches[i++]);
    } else if (i == touches.size() || now[j].key < touches[i].key) {
      begin(now[j++]);
    } else {
      stay(now[j++]);
      ++i;
    }
  }
  touches = std::move(now);
}

void PhysicsWorld::step() {
  Impl& w = *impl_;
  w.contactBegin.clear();
  w.contactStay.clear();
  w.contactEnd.clear();
  w.triggerBegin.clear();
  w.triggerStay.clear();
  w.triggerEnd.clear();
  // The lists were cleared just above, so the swap also leaves the pending ones empty. Ends
  // collected between steps come first, and gatherEvents() appends its own after them.
  w.contactEnd.swap(w.pendingContactEnd);
  w.triggerEnd.swap(w.pendingTriggerEnd);

  // Must come before the simulation, which overwrites the velocities that makeContactEvent()
  // reports.
  for (auto& b : w.bodies)
    if (b.alive && b.inWorld) b.stepStartVelocity = b.rb->getLinearVelocity();

  // With zero substeps Bullet advances once by exactly the given time, with no accumulator and no
  // interpolation.
  w.world->stepSimulation(w.fixedTimeStep, 0, w.fixedTimeStep);

  // Bullet refreshes bounding boxes before it moves bodies, so queries made
  // between steps would see the old places without this.
  for (auto& b : w.bodies) {
    if (!b.alive || !b.inWorld || b.kinematic) continue;
    w.world->updateSingleAabb(b.rb.get());
    w.syncAttachedTriggers(b);
  }
  w.gatherEvents();
}

// Results of the latest step(). Touches dropped since then are not in here yet; they appear as
// ends after the next one.
ContactEvents PhysicsWorld::contactEvents() const {
  return {impl_->contactBegin, impl_->contactStay, impl_->contactEnd};
}

TriggerEvents PhysicsWorld::triggerEvents() const {
  return {impl_->triggerBegin, impl_->triggerStay, impl_->triggerEnd};
}

}  // namespace engine
