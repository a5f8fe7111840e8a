/*
 * Turns one call of fire() into a burst of ray shots. The first shot clears doneShooting and
 * enables the component, and update() then repeats fire() until the burst is complete or the
 * brain's target is no longer valid. shootStartTime paces the shots and the muzzle flash. Each
 * shot aims from the brain's lastVisibleTargetPosition, and the nearest hit outside the character
 * goes to strike().
 */
#include "enemies/framework/npc_attack.h"

#include <algorithm>

#include "combat/combat_events.h"
#include "combat/hit_dispatch.h"
#include "combat/weapon_effects.h"
#include "enemies/framework/framework_ai.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace kestrel {

using engine::GameObject;

namespace {
constexpr int kLayerLean = 20;
}

void NpcAttack::reflect(engine::TypeBuilder& t) {
  t.field("inaccuracy", &NpcAttack::inaccuracy)
      .field("fireRate", &NpcAttack::fireRate)
      .field("burstShots", &NpcAttack::burstShots)
      .field("randomShots", &NpcAttack::randomShots)
      .field("force", &NpcAttack::force)
      .field("damage", &NpcAttack::damage)
      .field("isMeleeAttack", &NpcAttack::isMeleeAttack)
      .field("muzzleFlash", &NpcAttack::muzzleFlash)
      .field("tracer", &NpcAttack::tracer)
      .field("tracerTime", &NpcAttack::tracerTime)
      .field("firesnd", &NpcAttack::firesnd)
      .field("fireFxRandPitch", &NpcAttack::fireFxRandPitch);
}

void NpcAttack::onEnable() {
  if (!AIComponent) AIComponent = getComponent<FrameworkAi>();
  if (!aSource) aSource = getComponent<engine::AudioSource>();
  // Puts the last shot far enough back that the first one need not wait: at time 0 and a rate of
  // 0.097 it lies at -0.194.
  shootStartTime = -2 * fireRate;
}

void NpcAttack::update() {
  const float now = time().time();
  if (now > shootStartTime + fireRate) shooting = false;
  FrameworkAi* brain = AIComponent.get();
  // The shot from fire() counts too: burstShots 3 with randShotsAmt 2 makes five in all, and 0
  // with 0 leaves that single shot.
  const bool burstOver = doneShooting || shotsFired >= burstShots + randShotsAmt;
  if (burstOver || !brain || !brain->targetValid()) {
    shotsFired = 0;
    doneShooting = true;
    randBurstState = false;
    return;
  }
  fire();
  if (!randBurstState) {
    // Drawn once per burst; the upper bound is left out, so randomShots 3 adds 0 to 2.
    randShotsAmt = randomShots > 0 ? random().range(0, randomShots) : 0;
    randBurstState = true;
  }
}

void NpcAttack::fire() {
  const float now = time().time();
  // Calls made while `shooting` is set fire nothing, so update() can call this every frame and
  // still keep to fireRate.
  if (!shooting) {
    fireOneShot();
    shootStartTime = now;
    shooting = true;
    doneShooting = false;
  } else if (now > shootStartTime + fireRate) {
    shooting = false;
  }
}

engine::Vector3 NpcAttack::aimPoint(engine::Vector3 aim, engine::Vector3 from, float inaccuracy,
                                    engine::Vector3 offset, float raise) {
  // Up close the shot gets neither scatter nor raise. Farther off the scatter is in metres, not
  // degrees: inaccuracy 0.5 moves the point by up to 0.5 on each axis at any distance.
  if (engine::Vector3::distance(from, aim) <= 2.5f) return aim;
  return aim + offset * inaccuracy + engine::Vector3{0, raise, 0};
}

