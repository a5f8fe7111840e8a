// Ray, line, sweep and overlap queries.

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

#include "engine/physics/internal/world_impl.h"
#include "engine/physics/physics_world.h"

namespace engine {

using Impl = PhysicsWorld::Impl;
using physics_detail::kMaxQueryDistance;

namespace {

// A hit this close to the start means the query began inside or on the collider.
constexpr btScalar kStartFraction = 1e-6f;

// Bullet reports hits as a fraction of the way from `from` to `to`; multiplying by length gives
// metres. dir has unit length.
struct QueryRay {
  btVector3 from, to;
  Vector3 dir;
  float length;
};

// Nothing for a zero-length direction, a non-positive length or non-finite input.
std::optional<QueryRay> makeRay(Vector3 origin, Vector3 direction, float maxDistance) {
  // Infinity is let through as a maximum distance, being the default in Physics, and is capped
  // below. NaN is not.
  if (!origin.isFinite() || !direction.isFinite() || std::isnan(maxDistance)) return std::nullopt;
  const Vector3 dir = direction.normalized();
  if (dir == Vector3::zero() || !(maxDistance > 0)) return std::nullopt;
  // Bullet needs a finite end point, so the length is cut to kMaxQueryDistance.
  const float length = std::min(maxDistance, kMaxQueryDistance);
  return QueryRay{bt::toBt(origin), bt::toBt(origin + dir * length), dir, length};
}

// Gathers ray hits in one of two ways: the nearest hit only, or all of them in the order Bullet
// meets them, left for raycastAll to sort.
class RayCallback final : public btCollisionWorld::RayResultCallback {
 public:
  RayCallback(const Impl& w, LayerMask mask, bool triggers, bool all)
      : w_(w), mask_(mask), triggers_(triggers), all_(all) {
    // Rays meet the front faces of level meshes only.
    m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  }

  // A coarse test of the whole object before its shape is looked at. A body may hold colliders of
  // several layers, so addSingleResult tests again for the collider actually hit.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return w_.queryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask_,
                           triggers_);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // For a compound Bullet puts the child's index in m_triangleIndex; for a mesh it is the
    // triangle. Simple shapes give no shape info, hence -1.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const std::uint32_t slot = w_.colliderSlotAt(r.m_collisionObject, child);
    // Returning the unchanged fraction makes Bullet carry on as if nothing was hit. The start
    // limit is relative to the length: 0.01 mm on a 10 m ray, 1 mm on a 1000 m one.
    if (slot == Impl::kNone || !w_.queryAcceptsSlot(slot, mask_, triggers_) ||
        r.m_hitFraction <= kStartFraction)
      return m_closestHitFraction;
    Hit h{slot, r.m_hitFraction,
          normalInWorld ? r.m_hitNormalLocal
                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal};
    // The closest fraction isn't lowered here, or Bullet would skip whatever lies behind this hit.
    if (all_) {
      hits.push_back(h);
      return m_closestHitFraction;
    }
    m_collisionObject = r.m_collisionObject;
    // Shortens the ray, so from here on Bullet reports only nearer hits and the single entry in
    // hits ends up as the nearest.
    m_closestHitFraction = r.m_hitFraction;
    hits.assign(1, h);
    return r.m_hitFraction;
  }

  struct Hit {
    std::uint32_t slot;
    btScalar fraction;
    btVector3 normal;
  };
  std::vector<Hit> hits;

 private:
  const Impl& w_;
  LayerMask mask_;
  bool triggers_;
  bool all_;
};

