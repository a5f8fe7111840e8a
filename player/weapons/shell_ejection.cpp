/*
 * Carries one pooled shell casing from ejection to its return to the pool. initializeShell stamps
 * the times and stores the casing's pose relative to the weapon; while parentState holds, update
 * re-applies that pose each frame. When releaseNow agrees or the weapon is gone, release hands the
 * casing to physics. weaponObj must be set before initializeShell, because a casing without one is
 * released on the spot.
 */
#include "player/weapons/shell_ejection.h"

#include "combat/object_pool.h"
#include "engine/core/runtime.h"
#include "player/body/fps_player.h"
#include "player/weapons/player_weapons.h"

namespace kestrel {

using engine::Vector3;

void ShellEjection::reflect(engine::TypeBuilder& t) {
  t.field("shellRotateUp", &ShellEjection::shellRotateUp)
      .field("shellRotateSide", &ShellEjection::shellRotateSide)
      .field("shellDuration", &ShellEjection::shellDuration)
      .field("shellSounds", &ShellEjection::shellSounds)
      .field("shellPoolIndex", &ShellEjection::shellPoolIndex)
      .operation("InitializeShell", &ShellEjection::initializeShell);
}

void ShellEjection::awake() { body_ = getComponent<engine::Rigidbody>(); }

void ShellEjection::initializeShell() {
  startTime = time().time();
  shellRemovalTime = startTime + shellDuration;
  parentState = weaponObj.get() != nullptr;
  soundState = true;
  // Half the casings tumble the other way. The sign is flipped in the field itself, where
  // release() reads it later.
  if (random().value() < 0.5f) shellRotateUp = -shellRotateUp;
  if (engine::GameObject* weapon = weaponObj.get()) {
    const engine::Transform& w = weapon->transform();
    // The pose is kept in weapon space, so update() can rebuild it however the weapon has moved or
    // turned since.
    localOffset_ = w.inverseTransformPoint(transform().position());
    localTurn_ = w.rotation().inverse() * transform().rotation();
  }
  if (engine::Rigidbody* body = body_.get()) {
    body->setMaxAngularVelocity(100);
    body->setVelocity({});
    body->setAngularVelocity({});
    // Riding with the weapon, the casing is carried, not simulated.
    body->setKinematic(parentState);
    if (!parentState) release();
  }
}

// Bullet time takes priority over dzAiming, and that over the normal time; with no inventory the
// ride lasts 0.5 s.
float ShellEjection::parentTime() const {
  const PlayerWeapons* inventory = PlayerWeapons::current(runtime());
  if (!inventory) return 0.5f;
  if (const FPSPlayer* vitals = runtime().findObjectOfType<FPSPlayer>();
      vitals && vitals->bulletTimeActive)
    return inventory->shellBtParentTime;
  return dzAiming ? inventory->shellDzParentTime : inventory->shellParentTime;
}

// Switching weapons, sprinting or lying prone ends the ride early, before the weapon's own motion
// can drag the casing along.
bool ShellEjection::releaseNow() const {
  if (time().time() - startTime > parentTime()) return true;
  const PlayerWeapons* inventory = PlayerWeapons::current(runtime());
  return inventory &&
         (inventory->switching || inventory->host.sprintActive || inventory->host.prone);
}

void ShellEjection::release() {
  parentState = false;
  engine::Rigidbody* body = body_.get();
  if (!body) return;
  body->setKinematic(false);
  body->addRelativeTorque(Vector3::up() * (random().range(0.1f, 0.175f) * shellRotateSide),
                          engine::ForceMode::Impulse);
  body->addRelativeTorque(Vector3::right() * (random().range(0.4f, 0.6f) * shellRotateUp),
                          engine::ForceMode::Impulse);
  // Thrown from a walking player, it keeps the player's pace.
  if (engine::Rigidbody* player = playerRigidbody.get()) {
    Vector3 v = player->velocity();
    // Only the horizontal pace is passed on, so a jump or fall does not throw the casing.
    v.y = 0;
    if (v.isFinite()) body->addForce(v, engine::ForceMode::VelocityChange);
  }
}

void ShellEjection::update() {
  const float now = time().time();
  if (parentState) {
    if (engine::GameObject* weapon = weaponObj.get(); weapon && !releaseNow()) {
      const engine::Transform& w = weapon->transform();
      transform().setPositionAndRotation(w.transformPoint(localOffset_), w.rotation() * localTurn_);
    } else {
      release();
    }
  }
  if (now > shellRemovalTime) {
    ObjectPool* pool = ObjectPool::current(runtime());
    const int entry = pool ? pool->entryOf(&gameObject()) : -1;
    if (entry >= 0)
      pool->recyclePooledObject(entry, &gameObject());
    else
      gameObject().setActive(false);
  }
}

void ShellEjection::onCollisionEnter(const engine::Collision&) {
  // Contacts during the ride do not use up the one landing sound; the first contact after release
  // does, even with no clips to choose from.
  if (parentState || !soundState) return;
  soundState = false;
  if (shellSounds.empty()) return;
  const auto& clip =
      shellSounds[static_cast<size_t>(random().range(0, static_cast<int>(shellSounds.size())))];
  PlayAudioAtPos::playClipAt(runtime(), clip, transform().position(), 0.75f, 1, 1, 1, 500);
}

}  // namespace kestrel
