// A hit on a terrorist: the reaction, the bar, the alarm to every terrorist,
// one kill report, and the corpse that takes over the pose.
#include <algorithm>
#include <cmath>

#include "combat/character_damage.h"
#include "combat/combat_events.h"
#include "enemies/terrorist/enemy_locator.h"
#include "enemies/terrorist/terrorist_controller.h"
#include "enemies/terrorist/terrorist_material.h"
#include "engine/audio/audio_system.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_file.h"

namespace kestrel {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vector3;

// NaN is caught first because std::max would pass it on. The cast drops the fraction: 7 m gives
// 171, 0.3 m gives 1200, and beyond 1200 m the push is 0.
int grenadePush(float distance) {
  const float d = std::isnan(distance) ? 1.0f : std::max(distance, 1.0f);
  return static_cast<int>(std::clamp(1200.0f / d, 0.0f, 1200.0f));
}

void TerroristController::damageHit(float damage, Vector3 attackDir, Vector3 attackerPos,
                                    GameObject*, bool, bool isExplosion, bool isHeadShot) {
  trigger("HitTrg");
  playRandom(HitSound);
  Health -= damage;
  if (EnemyLocator* bar = HealthLocator.get())
    bar->updateBarValue(healthFraction(Health, totalhealth));
  // This runs before the hit can set dead, so a killing hit still raises the alarm, while later
  // hits on the dead character do not.
  if (canAlertOther && !dead)
    for (TerroristController* other : runtime().findObjectsOfType<TerroristController>())
      other->getAlert();
  if (Health > 0 || dead) return;
  Health = 0;
  if (EnemyLocator* bar = HealthLocator.get()) bar->DestroyHealthBar();
  attackerPos2 = attackerPos;
  attackDir2 = attackDir;
  explodedBy_ = isExplosion;
  // Set before the reports and Dead, so that a further hit arriving during either returns at the
  // check above and cannot report the kill twice.
  dead = true;
  // The head shot first: a last kill ends the mission, and its result counts it.
  if (CombatEvents* events = combatEvents(runtime())) {
    if (isHeadShot) events->headShot();
    events->characterKilled(gameObject());
  }
  Dead();
}

void TerroristController::Dead() {
  defaultAnim();
  // At the point: the object may be gone before a clip on it would play.
  if (!DeadSound.empty()) {
    const auto pick = static_cast<size_t>(random().range(0, static_cast<int>(DeadSound.size())));
    if (DeadSound[pick])
      runtime().system<engine::AudioSystem>().playClipAtPoint(DeadSound[pick],
                                                              transform().position());
  }
  stopBehaviour();
  stopAgent();
  RagdollInstantiate();
}

// With no template name, or one that fails to build, the character stays in the scene; it is
// destroyed only once a corpse has taken over.
void TerroristController::RagdollInstantiate() {
  if (deadReplacement.empty()) return;
  auto built = engine::instantiateTemplate(gameObject().scene(), engine::dataPath(deadReplacement),
                                           transform().position(), transform().rotation());
  if (!built.ok || !built.root) {
    engine::logError("TerroristController '{}': corpse '{}' not made: {}", name(), deadReplacement,
                     built.error);
    return;
  }
  GameObject& corpse = *built.root;
  deadRagdoll = &corpse;
  RemoveBodyComponent = corpse.getComponentInChildren<RemoveBody>(true);
  if (engine::MeshRenderer* look = CurrentMat.get())
    if (auto* materials = corpse.getComponentInChildren<TerroristMaterial>(true))
      materials->MaterialChange(look->look());
  CopyTransformsRecurse(transform(), corpse.transform());
  // The living body is going: its colliders must not take the push meant for the corpse.
  for (auto* c : gameObject().getComponentsInChildren<engine::Collider>(true)) c->setEnabled(false);
  pushCorpse(corpse);
  if (RemoveBody* remover = RemoveBodyComponent.get()) remover->setEnabled(true);
  // Last, because the pose copy and pushCorpse both read this character's transform.
  engine::destroy(&gameObject());
}

void TerroristController::pushCorpse(GameObject& corpse) {
  auto push = [](Rigidbody* body, Vector3 impulse) {
    if (body && !body->isKinematic()) body->addForce(impulse, engine::ForceMode::Impulse);
  };
  if (attackDir2.sqrMagnitude() > engine::math::kEpsilon) {
    engine::Physics physics(runtime());
    auto hit = physics.sphereCast(attackerPos2, 0.2f, attackDir2.normalized(), 750, raymask);
    Rigidbody* body = hit ? hit->rigidbody.get() : nullptr;
    // The sweep may meet something else first; only a body belonging to this corpse takes the
    // directed push, and then it alone is pushed.
    if (body && attackDir2.x != 0 && body->transform().isChildOf(corpse.transform())) {
      push(body, attackDir2 * 50);
      return;
    }
  }
  // Measured from 2.5 m below the attacker, so the push also lifts: from 5 m away on level ground,
  // away is about 0.89 outward and 0.45 up.
  const Vector3 from = attackerPos2 - Vector3{0, 2.5f, 0};
  Vector3 away = transform().position() - from;
  away = away.sqrMagnitude() > engine::math::kEpsilon ? away.normalized() : Vector3::up();
  // A blast at 3 m gives 400 / 200 = 2, so impulses of 10 to 20; at 6 m it equals a shot's 5 to
  // 10, and at 12 m it is half that.
  const float blast = explodedBy_ ? static_cast<float>(grenadePush(
                                        Vector3::distance(attackerPos2, transform().position()))) /
                                        200.0f
                                  : 1.0f;
  for (Rigidbody* body : corpse.getComponentsInChildren<Rigidbody>(true))
    push(body, away * (random().range(5.0f, 10.0f) * blast));
}

// Parent before children, since moving a parent afterwards would carry its placed children along.
// A corpse part with no namesake under the matched parent is left alone, and so are its own
// children.
void TerroristController::CopyTransformsRecurse(engine::Transform& src, engine::Transform& dst) {
  dst.setPositionAndRotation(src.position(), src.rotation());
  // Switches on but never off: a part hidden on the living character stays as the template has it.
  if (src.gameObject().activeSelf()) dst.gameObject().setActive(true);
  for (engine::Transform* c : dst.children()) {
    for (engine::Transform* s : src.children()) {
      if (s->gameObject().name() == c->gameObject().name()) {
        CopyTransformsRecurse(*s, *c);
        break;
      }
    }
  }
}

}  // namespace kestrel