// Keeps the nearest hit of a moving shape. skip must be sorted for the binary search, and it is
// held by reference, so it has to outlive the callback.
class SweepCallback final : public btCollisionWorld::ConvexResultCallback {
 public:
  SweepCallback(const Impl& w, LayerMask mask, bool triggers,
                const std::vector<std::uint32_t>& skip)
      : w_(w), mask_(mask), triggers_(triggers), skip_(skip) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return w_.queryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask_,
                           triggers_);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const std::uint32_t slot = w_.colliderSlotAt(r.m_hitCollisionObject, child);
    // Colliders that the shape already overlapped at the start are passed over without shortening
    // the sweep, so it can still hit something behind them.
    if (slot == Impl::kNone || !w_.queryAcceptsSlot(slot, mask_, triggers_) ||
        std::binary_search(skip_.begin(), skip_.end(), slot) ||
        r.m_hitFraction > m_closestHitFraction)
      return m_closestHitFraction;
    found = true;
    hitSlot = slot;
    m_closestHitFraction = r.m_hitFraction;
    point = r.m_hitPointLocal;
    // The normal may come in the hit object's own axes, in which case it is turned into world
    // axes; the point is used as given.
    normal = normalInWorld
                 ? r.m_hitNormalLocal
                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }

  bool found = false;
  std::uint32_t hitSlot = Impl::kNone;
  btVector3 point{0, 0, 0}, normal{0, 0, 0};

 private:
  const Impl& w_;
  LayerMask mask_;
  bool triggers_;
  const std::vector<std::uint32_t>& skip_;
};

// Collects the colliders that touch a probe shape. One collider can give several contact points
// and so appear more than once; Impl::overlapping removes the repeats.
class OverlapCallback final : public btCollisionWorld::ContactResultCallback {
 public:
  OverlapCallback(const Impl& w, const btCollisionObject& probe, LayerMask mask, bool triggers,
                  bool stopAtFirst)
      : w_(w), probe_(probe), mask_(mask), triggers_(triggers), stopAtFirst_(stopAtFirst) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // Once something is found, the remaining objects are refused before their shapes are tested,
    // which is as early as a yes-or-no query can stop.
    if (stopAtFirst_ && !slots.empty()) return false;
    return w_.queryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask_,
                           triggers_);
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Bullet also reports points that are merely close. A positive distance means a gap, so only
    // touching or penetrating shapes count.
    if (cp.getDistance() > 0) return 0;
    // Bullet may pass the probe as either object of the pair, and the child index must come from
    // the side that isn't the probe.
    const bool probeFirst = w0->getCollisionObject() == &probe_;
    const btCollisionObjectWrapper* other = probeFirst ? w1 : w0;
    const std::uint32_t slot = w_.colliderSlotOf(other->getCollisionObject(),
                                                 other->getCollisionShape(), probeFirst ? i1 : i0);
    if (slot != Impl::kNone && w_.queryAcceptsSlot(slot, mask_, triggers_)) slots.push_back(slot);
    return 0;
  }

  std::vector<std::uint32_t> slots;

 private:
  const Impl& w_;
  const btCollisionObject& probe_;
  LayerMask mask_;
  bool triggers_;
  bool stopAtFirst_;
};

// Bullet's capsule lies along its own y axis, so it is turned from up to the line between the
// points and centred between them. For (0, 0, 0) and (4, 0, 0) the centre is (2, 0, 0) and the
// axis is x. Equal points give no axis, and the capsule stays unturned.
btTransform capsulePose(Vector3 p1, Vector3 p2) {
  const Vector3 axis = p2 - p1;
  const Quaternion turn = Quaternion::fromToRotation(Vector3::up(), axis);
  return bt::toBt((p1 + p2) * 0.5f, axis == Vector3::zero() ? Quaternion::identity() : turn);
}

// Zero is allowed: the callers raise it to kMinShapeSize. NaN, infinity and negative values make
// the query return nothing.
bool validRadius(float r) { return std::isfinite(r) && r >= 0; }

}  // namespace

bool Impl::queryAccepts(const btCollisionObject* o, LayerMask mask, bool hitTriggers) const {
  // Objects tagged with another world, or not tagged at all, are passed over.
  if (o->getUserPointer() != this) return false;
  if ((static_cast<LayerMask>(o->getBroadphaseHandle()->m_collisionFilterGroup) & mask) == 0)
    return false;
  // The index may be looked up among the colliders only for a collider object; for a body it is a
  // body slot and would pick an unrelated collider. Triggers inside a body's object are left to
  // queryAcceptsSlot.
  return hitTriggers || o->getUserIndex2() != physics_detail::kColliderObject ||
         !colliders[static_cast<std::size_t>(o->getUserIndex())].trigger;
}

