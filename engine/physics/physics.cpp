/*
 * Answers physics queries in terms of components instead of world handles. Each spatial query
 * first syncs transforms, then runs on the PhysicsWorld, and those that report hits map the stored
 * user data back to a Collider, through convert() for casts. Collision rules and global settings
 * are passed to the same world without a sync, so they act on everything that shares it.
 */
#include "engine/physics/physics.h"

#include "engine/physics/physics_system.h"

namespace engine {

Physics::Physics(Runtime& runtime) : system_(runtime.system<PhysicsSystem>()) {}

// Returns an empty result both for a miss and for a hit whose user data leads to no Collider, so
// callers cannot tell the two apart.
std::optional<RaycastHit> Physics::convert(const std::optional<QueryHit>& hit) {
  if (!hit) return std::nullopt;
  Collider* c = PhysicsSystem::colliderOf(hit->userData);
  if (c == nullptr) return std::nullopt;
  RaycastHit out;
  out.point = hit->point;
  out.normal = hit->normal;
  out.distance = hit->distance;
  out.collider = c;
  // Null when the collider is static, so callers must test it; the collider and gameObject are set
  // for each hit returned.
  out.rigidbody = c->attachedRigidbody();
  out.gameObject = &c->gameObject();
  return out;
}

std::optional<RaycastHit> Physics::raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                           LayerMask mask, QueryTriggers triggers) {
  // Has to come before the cast, which would otherwise test poses older than the latest transform
  // writes.
  system_.syncTransforms();
  return convert(system_.world().raycast(origin, direction, maxDistance, mask, triggers));
}

std::vector<RaycastHit> Physics::raycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            LayerMask mask, QueryTriggers triggers) {
  system_.syncTransforms();
  std::vector<RaycastHit> out;
  // Hits without a Collider are skipped, so the list can be shorter than the world's; the rest
  // keep the world's order.
  for (const QueryHit& h :
       system_.world().raycastAll(origin, direction, maxDistance, mask, triggers))
    if (auto hit = convert(h)) out.push_back(*hit);
  return out;
}

std::optional<RaycastHit> Physics::linecast(Vector3 start, Vector3 end, LayerMask mask,
                                            QueryTriggers triggers) {
  system_.syncTransforms();
  return convert(system_.world().linecast(start, end, mask, triggers));
}

std::optional<RaycastHit> Physics::sphereCast(Vector3 origin, float radius, Vector3 direction,
                                              float maxDistance, LayerMask mask,
                                              QueryTriggers triggers) {
  system_.syncTransforms();
  return convert(
      system_.world().sphereCast(origin, radius, direction, maxDistance, mask, triggers));
}

std::optional<RaycastHit> Physics::capsuleCast(Vector3 point1, Vector3 point2, float radius,
                                               Vector3 direction, float maxDistance, LayerMask mask,
                                               QueryTriggers triggers) {
  system_.syncTransforms();
  return convert(
      system_.world().capsuleCast(point1, point2, radius, direction, maxDistance, mask, triggers));
}

bool Physics::checkCapsule(Vector3 point1, Vector3 point2, float radius, LayerMask mask,
                           QueryTriggers triggers) {
  system_.syncTransforms();
  // The world's answer is returned as it is, with no lookup of a Collider, unlike in the queries
  // that return hits.
  return system_.world().checkCapsule(point1, point2, radius, mask, triggers);
}

std::vector<Collider*> Physics::overlapSphere(Vector3 centre, float radius, LayerMask mask,
                                              QueryTriggers triggers) {
  system_.syncTransforms();
  std::vector<Collider*> out;
  PhysicsWorld& w = system_.world();
  // The world reports ids only, so each is turned into its user data and then into a component;
  // ids that lead to none are left out.
  for (ColliderId id : w.overlapSphere(centre, radius, mask, triggers))
    if (Collider* c = PhysicsSystem::colliderOf(w.colliderUserData(id))) out.push_back(c);
  return out;
}

void Physics::ignoreCollision(Collider& a, Collider& b, bool ignore) {
  // The pair is recorded by id, so both colliders must exist in the world first. If either cannot
  // be created the call has no effect on the pair, and when `a` fails `b` is not tried.
  if (!system_.ensureCreated(a) || !system_.ensureCreated(b)) return;
  system_.world().setIgnoreCollision(a.colliderId(), b.colliderId(), ignore);
}

bool Physics::getIgnoreCollision(Collider& a, Collider& b) {
  // Creates nothing, unlike ignoreCollision(), so the ids passed here can be null for colliders
  // the world has not seen.
  return system_.world().isIgnoringCollision(a.colliderId(), b.colliderId());
}

void Physics::ignoreLayerCollision(int layerA, int layerB, bool ignore) {
  // The world stores whether layers collide, the opposite sense: ignore = true is passed as false,
  // and the getter below negates it back.
  system_.world().setLayerCollision(layerA, layerB, !ignore);
}

bool Physics::getIgnoreLayerCollision(int layerA, int layerB) {
  return !system_.world().layersCollide(layerA, layerB);
}

Vector3 Physics::gravity() { return system_.world().gravity(); }
void Physics::setGravity(Vector3 gravity) { system_.world().setGravity(gravity); }
bool Physics::queriesHitTriggers() { return system_.world().queriesHitTriggers(); }
void Physics::setQueriesHitTriggers(bool hit) { system_.world().setQueriesHitTriggers(hit); }

// Collider itself is absent because its localShape() is pure virtual and it cannot be
// instantiated. A new concrete shape needs its own line here.
void registerPhysicsTypes() {
  TypeRegistry& r = TypeRegistry::global();
  r.ensure<BoxCollider>();
  r.ensure<SphereCollider>();
  r.ensure<CapsuleCollider>();
  r.ensure<MeshCollider>();
  r.ensure<Rigidbody>();
}

}  // namespace engine
