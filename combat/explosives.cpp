/*
 * Takes props and mines from the hit that sets them off to their removal. Damage, a fuse or a
 * trigger sets a flag that lets the object go off once, then timed routines start. The blast
 * methods collect colliders in a sphere, drop those behind cover and send the rest a DamageHit
 * through dispatchHit, which may call applyDamage on further props here. Polling routines wait for
 * sound or particles to end, then return marks and destroy the object; a pooled explosive is reset
 * and recycled instead. AppleFall only starts to drop.
 */
#include "combat/explosives.h"

#include <algorithm>
#include <cmath>

#include "combat/combat_events.h"
#include "combat/hit_dispatch.h"
#include "combat/weapon_effects.h"
#include "engine/core/runtime.h"

namespace kestrel {

using engine::Collider;
using engine::GameObject;
using engine::Vector3;

// The fall-off is linear: 200 damage with a 7 m radius gives 100 at 3.5 m and 0 from 7 m on.
// Writing the test as !(radius > 0) also turns away a NaN radius, and the clamp keeps distances
// past the radius from giving negative damage.
float blastDamageAt(float explosionDamage, float distance, float radius) {
  if (!(radius > 0) || !std::isfinite(distance)) return 0;
  return explosionDamage * std::clamp(1.0f - distance / radius, 0.0f, 1.0f);
}

namespace {

void setRenderersShown(GameObject& object, bool shown) {
  for (auto* r : object.getComponentsInChildren<engine::MeshRenderer>(true)) r->setEnabled(shown);
}

bool ownedBy(const Collider& c, const engine::Transform& owner) {
  return c.transform().isChildOf(owner);
}

}  // namespace

namespace {

// The pooled holders somewhere below `t` (a holder's own children are its own).
void collectPooled(const ObjectPool& pool, engine::Transform& t, std::vector<GameObject*>& out) {
  for (engine::Transform* child : t.children()) {
    // A negative entry means the object is not from the pool, so the search goes on below it.
    if (pool.entryOf(&child->gameObject()) >= 0)
      out.push_back(&child->gameObject());
    else
      collectPooled(pool, *child, out);
  }
}

}  // namespace

// Call this before destroying the object, while the marks are still below it. With no current pool
// it does nothing and the marks stay attached.
void returnMarksToPool(GameObject& object) {
  ObjectPool* pool = ObjectPool::current(object.runtime());
  if (!pool) return;
  // Marks are pooled holders somewhere below the object; collect first, as
  // recycling re-parents them.
  std::vector<GameObject*> held;
  collectPooled(*pool, object.transform(), held);
  for (GameObject* h : held) pool->recyclePooledObject(pool->entryOf(h), h);
}

// ---- ExplosiveObject ----

void ExplosiveObject::reflect(engine::TypeBuilder& t) {
  t.field("hitPoints", &ExplosiveObject::hitPoints)
      .field("explosionDamage", &ExplosiveObject::explosionDamage)
      .field("damageDelay", &ExplosiveObject::damageDelay)
      .field("blastForce", &ExplosiveObject::blastForce)
      .field("radius", &ExplosiveObject::radius)
      .field("blastMask", &ExplosiveObject::blastMask)
      .field("obstructionMask", &ExplosiveObject::obstructionMask)
      .field("objectPoolIndex", &ExplosiveObject::objectPoolIndex)
      .field("flashBang", &ExplosiveObject::flashBang)
      .field("aSource", &ExplosiveObject::aSource)
      .field("WeaponEffectsComponent", &ExplosiveObject::WeaponEffectsComponent)
      .operation("ApplyDamage", &ExplosiveObject::applyDamage)
      .operation("Detonate", &ExplosiveObject::detonate)
      .operation("DetectDestroyed", &ExplosiveObject::detectDestroyed);
}

void ExplosiveObject::awake() {
  myTransform = &transform();
  // Kept so that resetForPool can give a recycled explosive its full hit points again.
  initialHitPoints = hitPoints;
  if (!aSource) aSource = getComponent<engine::AudioSource>();
}

void ExplosiveObject::start() {
  if (!WeaponEffectsComponent) {
    if (auto* effects = runtime().findObjectOfType<WeaponEffects>())
      WeaponEffectsComponent = effects;
  }
}

// Damage adds up until hit points reach zero: with 100, two hits of 60 leave 40 and then -20,
// which sets it off. NaN is refused because hit points would become NaN and never compare as <= 0
// again; infinite damage is ignored too.
void ExplosiveObject::applyDamage(float damage) {
  if (!std::isfinite(damage)) return;
  hitPoints -= damage;
  if (hitPoints <= 0 && !detonated) {
    // Set before the routine starts, so further hits during damageDelay lower the hit points but
    // cannot start a second blast.
    detonated = true;
    startRoutine("Detonate", detonate());
  }
}

// The object stays in place, hidden, after the effect and sound, because the blast and the
// clean-up still need it. Clean-up is started last, so it cannot remove the object before blast()
// has run.
engine::TimedRoutine ExplosiveObject::detonate() {
  co_await engine::waitSeconds(damageDelay);
  if (WeaponEffects* effects = WeaponEffectsComponent.get())
    effects->explosionEffect(transform().position());
  showMesh(false);
  if (engine::AudioSource* source = aSource.get()) {
    // Pitch follows the time scale, so slow motion deepens the sound: at a scale of 0.5 the draw
    // lies between 0.375 and 0.5.
    float scale = time().timeScale();
    source->pitch = random().range(0.75f * scale, scale);
    source->play();
  }
  // Set even when there is no audio source, since detectDestroyed waits for this flag and would
  // otherwise poll for ever.
  audioPlayed = true;
  if (flashBang)
    if (CombatEvents* events = combatEvents(runtime()))
      events->flashBang(transform().position(), radius);
  blast();
  startRoutine("DetectDestroyed", detectDestroyed());
}

// Works collider by collider, so a character or prop made of several colliders can be reached
// several times. All these hits carry the same blastId, by which a receiver can tell them from
// separate blasts.
int ExplosiveObject::blast() {
  engine::Physics physics(runtime());
  const Vector3 centre = transform().position();
  const engine::Transform& self = transform();
  int damagedCount = 0;
  const uint64_t blastId = nextBlastId();
  for (Collider* c :
       physics.overlapSphere(centre, radius, blastMask, engine::QueryTriggers::Ignore)) {
    if (!c || ownedBy(*c, self)) continue;
    // Distance and line of sight are taken to the origin of the collider's object, not to the
    // nearest point of its surface.
    const Vector3 target = c->transform().position();
    const Vector3 toTarget = target - centre;
    const float distance = toTarget.magnitude();
    // The first thing along the line must be the target itself; our own
    // colliders do not count as cover.
    bool clear = distance <= engine::math::kEpsilon;
    // A target at the centre counts as clear without a ray, which also keeps the division by
    // distance below away from zero.
    if (!clear) {
      for (const auto& hit : physics.raycastAll(centre, toTarget / distance, 2 * radius,
                                                engine::Physics::kDefaultRaycastLayers,
                                                engine::QueryTriggers::Ignore)) {
        // The first hit that is not our own decides, so the loop depends on raycastAll giving hits
        // from near to far. If the ray meets nothing, clear stays false and the target is skipped.
        if (hit.collider && ownedBy(*hit.collider, self)) continue;
        clear = hit.collider.get() == c;
        break;
      }
    }
    explosionDamageAmt = blastDamageAt(explosionDamage, distance, radius);
    // Less than 1 damage is dropped together with the push: with 200 damage and a 7 m radius this
    // happens beyond about 6.965 m.
    if (!clear || explosionDamageAmt < 1) continue;
    hitCollider = c;
    hitRigidbody = c->attachedRigidbody();
    DamageHit hit;
    hit.damage = explosionDamageAmt;
    hit.attackerPosition = centre;
    hit.attacker = &gameObject();
    hit.isExplosion = true;
    hit.blastId = blastId;
    if (dispatchHit(c->gameObject(), hit, HitSource::Blast).damaged) ++damagedCount;
    // Multiplying by mass makes blastForce a push per kilogram, so light and heavy bodies are
    // thrown alike: 15 on a 2 kg body is an impulse of 30.
    if (engine::Rigidbody* body = c->attachedRigidbody(); body && radius > 0)
      body->addExplosionForce(blastForce * body->mass(), centre, radius, 3,
                              engine::ForceMode::Impulse);
  }
  // A scene object waits hidden for its sound to end, and must not block anything meanwhile.
  if (objectPoolIndex == 0)
    for (auto* own : gameObject().getComponentsInChildren<Collider>()) own->setEnabled(false);
  return damagedCount;
}

// Looks every 0.2 s and goes on once the sound has been started and is no longer playing. With no
// audio source, the first look after audioPlayed is set is enough.
engine::TimedRoutine ExplosiveObject::detectDestroyed() {
  for (;;) {
    co_await engine::waitSeconds(0.2f);
    if (!audioPlayed) continue;
    if (aSource && aSource->isPlaying()) continue;
    if (objectPoolIndex != 0) {
      // Reset before the object goes back, so that its next use does not begin already detonated.
      // With no pool to take it, it is only switched off.
      resetForPool();
      if (ObjectPool* pool = ObjectPool::current(runtime()))
        pool->recyclePooledObject(objectPoolIndex, &gameObject());
      else
        gameObject().setActive(false);
    } else {
      // Marks must leave before the destroy, while they can still be found below this object.
      returnMarksToPool(gameObject());
      engine::destroy(&gameObject());
    }
    co_return;
  }
}

// Undoes what detonation changed: the flags, hit points, renderers and colliders. With detonated
// cleared, both damage and a grenade's fuse can set the object off again.
void ExplosiveObject::resetForPool() {
  detonated = false;
  audioPlayed = false;
  hitPoints = initialHitPoints;
  showMesh(true);
  for (auto* own : gameObject().getComponentsInChildren<Collider>(true)) own->setEnabled(true);
}

void ExplosiveObject::showMesh(bool show) { setRenderersShown(gameObject(), show); }

// ---- GrenadeObject ----

void GrenadeObject::reflect(engine::TypeBuilder& t) {
  t.field("fuseTimeAmt", &GrenadeObject::fuseTimeAmt)
      .field("ExplosiveObjectComponent", &GrenadeObject::ExplosiveObjectComponent);
}

void GrenadeObject::awake() {
  if (!ExplosiveObjectComponent) ExplosiveObjectComponent = getComponent<ExplosiveObject>();
}

// The fuse counts from each enable rather than from creation, so a grenade taken from the pool
// again gets a full fuse.
void GrenadeObject::onEnable() { startTime = time().time(); }

void GrenadeObject::update() {
  ExplosiveObject* explosive = ExplosiveObjectComponent.get();
  if (!explosive || explosive->detonated) return;
  // One more than the remaining hit points is sure to bring them below zero: 100 left takes 101
  // and ends at -1. The fuse thus uses the same path as a hit, and damageDelay is added: 2 s of
  // fuse and 0.2 s of delay put the blast about 2.2 s after enable.
  if (time().time() > startTime + fuseTimeAmt) explosive->applyDamage(explosive->hitPoints + 1);
}

// ---- MineExplosion ----

void MineExplosion::reflect(engine::TypeBuilder& t) {
  t.field("WeaponEffectsComponent", &MineExplosion::WeaponEffectsComponent)
      .field("explosionDamage", &MineExplosion::explosionDamage)
      .field("damageDelay", &MineExplosion::damageDelay)
      .field("blastForce", &MineExplosion::blastForce)
      .field("explosionFX", &MineExplosion::explosionFX)
      .field("beepFx", &MineExplosion::beepFx)
      .field("isRadiusCollider", &MineExplosion::isRadiusCollider)
      .field("blastMask", &MineExplosion::blastMask)
      .field("initPosMask", &MineExplosion::initPosMask)
      .operation("ApplyDamage", &MineExplosion::applyDamage)
      .operation("Detonate", &MineExplosion::detonate)
      .operation("DetectDestroyed", &MineExplosion::detectDestroyed);
}

void MineExplosion::awake() {
  myTransform = &transform();
  source_ = getComponent<engine::AudioSource>();
}

// Root and trigger child carry the same component, so calls on either are led to the root, which
// owns the state of the explosion. A child whose parent has no MineExplosion gets itself back.
MineExplosion* MineExplosion::root() {
  if (!isRadiusCollider) return this;
  engine::Transform* parent = transform().parent();
  auto* r = parent ? parent->gameObject().getComponent<MineExplosion>() : nullptr;
  return r ? r : this;
}

// Looks at direct children only and takes the first one marked isRadiusCollider.
MineExplosion* MineExplosion::radiusPart() {
  for (engine::Transform* child : transform().children())
    if (auto* m = child->gameObject().getComponent<MineExplosion>(); m && m->isRadiusCollider)
      return m;
  return nullptr;
}

void MineExplosion::start() {
  // The root does the set-up for both parts; the child has nothing to prepare.
  if (isRadiusCollider) return;
  if (!WeaponEffectsComponent)
    if (auto* effects = runtime().findObjectOfType<WeaponEffects>())
      WeaponEffectsComponent = effects;
  // The sphere's radius is local, so it is scaled to world size: 2 with an x scale of -1.5 gives 3
  // m. The absolute value keeps a mirrored mine from getting a negative radius.
  if (MineExplosion* part = radiusPart())
    if (auto* sphere = part->getComponent<engine::SphereCollider>())
      radius = sphere->radius() * std::fabs(part->transform().lossyScale().x);
  // Settle on the ground below.
  engine::Physics physics(runtime());
  // The search follows the mine's own down direction for 2 m, so it also works for mines set on a
  // slope or wall. If only its own colliders are met, the mine stays where it was placed and
  // inPosition stays false.
  const Vector3 down = -transform().up();
  for (const auto& hit : physics.raycastAll(transform().position(), down, 2, initPosMask,
                                            engine::QueryTriggers::Ignore)) {
    if (hit.collider && ownedBy(*hit.collider, transform())) continue;
    transform().setPosition(hit.point);
    // Turns the mine's up axis onto the surface normal by the shortest rotation, applied on top of
    // the rotation it already has.
    transform().setRotation(engine::Quaternion::fromToRotation(transform().up(), hit.normal) *
                            transform().rotation());
    inPosition = true;
    break;
  }
}

// Flags the child as detonated as well as switching its sphere off, so onTriggerEnter on the child
// returns early even if it is still called.
void MineExplosion::disableRadius() {
  MineExplosion* part = radiusPart();
  if (!part) return;
  part->detonated = true;
  for (auto* c : part->gameObject().getComponents<engine::SphereCollider>()) c->setEnabled(false);
}

// Acts only on the trigger child and passes the explosion to the root. The player and characters
// set it off by layer, other objects only if they have a rigidbody, so static scenery does not.
void MineExplosion::onTriggerEnter(Collider& other) {
  if (!isRadiusCollider || detonated || other.isTrigger()) return;
  const int layer = other.gameObject().layer();
  if (layer != kLayerPlayer && layer != kLayerCharacters && !other.attachedRigidbody()) return;
  MineExplosion* mine = root();
  // Getting itself back from root() means there is no mine above this child, so there is nothing
  // to set off.
  if (mine == this || mine->detonated) return;
  detonated = true;
  mine->detonated = true;
  // Must be set before detonate() starts, since it selects the branch that beeps and waits before
  // exploding.
  mine->triggered = true;
  mine->disableRadius();
  mine->startRoutine("Detonate", mine->detonate());
  // A stepped-on mine is cleared away too once its sound is over.
  mine->startRoutine("DetectDestroyed", mine->detectDestroyed());
}

// The amount does not matter: one hit of any size sets the mine off. As triggered stays false
// here, detonate() explodes first and blasts after the delay.
void MineExplosion::applyDamage(float) {
  MineExplosion* mine = root();
  if (mine->detonated) return;
  mine->detonated = true;
  mine->disableRadius();
  mine->startRoutine("Detonate", mine->detonate());
  mine->startRoutine("DetectDestroyed", mine->detectDestroyed());
}

void MineExplosion::explode() {
  explodePos = transform().position();
  if (WeaponEffects* effects = WeaponEffectsComponent.get()) effects->explosionEffect(explodePos);
  setRenderersShown(gameObject(), false);
  const float scale = time().timeScale();
  const float pitch = random().range(0.75f * scale, scale);
  // The mine's own source is preferred. Without one, the source made by playClipAt is kept in
  // source_, so that detectDestroyed can wait for that sound too.
  if (engine::AudioSource* source = source_.get(); source && explosionFX) {
    source->clip = explosionFX;
    source->pitch = pitch;
    source->play();
  } else if (explosionFX) {
    source_ = PlayAudioAtPos::playClipAt(runtime(), explosionFX, explodePos, 1, 1, pitch);
  }
  // Set even with no clip or source, because detectDestroyed does not go on without it.
  audioPlayed = true;
}

engine::TimedRoutine MineExplosion::detonate() {
  if (triggered) {
    if (beepFx) PlayAudioAtPos::playClipAt(runtime(), beepFx, transform().position(), 1);
    co_await engine::waitSeconds(damageDelay);
    explode();
    blast();
  } else {
    explode();
    co_await engine::waitSeconds(damageDelay);
    blast();
  }
}

// Searches 1.5 times the trigger radius, so a 2 m trigger hurts targets up to 3 m away, each with
// the full explosionDamage.
int MineExplosion::blast() {
  engine::Physics physics(runtime());
  const Vector3 centre = transform().position();
  int damagedCount = 0;
  const uint64_t blastId = nextBlastId();
  for (Collider* c :
       physics.overlapSphere(centre, 1.5f * radius, blastMask, engine::QueryTriggers::Ignore)) {
    if (!c || ownedBy(*c, transform())) continue;
    // Seen from the target, the first thing on the way must be the mine.
    auto line = physics.linecast(c->transform().position(), centre, blastMask,
                                 engine::QueryTriggers::Ignore);
    // A line that meets nothing counts as clear; one that meets something other than the mine
    // first means cover.
    if (line && !(line->collider && ownedBy(*line->collider, transform()))) continue;
    DamageHit hit;
    hit.damage = explosionDamage;
    hit.attackerPosition = centre;
    hit.isExplosion = true;
    hit.blastId = blastId;
    if (dispatchHit(c->gameObject(), hit, HitSource::MineBlast).damaged) ++damagedCount;
    if (engine::Rigidbody* body = c->attachedRigidbody(); body && radius > 0)
      body->addExplosionForce(blastForce * body->mass(), centre, radius, 3,
                              engine::ForceMode::Impulse);
  }
  // The spent mine stays until its sound ends, so its box must stop blocking and taking hits.
  for (auto* box : gameObject().getComponents<engine::BoxCollider>()) box->setEnabled(false);
  return damagedCount;
}

// Started together with detonate(), so on a stepped-on mine it finds audioPlayed still false and
// keeps polling through the beep.
engine::TimedRoutine MineExplosion::detectDestroyed() {
  for (;;) {
    co_await engine::waitSeconds(0.5f);
    if (!audioPlayed) continue;
    // Only the explosion sound holds the mine back; another clip on the same source does not.
    if (source_ && source_->isPlaying() && source_->clip == explosionFX) continue;
    returnMarksToPool(gameObject());
    engine::destroy(&gameObject());
    co_return;
  }
}

// ---- BreakableObject ----

void BreakableObject::reflect(engine::TypeBuilder& t) {
  t.field("hitPoints", &BreakableObject::hitPoints)
      .field("breakParticles", &BreakableObject::breakParticles)
      .operation("ApplyDamage", &BreakableObject::applyDamage)
      .operation("CheckGone", &BreakableObject::checkGone);
}

void BreakableObject::awake() {
  myTransform = &transform();
  if (!breakParticles) breakParticles = getComponent<engine::ParticleSystem>();
}

// Non-finite damage is refused for the same reason as in ExplosiveObject. The broken flag makes
// the particles, sound and clean-up happen once, however many hits follow.
void BreakableObject::applyDamage(float damage) {
  if (!std::isfinite(damage)) return;
  hitPoints -= damage;
  if (hitPoints > 0 || broken) return;
  broken = true;
  // Emits a single burst, with emissionRate rounded to a whole number as its size: a rate of 12.5
  // gives 13 particles.
  if (engine::ParticleSystem* ps = breakParticles.get())
    ps->emit(static_cast<int>(std::lround(ps->emissionRate)));
  if (auto* source = getComponent<engine::AudioSource>()) {
    float scale = time().timeScale();
    source->pitch = random().range(0.95f * scale, scale);
    source->play();
  }
  for (auto* r : gameObject().getComponents<engine::MeshRenderer>()) r->setEnabled(false);
  for (auto* c : gameObject().getComponents<engine::BoxCollider>()) c->setEnabled(false);
  startRoutine("CheckGone", checkGone());
}

// Only the particles delay the removal, not the sound. Without a particle system the prop goes at
// the first look, after 0.1 s.
engine::TimedRoutine BreakableObject::checkGone() {
  for (;;) {
    co_await engine::waitSeconds(0.1f);
    if (breakParticles && breakParticles->isAlive()) continue;
    returnMarksToPool(gameObject());
    engine::destroy(&gameObject());
    co_return;
  }
}

// ---- AppleFall ----

void AppleFall::reflect(engine::TypeBuilder& t) {
  t.operation("ApplyDamage", &AppleFall::applyDamage);
}

void AppleFall::awake() { myTransform = &transform(); }

void AppleFall::applyDamage(float) { fall(); }

void AppleFall::onCollisionEnter(const engine::Collision&) { fall(); }

// Gravity doubles as the mark of having fallen: once it is on, later hits and touches return
// before the sound is played again. Without a rigidbody nothing happens.
void AppleFall::fall() {
  auto* body = getComponent<engine::Rigidbody>();
  if (!body || body->useGravity()) return;
  if (auto* source = getComponent<engine::AudioSource>()) {
    float scale = time().timeScale();
    source->pitch = random().range(0.75f * scale, scale);
    source->play();
  }
  body->setUseGravity(true);
  // A hanging body may be asleep in the physics engine and would not react to gravity until woken.
  body->wakeUp();
}

}  // namespace kestrel
