/*
 * Sets up a framework character, answers its questions about the player and runs its sight and
 * hearing. onEnable prepares references and state, then start decides whether the character takes
 * part at all and spawns it. canSeeTarget is the centre of the senses: it drops lost targets, lets
 * listen react to shots, then tests range, facing and line of sight. Its findings stay in shared
 * fields such as targetVisible, sightBlocked, heardTarget and timeout, for the behaviour routines
 * to read.
 */
#include "enemies/framework/framework_ai.h"

#include <algorithm>

#include "combat/character_damage.h"
#include "combat/combat_events.h"
#include "combat/damage_hit.h"
#include "combat/shot_noise.h"
#include "enemies/framework/npc_attack.h"
#include "enemies/framework/npc_registry.h"
#include "enemies/framework/npc_spawner.h"
#include "enemies/framework/waypoint_group.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"

namespace kestrel {

using engine::GameObject;
using engine::Vector3;

namespace {
constexpr int kLayerLean = 20;
constexpr float kStandingCapsule = 2.0f;  // m: the player's capsule when not crouched
constexpr float kWalkSpeed = 4.0f;        // m/s: the player's walk
}  // namespace

// The base class adds its fields first. Members that only hold running state, such as
// targetVisible and timeout, are left out of the list.
void FrameworkAi::reflect(engine::TypeBuilder& t) {
  CharacterBrain::reflect(t);
  t.field("objectWithAnims", &FrameworkAi::objectWithAnims)
      .field("randomSpawnChance", &FrameworkAi::randomSpawnChance)
      .field("runSpeed", &FrameworkAi::runSpeed)
      .field("walkSpeed", &FrameworkAi::walkSpeed)
      .field("idleYaw", &FrameworkAi::idleYaw)
      .field("movingYaw", &FrameworkAi::movingYaw)
      .field("patrolOnce", &FrameworkAi::patrolOnce)
      .field("walkOnPatrol", &FrameworkAi::walkOnPatrol)
      .field("waypointGroup", &FrameworkAi::waypointGroup)
      .field("firstWaypoint", &FrameworkAi::firstWaypoint)
      .field("standWatch", &FrameworkAi::standWatch)
      .field("followPlayer", &FrameworkAi::followPlayer)
      .field("followOnUse", &FrameworkAi::followOnUse)
      .field("leadPlayer", &FrameworkAi::leadPlayer)
      .field("pickNextDestDist", &FrameworkAi::pickNextDestDist)
      .field("walkStepTime", &FrameworkAi::walkStepTime)
      .field("runStepTime", &FrameworkAi::runStepTime)
      .field("shootRange", &FrameworkAi::shootRange)
      .field("attackRange", &FrameworkAi::attackRange)
      .field("listenRange", &FrameworkAi::listenRange)
      .field("shotDuration", &FrameworkAi::shotDuration)
      .field("sneakRangeMod", &FrameworkAi::sneakRangeMod)
      .field("shootAngle", &FrameworkAi::shootAngle)
      .field("delayShootTime", &FrameworkAi::delayShootTime)
      .field("vocalVol", &FrameworkAi::vocalVol)
      .field("stayFx1", &FrameworkAi::stayFx1)
      .field("stayFx2", &FrameworkAi::stayFx2)
      .field("followFx1", &FrameworkAi::followFx1)
      .field("followFx2", &FrameworkAi::followFx2)
      .field("moveToFx1", &FrameworkAi::moveToFx1)
      .field("moveToFx2", &FrameworkAi::moveToFx2)
      .field("jokeFx", &FrameworkAi::jokeFx)
      .field("jokeFx2", &FrameworkAi::jokeFx2)
      .field("jokeActivate", &FrameworkAi::jokeActivate)
      .field("tauntSnds", &FrameworkAi::tauntSnds)
      .field("cancelAttackTaunt", &FrameworkAi::cancelAttackTaunt)
      .field("tauntDelay", &FrameworkAi::tauntDelay)
      .field("tauntChance", &FrameworkAi::tauntChance)
      .field("tauntVol", &FrameworkAi::tauntVol)
      .field("alertSnds", &FrameworkAi::alertSnds)
      .field("alertVol", &FrameworkAi::alertVol)
      .field("footSteps", &FrameworkAi::footSteps)
      .field("footStepVol", &FrameworkAi::footStepVol)
      .operation("SpawnNPC", &FrameworkAi::spawnNpc)
      .operation("CommandNPC", &FrameworkAi::commandNpc)
      .operation("ChangeFaction", &FrameworkAi::changeFaction);
}

// ---- the player ----

GameObject* FrameworkAi::player() const {
  // When the reference from onEnable yields nothing, the tag is searched again on each call; the
  // result is not kept.
  if (GameObject* p = playerObj.get()) return p;
  return runtime().findWithTag("Player");
}

float FrameworkAi::playerAimHeight() const {
  auto* capsule = dynamic_cast<engine::CapsuleCollider*>(playerCapsule());
  // A quarter of the height above the body's position: 0.5 m for the 2 m standing capsule, lower
  // when crouched. Without a capsule the aim point is the position itself.
  return capsule ? capsule->height() * 0.25f : 0.0f;
}

bool FrameworkAi::playerCrouched() const {
  // The body shortens its capsule to crouch.
  auto* capsule = dynamic_cast<engine::CapsuleCollider*>(playerCapsule());
  // Below 1.5 m counts as crouched.
  return capsule && capsule->height() < kStandingCapsule * 0.75f;
}

bool FrameworkAi::playerSprinting() const {
  GameObject* p = player();
  engine::Rigidbody* body = p ? p->getComponent<engine::Rigidbody>() : nullptr;
  if (!body) return false;
  const Vector3 v = body->velocity();
  // Compares squares to avoid a root: the limit is 16 * 1.2 = 19.2, or about 4.4 m/s. Vertical
  // speed is left out so that falling does not count as sprinting.
  return v.x * v.x + v.z * v.z > kWalkSpeed * kWalkSpeed * 1.2f;
}

bool FrameworkAi::targetIsPlayer() const {
  GameObject* p = player();
  return p && target.get() == p;
}

bool FrameworkAi::targetValid() const {
  if (targetIsPlayer()) return true;
  // Any target other than the player needs a running brain as well as an object.
  return target && TargetAIComponent && TargetAIComponent->isActiveAndEnabled();
}

// ---- life ----

void FrameworkAi::onEnable() {
  upVec = Vector3::up();
  // Far enough in the past that a fresh character does not count as recently attacked in
  // canSeeTarget, even at time zero.
  attackedTime = -16;
  timeout = 0;
  startPosition = transform().position();
  collisionState = false;
  if (jokeFx) jokePlaying = -2 * jokeFx->length();
  makeAudioSources();
  searchMask = engine::layerBit(0) | engine::layerBit(10) | engine::layerBit(kLayerPlayer) |
               engine::layerBit(kLayerCharacters) | engine::layerBit(kLayerLean);
  // Must come before the animator search, which goes through this object.
  if (!objectWithAnims) objectWithAnims = &gameObject();
  if (!AnimatorComponent)
    AnimatorComponent = objectWithAnims->getComponentInChildren<engine::Animator>(true);
  // Found here, before any search can run.
  findRegistry();
  playerObj = runtime().findWithTag("Player");
  if (!NPCAttackComponent) NPCAttackComponent = getComponent<NpcAttack>();
  if (!agent) agent = getComponent<engine::NavAgent>();
  if (agent) {
    agent->speed = runSpeed;
    agent->acceleration = 60;
  }
  attackRangeAmt = attackRange;
  if (!AnimatorComponent) return;
  AnimatorComponent->setInteger("AnimState", 0);
  // On the first enable started_ is still false, so spawning waits for the chance roll in start. A
  // later enable spawns here if the character has not spawned yet.
  if (!spawned && started_) spawnNpc();
}

void FrameworkAi::start() {
  started_ = true;
  findRegistry();
  // With a chance of 0.3, a roll of 0.7 removes the character and a roll of 0.2 keeps it.
  if (randomSpawnChance < random().value()) {
    // Left out of this play: the level and the spawner must not wait for it.
    unregisterCharacter();
    if (CombatEvents* events = combatEvents(runtime())) events->characterKilled(gameObject());
    engine::destroy(&gameObject());
    setEnabled(false);
    return;
  }
  if (!spawned && AnimatorComponent) spawnNpc();
}

// The "NPC Manager" of this character's own level first: every level of a
// scene may hold one, and only the level being played is active.
GameObject* FrameworkAi::nearestManager() const {
  // Checks the direct children of each ancestor, from the parent upwards, so the closest manager
  // wins. The search by name runs only when no ancestor has one.
  for (engine::Transform* t = transform().parent(); t; t = t->parent())
    for (engine::Transform* child : t->children())
      if (child->gameObject().name() == "NPC Manager") return &child->gameObject();
  return runtime().find("NPC Manager");
}

void FrameworkAi::findRegistry() {
  if (!NPCRegistryComponent) {
    if (!NPCMgrObj) NPCMgrObj = nearestManager();
    if (NPCMgrObj) NPCRegistryComponent = NPCMgrObj->getComponent<NpcRegistry>();
  }
  // Registers on every call, also when the registry was already known, so both onEnable and start
  // pass this character to it.
  if (NpcRegistry* registry = NPCRegistryComponent.get()) registry->registerNpc(*this);
}

void FrameworkAi::unregisterCharacter() {
  if (NpcRegistry* registry = NPCRegistryComponent.get()) registry->unregisterNpc(*this);
  if (NpcSpawner* spawner = NPCSpawnerComponent.get()) spawner->unregisterSpawnedNpc(*this);
}

void FrameworkAi::disableAttack() {
  if (NpcAttack* attack = NPCAttackComponent.get()) {
    // The flash is an object of its own and is switched off too, so that an attack cut short does
    // not leave it showing.
    if (GameObject* flash = attack->muzzleFlash.get()) flash->setActive(false);
    attack->setEnabled(false);
  }
}

void FrameworkAi::stopBehaviour() {
  CharacterBrain::stopBehaviour();
  turning = false;
  cancelRotate = false;
}

void FrameworkAi::changeFaction(int factionChange) {
  factionNum = factionChange;
  // The old target was chosen under the old faction. With none set, targetValid fails until a new
  // one is found.
  target = nullptr;
}

// ---- senses ----

bool FrameworkAi::hearsPlayerShot() const {
  const ShotNoise shot = lastShotNoise(runtime());
  // A shot stays audible for two seconds: one fired at 10 s is heard until just before 12 s.
  // Distance is left to listen.
  return !shot.silent && shot.time + 2 > time().time();
}

bool FrameworkAi::listen(GameObject& p) {
  const float now = time().time();
  const float aim = playerAimHeight();
  const Vector3 chest = p.transform().position() + upVec * aim;
  const float d = Vector3::distance(eyePoint(), chest);
  // A shot does not draw the character away from another character it is already targeting.
  const bool targetFree = !target || targetIsPlayer();
  if (!heardPlayer && !huntPlayer && now > 2.5f && d < listenRange && targetFree &&
      hearsPlayerShot()) {
    target = &p;
    // The player is recognised by object, not by brain. A leftover brain that is disabled would
    // make canSeeTarget drop the player again.
    TargetAIComponent = nullptr;
    targetEyeHeight = aim;
    heardPlayer = true;
    // Keeps the character alert for six seconds, during which canSeeTarget does not treat it as
    // unaware.
    timeout = now + 6;
    return true;
  }
  if (huntPlayer) {
    target = &p;
    TargetAIComponent = nullptr;
    targetEyeHeight = aim;
  }
  // Hunting sets the target but still returns false, so the sight test goes on in the same call.
  return false;
}

bool FrameworkAi::sightBlockedBy(const std::vector<engine::RaycastHit>& hits) const {
  const engine::Transform* aim = target ? &target->transform() : nullptr;
  // Relies on hits sorted nearest first, because the first one that is not part of this character
  // decides. A wall at 3 m before a target at 5 m blocks; no hits at all means a clear view.
  for (const engine::RaycastHit& hit : hits) {
    GameObject* other = hit.gameObject.get();
    if (!other) continue;
    if (aim && other->transform().isChildOf(*aim)) return false;
    if (other->transform().isChildOf(transform())) continue;
    return true;
  }
  return false;
}

void FrameworkAi::canSeeTarget() {
  const float now = time().time();
  // For the first second after spawnTime the earlier findings are left as they are.
  if (now < spawnTime + 1) return;
  if ((TargetAIComponent && !TargetAIComponent->isActiveAndEnabled()) ||
      (target && !target->activeInHierarchy())) {
    TargetAIComponent = nullptr;
    target = nullptr;
    targetVisible = false;
    heardTarget = false;
    return;
  }
  GameObject* p = player();
  // A newly heard shot ends the check; sight of the player is tested from the next call on.
  if (p && hostileToPlayer() && playerCapsule() && listen(*p)) return;
  if (!targetValid()) {
    targetVisible = false;
    return;
  }
  const Vector3 eye = eyePoint();
  targetPos = target->transform().position() + target->transform().up() * targetEyeHeight;
  const Vector3 toTarget = targetPos - eye;
  targetDistance = toTarget.magnitude();
  // When both points coincide there is no direction to normalise, so forward stands in and the
  // division by zero is avoided.
  targetDirection =
      targetDistance > engine::math::kEpsilon ? toTarget / targetDistance : transform().forward();
  // Out of range counts as blocked, and the costly ray query is skipped.
  if (targetDistance > attackRangeAmt) {
    targetVisible = false;
    sightBlocked = true;
    return;
  }
  engine::Physics physics(runtime());
  // The ray ends at the target point, so nothing behind it can block the view. Trigger colliders
  // on the searched layers are included.
  auto hits = physics.raycastAll(eye, targetDirection, targetDistance, searchMask,
                                 engine::QueryTriggers::Collide);
  // Nearest first: the engine does not promise an order.
  std::ranges::sort(hits, {}, &engine::RaycastHit::distance);
  sightBlocked = false;
  // Unaware means not hunting, with the alert time run out and no attack suffered in the last six
  // seconds.
  const bool unaware = !huntPlayer && timeout < now && attackedTime + 6 < now;
  // Both vectors have length one, so -0.45 is the cosine of about 117 degrees: an unheard player
  // who is not sprinting goes unnoticed in the cone behind the character.
  if (unaware && targetIsPlayer() && !heardPlayer && !playerSprinting() &&
      Vector3::dot(targetDirection, transform().forward()) < -0.45f) {
    playerIsBehind = true;
    sightBlocked = true;
    targetVisible = false;
    return;
  }
  playerIsBehind = false;
  if (!sightBlockedBy(hits)) {
    targetVisible = true;
    return;
  }
  targetVisible = false;
  // With the view blocked, a fight can still be heard: the target must be a framework character
  // whose attackTime lies ahead of now and who stands within listenRange. The cast gives null for
  // the player, who has no brain here.
  if (FrameworkAi* other = dynamic_cast<FrameworkAi*>(TargetAIComponent.get());
      other && !huntPlayer && now < other->attackTime &&
      Vector3::distance(transform().position(), other->transform().position()) < listenRange) {
    heardTarget = true;
    timeout = now + 6;
  }
}

}  // namespace kestrel