bool Impl::queryAcceptsSlot(std::uint32_t slot, LayerMask mask, bool hitTriggers) const {
  const ColliderRec& c = colliders[slot];
  return (layerBit(c.layer) & mask) != 0 && (hitTriggers || !c.trigger);
}

// Fills in whose hit it is. The point, normal and distance are left for the caller, as they depend
// on the kind of query.
QueryHit Impl::makeHit(std::uint32_t slot) const {
  const ColliderRec& c = colliders[slot];
  QueryHit h;
  h.collider = colliderId(slot);
  h.body = c.bodySlot == kNone ? BodyId{} : bodyId(c.bodySlot);
  h.isTrigger = c.trigger;
  h.userData = c.userData;
  return h;
}

std::vector<std::uint32_t> Impl::overlapping(const btConvexShape& shape, const btTransform& pose,
                                             LayerMask mask, bool hitTriggers, bool stopAtFirst) {
  // The probe is a temporary that is never added to the world, so it can't be found by the query
  // itself. contactTest needs only its shape and pose.
  btCollisionObject probe;
  probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
  probe.setWorldTransform(pose);
  OverlapCallback cb(*this, probe, mask, hitTriggers, stopAtFirst);
  world->contactTest(&probe, cb);
  // Sorting brings repeats together for unique, and sweep depends on the order for its binary
  // search. Results therefore come by slot, not by distance.
  std::sort(cb.slots.begin(), cb.slots.end());
  cb.slots.erase(std::unique(cb.slots.begin(), cb.slots.end()), cb.slots.end());
  // The slots are a member of the local callback, not a local themselves, so without the move they
  // would be copied.
  return std::move(cb.slots);
}

std::optional<QueryHit> Impl::sweep(const btConvexShape& shape, const btTransform& start,
                                    Vector3 direction, float maxDistance, LayerMask mask,
                                    bool hitTriggers) {
  // Checks direction and distance as well. Callers make sure beforehand that the start position is
  // finite.
  const auto ray = makeRay(bt::fromBt(start.getOrigin()), direction, maxDistance);
  if (!ray) return std::nullopt;
  // What the shape starts in is not a hit.
  const std::vector<std::uint32_t> skip = overlapping(shape, start, mask, hitTriggers, false);
  // The end keeps the start's rotation, so the shape slides along without turning.
  btTransform end = start;
  end.setOrigin(ray->to);
  SweepCallback cb(*this, mask, hitTriggers, skip);
  world->convexSweepTest(&shape, start, end, cb);
  if (!cb.found) return std::nullopt;
  QueryHit h = makeHit(cb.hitSlot);
  h.point = bt::fromBt(cb.point);
  Vector3 n = bt::fromBt(cb.normal).normalized();
  // Flipped if needed so that the normal faces against the motion, whichever side Bullet reported.
  if (Vector3::dot(n, ray->dir) > 0) n = -n;
  h.normal = n;
  // This is how far the shape travels before contact, not the distance to the contact point: a
  // fraction of 0.25 over 20 m gives 5 m.
  h.distance = cb.m_closestHitFraction * ray->length;
  return h;
}

std::optional<QueryHit> PhysicsWorld::raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                              LayerMask mask, QueryTriggers triggers) const {
  const auto ray = makeRay(origin, direction, maxDistance);
  if (!ray) return std::nullopt;
  // resolveTriggers settles the UseWorldSetting choice once, so the callback works with a plain
  // yes or no.
  RayCallback cb(*impl_, mask, impl_->resolveTriggers(triggers), false);
  impl_->world->rayTest(ray->from, ray->to, cb);
  if (cb.hits.empty()) return std::nullopt;
  const auto& raw = cb.hits.front();
  QueryHit h = impl_->makeHit(raw.slot);
  h.distance = raw.fraction * ray->length;
  // Computed from the origin and distance, so the three values in the result agree with one
  // another.
  h.point = origin + ray->dir * h.distance;
  h.normal = bt::fromBt(raw.normal).normalized();
  return h;
}

