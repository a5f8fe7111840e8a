#pragma once
// What goes off: a thrown grenade's fuse, explosive props and grenades, and
// the blast that damages the player, characters and other props (so barrels
// set each other off), with distance fall-off and a clear line of sight.

#include "combat/object_pool.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"

namespace kestrel {

class WeaponEffects;

// The damage a blast deals at `distance` from its centre: full at the centre,
// none at `radius` and beyond; none for a radius that is not positive.
float blastDamageAt(float explosionDamage, float distance, float radius);

class ExplosiveObject : public engine::Component, public PoolReset {
  KESTREL_COMPONENT(ExplosiveObject)

 public:
  engine::Ref<WeaponEffects> WeaponEffectsComponent;
  float hitPoints = 100;
  float initialHitPoints = 0;
  float explosionDamage = 200;
  float damageDelay = 0.2f;  // s from the triggering damage to the blast
  float explosionDamageAmt = 0;
  float blastForce = 15;  // impulse per kg
  float radius = 7;       // m
  engine::LayerMask blastMask = engine::layerBit(0) | engine::layerBit(11) | engine::layerBit(13);
  engine::LayerMask obstructionMask = 0;
  engine::Transform* myTransform = nullptr;
  bool detonated = false;
  bool audioPlayed = false;
  int objectPoolIndex = 0;  // 0 a scene object; else the pool entry it returns to
  bool flashBang = false;   // blinds whoever sees it go off
  engine::Ref<engine::AudioSource> aSource;
  engine::Ref<engine::Collider> hitCollider;
  engine::Ref<engine::Rigidbody> hitRigidbody;

  void applyDamage(float damage);
  engine::TimedRoutine detonate();
  engine::TimedRoutine detectDestroyed();
  // The blast itself, now: returns how many colliders took damage.
  int blast();
  void resetForPool() override;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;

 private:
  void showMesh(bool show);
};

class GrenadeObject : public engine::Component {
  KESTREL_COMPONENT(GrenadeObject)

 public:
  float fuseTimeAmt = 2;  // s, set by the weapon at the throw
  float startTime = 0;    // s of game time at enable
  engine::Ref<ExplosiveObject> ExplosiveObjectComponent;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;
};

// A land mine: a root with this component and a box collider, and a child
// with this component and a trigger sphere whose radius sizes the blast.
// Stepped on, it beeps and goes off after its delay; shot, it goes off at
// once and blasts after its delay. The blast is full damage, no fall-off.
class MineExplosion : public engine::Component {
  KESTREL_COMPONENT(MineExplosion)

 public:
  engine::Ref<WeaponEffects> WeaponEffectsComponent;
  float explosionDamage = 200;
  float damageDelay = 0.2f;  // s
  float blastForce = 15;     // impulse per kg
  engine::AudioClipPtr explosionFX, beepFx;
  float radius = 0;  // m, the child's sphere radius (taken at start)
  bool isRadiusCollider = false;
  engine::LayerMask blastMask = engine::layerBit(0) | engine::layerBit(11) | engine::layerBit(13);
  engine::LayerMask initPosMask = engine::layerBit(0);
  engine::Transform* myTransform = nullptr;
  bool audioPlayed = false;
  bool triggered = false;
  bool detonated = false;
  bool inPosition = false;
  engine::Vector3 explodePos;

  void applyDamage(float damage);
  engine::TimedRoutine detonate();
  engine::TimedRoutine detectDestroyed();
  // The blast itself, now: returns how many colliders took damage.
  int blast();
  void onTriggerEnter(engine::Collider& other) override;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;

 private:
  MineExplosion* root();
  MineExplosion* radiusPart();
  void explode();
  void disableRadius();
  engine::Ref<engine::AudioSource> source_;
};

// A prop that breaks: emits its break particles, hides and is destroyed
// once they are gone.
class BreakableObject : public engine::Component {
  KESTREL_COMPONENT(BreakableObject)

 public:
  float hitPoints = 150;
  engine::Ref<engine::ParticleSystem> breakParticles;
  bool broken = false;
  engine::Transform* myTransform = nullptr;

  void applyDamage(float damage);
  engine::TimedRoutine checkGone();
  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
};

// A hanging fruit: damage or a touch makes it drop.
class AppleFall : public engine::Component {
  KESTREL_COMPONENT(AppleFall)

 public:
  engine::Transform* myTransform = nullptr;

  void applyDamage(float damage);
  void onCollisionEnter(const engine::Collision& collision) override;
  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;

 private:
  void fall();
};

// Before a prop is destroyed: its bullet marks go back to the pool.
void returnMarksToPool(engine::GameObject& object);

}  // namespace kestrel
