#pragma once
// What a hit leaves in the world: impact effects and sounds chosen by the
// surface tag, bullet marks from the pool that fade out, tracers and the
// shared explosion effect.
//
// One per scene, on its "World Effects" object and published on the Runtime,
// rather than on the player's weapons: the characters' shots and every blast
// use the same effects, also in scenes with no player, and combat sits below
// the player so it could not reach effects kept there.

#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"
#include "engine/render/streaks.h"

namespace kestrel {

// What the impact sound needs to know of the weapon in hand.
struct ImpactWeaponState {
  int projectileCount = 1;
  bool semiAuto = false;
  bool meleeActive = false;
};

// One surface's row of the impact table.
struct ImpactChoice {
  engine::GameObject* impact = nullptr;
  bool rotateParticles = false;
  const std::vector<engine::AudioClipPtr>* sounds = nullptr;
};

class WeaponEffects : public engine::Component {
  KESTREL_COMPONENT(WeaponEffects)

 public:
  engine::Ref<engine::GameObject> weaponObj;
  // The weapon in hand: the player's weapon sets it before each of its impacts.
  ImpactWeaponState weaponState;

  engine::Ref<engine::GameObject> dirtImpact, metalImpact, woodImpact, waterImpact, glassImpact,
      fleshImpact, stoneImpact;
  engine::Ref<engine::GameObject> explosion;
  engine::Ref<engine::GameObject> explosionObj;
  engine::Ref<engine::GameObject> waterSplash;
  engine::Ref<engine::ParticleSystem> rippleEffect, bubblesEffect, splashTrail;
  int impactObjID = 0;
  engine::Ref<engine::GameObject> impactObj;
  engine::Ref<engine::ParticleSystem> npcTracerParticles, playerTracerParticles, bubbleParticles;
  // The player's tracers: streaks from the muzzle as the player sees it.
  engine::Ref<engine::StreakRenderer> playerTracerStreaks;

  std::vector<int> dirtMarksID, metalMarksID, woodMarksID, glassMarksID, stoneMarksID;
  std::vector<int> dirtMarksMeleeID, metalMarksMeleeID, woodMarksMeleeID;
  int markObjID = 0;

  std::vector<engine::AudioClipPtr> defaultImpactSounds, metalImpactSounds, woodImpactSounds,
      waterImpactSounds, glassImpactSounds, fleshImpactSounds, stoneImpactSounds;
  std::vector<engine::AudioClipPtr> defaultImpactSoundsMelee, metalImpactSoundsMelee,
      woodImpactSoundsMelee, fleshImpactSoundsMelee, stoneImpactSoundsMelee;
  engine::AudioClipPtr hitSound;
  float hitVolumeAmt = 1;
  bool rotateParticle = false;
  float randvel = 0;

  bool impactEffects(engine::Collider* hitcol, engine::Vector3 hitPoint, bool npcAttack,
                     bool meleeAttack, engine::Vector3 rayNormal);
  void emitRotatedParticle(engine::ParticleSystem& partSysToRotate, engine::Vector3 direction);
  // The mark holder placed, or null when the surface takes no mark.
  engine::GameObject* bulletMarks(const engine::RaycastHit& hit, bool meleeAttack);
  void bulletTracers(engine::Vector3 direction, engine::Vector3 position, float tracerDist,
                     float tracerDistSwim, bool isPlayer, bool underWater = false);
  // A streak of the player's shot from `muzzle` toward `end`; false when the
  // scene has no streaks to draw it with.
  bool playerTracer(engine::Vector3 muzzle, engine::Vector3 end);
  void explosionEffect(engine::Vector3 position);
  // Blasts so far and where the last one was: what shakes the player's pad.
  int blastCount() const { return blastCount_; }
  engine::Vector3 lastBlastPosition() const { return lastBlastPosition_; }

  // The impact table row for a surface tag.
  ImpactChoice impactFor(const std::string& tag, bool meleeAttack) const;
  // The mark list for a surface tag.
  const std::vector<int>& marksFor(const std::string& tag, bool meleeAttack) const;
  // Whether a hit on `object` leaves a mark.
  static bool takesMark(const engine::GameObject& object);
  // Impact volume for the weapon in hand.
  float impactVolume(bool npcAttack) const;

  // The scene's effects (the first created), or null.
  static WeaponEffects* current(engine::Runtime& runtime);

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  std::vector<engine::Particle> activeParticles_;  // 256, made once
  int blastCount_ = 0;
  engine::Vector3 lastBlastPosition_;
};

// On each bullet-mark decal (the first child of a pooled mark holder).
class FadeOutDecals : public engine::Component {
  KESTREL_COMPONENT(FadeOutDecals)

 public:
  float startTime = 0;    // s: fading starts
  int markDuration = 10;  // s
  engine::Ref<engine::MeshRenderer> RendererComponent;
  engine::Color tempColor = engine::Color::white();
  engine::Ref<engine::GameObject> parentObj;
  engine::Transform* parentObjTransform = nullptr;
  engine::Transform* myTransform = nullptr;

  void initializeDecal();
  // The decal's own local scale, as the template made it.
  engine::Vector3 baseScale() const { return baseScale_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void update() override;

 private:
  engine::Vector3 baseScale_{1, 1, 1};
};

}  // namespace kestrel
