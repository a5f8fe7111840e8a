#pragma once
// A framework character's weapon: bursts of hitscan shots at the brain's
// aim point, through the combat dispatch for characters and props and to
// the player's vitals for the player's body and lean collider.

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"

namespace kestrel {

class FrameworkAi;
class WeaponEffects;

class NpcAttack : public engine::Component {
  KESTREL_COMPONENT_NAMED(NpcAttack, "NPCAttack")

 public:
  engine::Ref<FrameworkAi> AIComponent;
  engine::Vector3 targetPos;
  float inaccuracy = 0.5f;  // m per axis
  float fireRate = 0.097f;  // s
  int burstShots = 0;
  int randomShots = 0;
  float force = 20;
  float damage = 10;
  bool isMeleeAttack = false;
  float damageAmt = 0;
  bool doneShooting = true;
  int shotsFired = 0;
  bool randBurstState = false;
  int randShotsAmt = 0;
  bool shooting = false;
  bool mFlashState = false;
  engine::Ref<engine::GameObject> muzzleFlash;
  // A line from the muzzle to where the shot ended, shown for `tracerTime`:
  // a fast shot is seen as a streak, not a point.
  engine::Ref<engine::LineRenderer> tracer;
  float tracerTime = 0.06f;  // s
  engine::AudioClipPtr firesnd;
  float fireFxRandPitch = 0.86f;
  engine::Ref<engine::AudioSource> aSource;
  float shootStartTime = 0;  // s

  void fire();
  void fireOneShot();
  // The aim point of a shot at `aim` from `from` (pure, for tests).
  static engine::Vector3 aimPoint(engine::Vector3 aim, engine::Vector3 from, float inaccuracy,
                                  engine::Vector3 offset, float raise);

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
  // What the shot met: its push, its mark and its damage.
  void strike(const engine::RaycastHit& hit, engine::Vector3 dir, WeaponEffects* effects);
  void update() override;
  void lateUpdate() override;

 private:
  void showTracer(engine::Vector3 from, engine::Vector3 to);
  float tracerShownTime_ = -1;
};

}  // namespace kestrel