std::vector<QueryHit> PhysicsWorld::raycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                               LayerMask mask, QueryTriggers triggers) const {
  const auto ray = makeRay(origin, direction, maxDistance);
  if (!ray) return {};
  RayCallback cb(*impl_, mask, impl_->resolveTriggers(triggers), true);
  impl_->world->rayTest(ray->from, ray->to, cb);
  // Nearest first, one hit per collider (a mesh can be crossed more than once).
  std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) {
    // Equal distances are ordered by slot, so the result doesn't depend on the order in which
    // Bullet visited the objects.
    return a.fraction != b.fraction ? a.fraction < b.fraction : a.slot < b.slot;
  });
  std::vector<QueryHit> out;
  std::vector<std::uint32_t> seen;
  for (const auto& raw : cb.hits) {
    // As the hits are sorted, the first one met for a collider is its nearest, and that is the one
    // kept.
    if (std::find(seen.begin(), seen.end(), raw.slot) != seen.end()) continue;
    seen.push_back(raw.slot);
    QueryHit h = impl_->makeHit(raw.slot);
    h.distance = raw.fraction * ray->length;
    h.point = origin + ray->dir * h.distance;
    h.normal = bt::fromBt(raw.normal).normalized();
    out.push_back(h);
  }
  return out;
}

std::optional<QueryHit> PhysicsWorld::linecast(Vector3 start, Vector3 end, LayerMask mask,
                                               QueryTriggers triggers) const {
  // raycast normalises the direction, so the segment's length is passed on as the limit. Equal end
  // points give a zero direction and so no hit.
  return raycast(start, end - start, Vector3::distance(start, end), mask, triggers);
}

std::optional<QueryHit> PhysicsWorld::sphereCast(Vector3 origin, float radius, Vector3 direction,
                                                 float maxDistance, LayerMask mask,
                                                 QueryTriggers triggers) const {
  // The origin is checked before it goes into a transform; makeRay checks the direction and
  // distance later, inside sweep.
  if (!validRadius(radius) || !origin.isFinite()) return std::nullopt;
  const btSphereShape sphere(std::max(radius, physics_detail::kMinShapeSize));
  return impl_->sweep(sphere, bt::translation(origin), direction, maxDistance, mask,
                      impl_->resolveTriggers(triggers));
}

std::optional<QueryHit> PhysicsWorld::capsuleCast(Vector3 point1, Vector3 point2, float radius,
                                                  Vector3 direction, float maxDistance,
                                                  LayerMask mask, QueryTriggers triggers) const {
  if (!validRadius(radius) || !point1.isFinite() || !point2.isFinite()) return std::nullopt;
  // Bullet measures a capsule's height between the centres of its end spheres, which is just the
  // distance between the points. Points 1 m apart with radius 0.5 make a capsule 2 m long in all.
  const btCapsuleShape capsule(std::max(radius, physics_detail::kMinShapeSize),
                               Vector3::distance(point1, point2));
  return impl_->sweep(capsule, capsulePose(point1, point2), direction, maxDistance, mask,
                      impl_->resolveTriggers(triggers));
}

bool PhysicsWorld::checkCapsule(Vector3 point1, Vector3 point2, float radius, LayerMask mask,
                                QueryTriggers triggers) const {
  if (!validRadius(radius) || !point1.isFinite() || !point2.isFinite()) return false;
  const btCapsuleShape capsule(std::max(radius, physics_detail::kMinShapeSize),
                               Vector3::distance(point1, point2));
  // Only whether the list is empty matters here, so the search may stop at the first collider
  // found.
  return !impl_
              ->overlapping(capsule, capsulePose(point1, point2), mask,
                            impl_->resolveTriggers(triggers), true)
              .empty();
}

std::vector<ColliderId> PhysicsWorld::overlapSphere(Vector3 centre, float radius, LayerMask mask,
                                                    QueryTriggers triggers) const {
  if (!validRadius(radius) || !centre.isFinite()) return {};
  const btSphereShape sphere(std::max(radius, physics_detail::kMinShapeSize));
  // The slots come back without repeats, so each collider appears once, in slot order and not by
  // nearness.
  const auto slots = impl_->overlapping(sphere, bt::translation(centre), mask,
                                        impl_->resolveTriggers(triggers), false);
  std::vector<ColliderId> out;
  out.reserve(slots.size());
  for (std::uint32_t s : slots) out.push_back(impl_->colliderId(s));
  return out;
}

}  // namespace engine
