/*
 * Carries a character from its first wound to a ragdoll or a separate corpse. applyDamage() lowers
 * the hit points, stores the blow's direction and origin, and on death chooses by the number of
 * rigidbodies gathered in onEnable(): two or more become a ragdoll, fewer are replaced by a corpse
 * template. The ragdoll path raises a flag that update() acts on and starts a delayed push, while
 * the corpse path does its work at once and destroys the living object. Either path can arm a
 * RemoveBody, which deletes the remains after a set time.
 */
#include "combat/character_damage.h"

#include <cmath>

#include "combat/combat_events.h"
#include "combat/damage_hit.h"
#include "combat/object_pool.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"
#include "engine/ui/minimap.h"

namespace kestrel {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vector3;

namespace {

// RemoveBody and die() share this text, so a log line alone does not tell which of them wrote it.
constexpr const char* kBodyRemoved = "this is where body removed";

void removeMapIcon(GameObject& object) {
  for (auto* icon : object.getComponentsInChildren<engine::MapIcon>(true)) icon->removeIcon();
}

// The unit vector from a point 2.5 m below the attacker to the character; a
// zero vector when they coincide.
Vector3 blastPushDirection(Vector3 attackerPos, Vector3 characterPos) {
  // Lowering the origin adds lift to the push. A character 10 m away on level ground gives (10,
  // 2.5), about (0.97, 0.24) once normalized.
  Vector3 d = characterPos - (attackerPos - Vector3::up() * 2.5f);
  return d.sqrMagnitude() > engine::math::kEpsilon ? d.normalized() : Vector3::zero();
}

GameObject* playerOf(const CharacterBrain* brain) {
  return brain ? brain->playerObj.get() : nullptr;
}

void startBulletTime(engine::Runtime& runtime, GameObject* player, float seconds) {
  if (CombatEvents* events = combatEvents(runtime)) events->bulletTime(player, seconds);
}

// Callers pass bodies and impulses unchecked: a null body, a zero impulse or one that is not
// finite is dropped here, before it reaches the physics.
void push(Rigidbody* body, Vector3 impulse) {
  if (body && impulse.isFinite() && impulse.sqrMagnitude() > 0)
    body->addForce(impulse, engine::ForceMode::Impulse);
}

}  // namespace

// ---- RemoveBody ----

void RemoveBody::reflect(engine::TypeBuilder& t) {
  t.field("bodyStayTime", &RemoveBody::bodyStayTime).field("GunPickup", &RemoveBody::GunPickup);
}

// The clock starts at the first fixed step in which this component runs, not when it is created. A
// remover held disabled until death therefore counts its stay time from the death.
void RemoveBody::fixedUpdate() {
  const float now = time().time();
  if (!started_) {
    started_ = true;
    startTime = now;
  }
  if (now <= startTime + bodyStayTime) return;
  // Detached first, because a child would be destroyed along with the body.
  if (GameObject* gun = GunPickup.get()) gun->transform().setParent(nullptr);
  removeMapIcon(gameObject());
  engine::destroy(&gameObject());
  engine::logInfo("{}", kBodyRemoved);
  // Keeps the removal from running a second time should the object still exist at the next step.
  setEnabled(false);
}

// ---- CharacterDamage ----

void CharacterDamage::reflect(engine::TypeBuilder& t) {
  t.field("onDie", &CharacterDamage::onDie)
      .field("AIComponent", &CharacterDamage::AIComponent)
      .field("hitPoints", &CharacterDamage::hitPoints)
      .field("attackForce", &CharacterDamage::attackForce)
      .field("gunItem", &CharacterDamage::gunItem)
      .field("gunObj", &CharacterDamage::gunObj)
      .field("gunItemRotation", &CharacterDamage::gunItemRotation)
      .field("deadReplacement", &CharacterDamage::deadReplacement)
      .field("dieSound", &CharacterDamage::dieSound)
      .field("notParent", &CharacterDamage::notParent)
      .field("removeBody", &CharacterDamage::removeBody)
      .field("bodyStayTime", &CharacterDamage::bodyStayTime)
      .field("gunStayTime", &CharacterDamage::gunStayTime)
      .field("sloMoDeathChance", &CharacterDamage::sloMoDeathChance)
      .field("sloMoBackstab", &CharacterDamage::sloMoBackstab)
      .field("sloMoDeathTime", &CharacterDamage::sloMoDeathTime)
      .field("sloMoBackstabTime", &CharacterDamage::sloMoBackstabTime)
      .field("raymask", &CharacterDamage::raymask)
      .field("isFriendlyWolf", &CharacterDamage::isFriendlyWolf);
}

void CharacterDamage::onEnable() {
  // The character's own remover waits for the death whatever `removeBody`
  // says: a remover left running would take a living character away.
  if (hitPoints > 0) {
    if (auto* remover = getComponent<RemoveBody>()) {
      RemoveBodyComponent = remover;
      remover->setEnabled(false);
    }
  }
  if (!AIComponent) AIComponent = getComponent<CharacterBrain>();
  // Taken on each enable, so a character enabled again while wounded counts its current points as
  // full health. applyDamage() divides by this value.
  initialHitPoints = hitPoints;
  // Cleared so that enabling again does not list bodies twice; the size of this list decides how
  // the character dies.
  bodies.clear();
  for (auto* body : gameObject().getComponentsInChildren<Rigidbody>(true))
    bodies.emplace_back(body);
}

void CharacterDamage::applyDamage(float damage, Vector3 attackDir, Vector3 attackerPos,
                                  GameObject* attacker, bool isPlayer, bool isExplosion,
                                  Rigidbody* hitBody, float bodyForce, bool isMelee) {
  // A dead character ignores further hits, so death is handled once. A NaN would slip past the
  // comparisons below and leave hit points that never count as dead.
  if (hitPoints <= 0 || !std::isfinite(damage)) return;
  // The brain may be missing, and damage still applies without it. The ratio below uses the points
  // before this blow: at 100 points, a blow of 40 sees 1.0 and changes nothing, and the next one
  // sees 0.6 and makes the character turn.
  CharacterBrain* brain = AIComponent.get();

  // First wound: the character turns on whoever hurt it, once.
  if (brain && !brain->damaged && !brain->huntPlayer && hitPoints / initialHitPoints < 0.65f &&
      attacker && !isExplosion) {
    if (!isPlayer) {
      CharacterBrain* other = attacker->getComponentInParent<CharacterBrain>();
      // A hit from the same faction leaves `damaged` false, so a later hit from an enemy can still
      // turn the character.
      if (other && other->factionNum != brain->factionNum) {
        brain->target = &other->gameObject();
        brain->TargetAIComponent = other;
        brain->targetEyeHeight = other->eyeHeight;
        brain->damaged = true;
      }
    } else if (!brain->ignoreFriendlyFire) {
      GameObject* player = brain->playerObj.get();
      if (!player) player = runtime().findWithTag("Player");
      brain->target = player;
      // The hook returns a general collider, and only a capsule has the height needed here. A 2 m
      // capsule gives an eye height of 0.5 m; anything else gives 0.
      auto* capsule = dynamic_cast<engine::CapsuleCollider*>(brain->playerCapsule());
      brain->targetEyeHeight = capsule ? capsule->height() * 0.25f : 0.0f;
      brain->playerAttacked = true;
      brain->TargetAIComponent = nullptr;
      brain->damaged = true;
    }
  }

  // Tested before the backstab, so a blow that kills by its plain damage gets neither the
  // multiplier nor the backstab bullet time.
  if (hitPoints - damage <= 0) {
    hitPoints = 0;
  } else if (brain && brain->playerIsBehind && isMelee && isPlayer) {
    // This can go below zero: 100 points and a swing of 10 leave -220. The death test further down
    // accepts that, because it checks for zero or less.
    hitPoints -= damage * 32;  // only the player's own swing from behind
    if (sloMoBackstab) startBulletTime(runtime(), playerOf(brain), sloMoBackstabTime);
  } else {
    hitPoints -= damage;
  }

  // Stored before the death test, because applyForce() and pushCorpse() read these fields instead
  // of taking them as arguments.
  explosionCheck = isExplosion;
  attackerPos2 = attackerPos;
  attackDir2 = attackDir;
  if (brain) brain->attackedTime = time().time();

  if (hitPoints > 0) return;
  // Listeners run first, while the character is still registered and its brain is still enabled.
  for (const auto& listener : onDie) listener.call();
  if (brain && brain->vocalFx) brain->vocalFx->stop();
  if (!isFriendlyWolf)
    if (CombatEvents* events = combatEvents(runtime())) events->characterKilled(gameObject());
  // A chance of 0 never starts bullet time.
  if (isPlayer && chanceHits(random().value(), sloMoDeathChance))
    startBulletTime(runtime(), playerOf(brain), sloMoDeathTime);
  // update() uses the same threshold of two bodies; the two must agree, or a ragdoll would be
  // started that nothing releases.
  if (bodies.size() < 2)
    die();
  else if (!ragdollActive)
    ragdollDie(hitBody, bodyForce);
}

void CharacterDamage::stopAndUnregister(CharacterBrain* brain) {
  if (dieSound)
    PlayAudioAtPos::playClipAt(runtime(), dieSound, transform().position(), 1, 1, 1, 1, 500);
  if (brain) brain->unregisterCharacter();
}

// The stay time is copied before the remover is switched on. With `removeBody` off, the remover is
// disabled and the remains stay.
void CharacterDamage::armRemover(RemoveBody* remover) {
  if (!remover) return;
  if (removeBody) {
    remover->bodyStayTime = bodyStayTime;
    remover->setEnabled(true);
  } else {
    remover->setEnabled(false);
  }
}

void CharacterDamage::ragdollDie(Rigidbody* hitBody, float bodyForce) {
  CharacterBrain* brain = AIComponent.get();
  stopAndUnregister(brain);
  if (brain && brain->AnimatorComponent) brain->AnimatorComponent->setEnabled(false);
  // Only marks the change; the next update() sees the flag and hands the bodies to the physics.
  ragdollActive = true;
  if (brain) {
    brain->disableAttack();
    brain->stopBehaviour();
    if (brain->agent) brain->agent->setEnabled(false);
    brain->setEnabled(false);
  }
  // Started on this component and not on the brain, whose routines have just been stopped.
  startRoutine("ApplyForce", applyForce(hitBody, bodyForce));
  armRemover(RemoveBodyComponent.get());
  removeMapIcon(gameObject());
}

// ragdollState is true while the character is set up as animated, and ragdollActive asks for the
// ragdoll. Work is done only when the two are equal, and it flips ragdollState, so each switch
// runs once and not on every frame.
void CharacterDamage::update() {
  if (bodies.size() < 2) return;
  CharacterBrain* brain = AIComponent.get();
  if (!ragdollActive && !ragdollState) {
    // Kinematic bodies follow the animation and are not moved by forces or gravity.
    for (auto& body : bodies)
      if (body) body->setKinematic(true);
    if (brain && brain->AnimatorComponent) brain->AnimatorComponent->setEnabled(true);
    if (GameObject* gun = gunObj.get()) {
      gun->setActive(true);
      if (gunInst) engine::destroy(gunInst.get());
    }
    ragdollState = true;
  } else if (ragdollActive && ragdollState) {
    if (brain && brain->AnimatorComponent) brain->AnimatorComponent->setEnabled(false);
    if (brain) {
      engine::Collider* capsule = brain->playerCapsule();
      // Collisions with the player are switched off before the bodies are released, so the falling
      // ragdoll does not shove or block the player.
      if (capsule && capsule->gameObject().activeInHierarchy()) {
        engine::Physics physics(runtime());
        for (auto& c : brain->colliders)
          if (c) physics.ignoreCollision(*c, *capsule);
      }
    }
    for (auto& body : bodies)
      if (body) body->setKinematic(false);
    if (GameObject* gun = gunObj.get()) {
      gun->setActive(false);
      if (gunItem) gunItem->setActive(false);
    }
    ragdollState = false;
  }
}

engine::TimedRoutine CharacterDamage::applyForce(engine::Ref<Rigidbody> body, float) {
  // The wait gives update() time to make the bodies non-kinematic; an impulse on a kinematic body
  // would have no effect.
  co_await engine::waitSeconds(0.02f);
  if (!explosionCheck) {
    push(body.get(), attackDir2 * attackForce);
    co_return;
  }
  const Vector3 dir = blastPushDirection(attackerPos2, transform().position());
  // An explosion throws every part in the same direction, but each gets its own strength from 2.5
  // to 4.5. A shot pushes only the body it struck.
  for (auto& b : bodies) {
    float r = random().range(2.5f, 4.5f);
    push(b.get(), dir * r);
  }
}

// Children are matched by name, level by level, and the first match is used. The parent is placed
// before its children because moving it carries them along. A corpse part without a namesake keeps
// its place relative to its parent.
void CharacterDamage::copyTransformsRecurse(engine::Transform& src, engine::Transform& dst) {
  dst.setPositionAndRotation(src.position(), src.rotation());
  for (engine::Transform* c : dst.children()) {
    for (engine::Transform* s : src.children()) {
      if (s->gameObject().name() == c->gameObject().name()) {
        copyTransformsRecurse(*s, *c);
        break;
      }
    }
  }
}

void CharacterDamage::pushCorpse(GameObject& corpse) {
  engine::Physics physics(runtime());
  const Vector3 here = transform().position();
  if (attackDir2.sqrMagnitude() > engine::math::kEpsilon) {
    // Repeats the blow's path as a 0.2 m wide sphere to find the part it would strike. If that
    // gives a body to push, the fallback below is skipped.
    auto hit = physics.sphereCast(attackerPos2, 0.2f, attackDir2.normalized(), 750, raymask);
    if (hit && hit->rigidbody && attackDir2.x != 0) {
      push(hit->rigidbody.get(), attackDir2 * 10);
      return;
    }
  }
  for (auto* body : corpse.getComponentsInChildren<Rigidbody>(true)) {
    if (!explosionCheck) {
      // For a shot, the fallback pushes only parts with exactly this name, so a corpse template
      // that names its torso differently would drop without a push.
      if (body->gameObject().name() != "Chest") continue;
      Vector3 d = here - attackerPos2;
      if (d.sqrMagnitude() > engine::math::kEpsilon) push(body, d.normalized() * 10);
    } else {
      float r = random().range(4.5f, 7.5f);
      push(body, blastPushDirection(attackerPos2, here) * r);
    }
  }
}

void CharacterDamage::die() {
  engine::logInfo("{}", kBodyRemoved);
  CharacterBrain* brain = AIComponent.get();
  stopAndUnregister(brain);
  if (brain) {
    if (brain->agent) brain->agent->isStopped = true;
    brain->stopBehaviour();
    // Without a corpse this body stays in the level: it must not fire or
    // count hits any more.
    brain->disableAttack();
    brain->setEnabled(false);
  }
  // Nor be aimed at; with a corpse, the living body's colliders must not stop
  // the push cast either.
  for (auto* c : gameObject().getComponentsInChildren<engine::Collider>()) c->setEnabled(false);
  // Without a template the method ends here. The body stays where it is, with its brain and
  // colliders off, and a corpse that fails to build below leaves it in the same state.
  if (deadReplacement.empty()) return;

  auto built = engine::instantiateTemplate(gameObject().scene(), engine::dataPath(deadReplacement),
                                           transform().position(), transform().rotation());
  if (!built.ok || !built.root) {
    engine::logError("CharacterDamage: corpse '{}' of '{}' not made: {}", deadReplacement,
                     gameObject().name(), built.error);
    return;
  }
  GameObject& corpse = *built.root;
  dead = &corpse;
  // From here the remover is the corpse's own, since the living object is about to be destroyed.
  RemoveBodyComponent = corpse.getComponentInChildren<RemoveBody>(true);
  // The pose is copied before pushCorpse(), so its cast meets the limbs where the living body had
  // them.
  copyTransformsRecurse(transform(), corpse.transform());

  if (brain) {
    if (engine::Collider* capsule = brain->playerCapsule()) {
      engine::Physics physics(runtime());
      for (auto* c : corpse.getComponentsInChildren<engine::Collider>(true))
        physics.ignoreCollision(*c, *capsule);
    }
  }
  pushCorpse(corpse);
  armRemover(RemoveBodyComponent.get());
  engine::logInfo("{}", kBodyRemoved);
  GameObject* doomed = &gameObject();
  // Destroying the parent takes this character with it, along with anything else under that
  // parent.
  if (notParent && transform().parent()) doomed = &transform().parent()->gameObject();
  engine::destroy(doomed);
  engine::logInfo("{}", kBodyRemoved);
}

}  // namespace kestrel