void NpcAttack::fireOneShot() {
  FrameworkAi* brain = AIComponent.get();
  if (!brain) return;
  engine::Random& r = random();
  const engine::Vector3 offset{r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f)};
  const bool atStandingPlayer = !brain->TargetAIComponent && !brain->playerCrouched();
  targetPos = aimPoint(brain->lastVisibleTargetPosition, transform().position(), inaccuracy, offset,
                       atStandingPlayer ? brain->targetEyeHeight : 0);
  const engine::Vector3 rayOrigin =
      transform().position() + engine::Vector3{0, brain->eyeHeight, 0};
  const engine::Vector3 toTarget = targetPos - rayOrigin;
  const float range = toTarget.magnitude();
  if (range > engine::math::kEpsilon) {
    const engine::Vector3 dir = toTarget / range;
    WeaponEffects* effects = WeaponEffects::current(runtime());
    if (GameObject* flash = muzzleFlash.get(); flash && effects)
      effects->bulletTracers(dir, flash->transform().position(), -3, 0, false);
    engine::Physics physics(runtime());
    // The ray ends at targetPos, so nothing behind the aim point is hit; with no hit the tracer
    // ends there too.
    auto hits = physics.raycastAll(rayOrigin, dir, range, brain->searchMask,
                                   engine::QueryTriggers::Collide);
    // The loop strikes the first hit it accepts, so without this order a shot could pass through a
    // wall.
    std::ranges::sort(hits, {}, &engine::RaycastHit::distance);
    engine::Vector3 end = targetPos;
    for (const engine::RaycastHit& hit : hits) {
      GameObject* other = hit.gameObject.get();
      if (!other || other->transform().isChildOf(transform())) continue;
      end = hit.point;
      strike(hit, dir, effects);
      break;
    }
    if (GameObject* flash = muzzleFlash.get()) showTracer(flash->transform().position(), end);
  }
  // Dividing by the source's volume cancels it out: 0.5 gives a scale of 1.6, and so 0.8 again.
  // The test above zero guards that division.
  if (engine::AudioSource* source = aSource.get(); source && firesnd && source->volume > 0) {
    source->pitch = r.range(fireFxRandPitch, 1.0f);
    source->playOneShot(firesnd, 0.8f / source->volume);
  }
  mFlashState = true;
  ++shotsFired;
  setEnabled(true);
}

void NpcAttack::strike(const engine::RaycastHit& hit, engine::Vector3 dir, WeaponEffects* effects) {
  GameObject& other = *hit.gameObject;
  // Scaled so that the push does not depend on the physics step: force 20 gives 10 at 0.02 s and
  // 20 at 0.01 s, the same impulse over one step.
  if (engine::Rigidbody* body = hit.rigidbody.get())
    body->addForceAtPosition(dir * (force / (time().fixedDeltaTime() * 100)), hit.point);
  const bool atPlayer = other.layer() == kLayerPlayer || other.layer() == kLayerLean;
  if (effects && !atPlayer) {
    effects->impactEffects(hit.collider.get(), hit.point, true, isMeleeAttack, hit.normal);
    // Walls and props keep a mark as they do from the player's shots; bodies do not.
    if (hit.collider && !hit.collider->isTrigger() && !other.compareTag("Flesh"))
      effects->bulletMarks(hit, isMeleeAttack);
  }
  // `damage` is the lower bound: 10 deals between 10 and 20.
  damageAmt = random().range(damage, 2 * damage);
  if (atPlayer) {
    if (CombatEvents* events = combatEvents(runtime())) events->playerHurt(other, damageAmt);
    return;
  }
  DamageHit shot;
  shot.damage = damageAmt;
  shot.attackerPosition = transform().position();
  shot.attacker = &gameObject();
  shot.isMelee = isMeleeAttack;
  // The effects above went first: the hit may destroy what it met.
  dispatchHit(other, shot, HitSource::NpcShot);
}

void NpcAttack::showTracer(engine::Vector3 from, engine::Vector3 to) {
  engine::LineRenderer* line = tracer.get();
  if (!line || !from.isFinite() || !to.isFinite()) return;
  line->useWorldSpace = true;
  line->positions = {from, to};
  line->gameObject().setActive(true);
  tracerShownTime_ = time().time();
}

void NpcAttack::lateUpdate() {
  if (engine::LineRenderer* line = tracer.get();
      line && line->gameObject().activeSelf() && time().time() - tracerShownTime_ >= tracerTime)
    line->gameObject().setActive(false);
  GameObject* flash = muzzleFlash.get();
  if (!flash) return;
  // The flash lasts a third of the shot interval, about 0.03 s at 0.097. mFlashState is raised by
  // each shot and lowered once the flash has been restarted, so it restarts once per shot.
  if (time().time() - shootStartTime < 0.33f * fireRate) {
    if (mFlashState) {
      // A new shot restarts the flash.
      flash->setActive(false);
      flash->setActive(true);
      mFlashState = false;
    }
  } else if (!mFlashState) {
    flash->setActive(false);
  }
}

}  // namespace kestrel
