#pragma once
// The player's vitals: health, pain, death, regeneration, hunger and thirst,
// plus the per-frame zoom state and auto-fire decision that the weapons read.
// Every hazard hurts the player through applyDamage.
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/physics/physics_types.h"
#include "engine/routines/timed_routine.h"

namespace engine {
class AudioSource;
class Transform;
}  // namespace engine

namespace kestrel {

class CharacterBrain;
class InputControl;
class FPSRigidBodyWalker;
class SmoothMouseLook;

class FPSPlayer : public engine::Component {
  KESTREL_COMPONENT(FPSPlayer)
 public:
  // ---- health ----
  float hitPoints = 100;
  float maximumHitPoints = 200;
  bool invulnerable = false;    // effects still play; health is not lowered
  bool showHpUnderZero = true;  // false: a hit on a dead player sets health to 0
  bool regenerateHealth = false;
  float maxRegenHealth = 100;
  float healthRegenDelay = 7;  // s after the last damage
  float healthRegenRate = 25;  // health per second
  float timeLastDamaged = 0;   // game time, s

  // ---- hunger and thirst ----
  bool usePlayerHunger = false, usePlayerThirst = false;
  float maxHungerPoints = 100, maxThirstPoints = 100;
  float hungerPoints = 0, thirstPoints = 0;
  float hungerInterval = 7, thirstInterval = 7;     // s per point
  float starveInterval = 3, thirstDmgInterval = 3;  // s between penalties while full
  float starveDmgAmt = -5, thirstDmgAmt = -5;       // signed health change per penalty

  // ---- bullet time ----
  bool allowBulletTime = true;
  float bulletTimeSpeed = 0.35f;
  float sloMoMoveSpeed = 2;
  bool bulletTimeActive = false;

  // ---- pain ----
  float painScreenKickAmt = 0.016f;
  engine::Color PainColor{0.8f, 0.0f, 0.0f, 0.35f};
  float gotHitTimer = -1;    // game time before which no pain sound plays
  float painFlashAlpha = 0;  // current alpha of the pain flash, fading to 0
  float painFadeLength = 0;  // s the current flash takes to fade
  int painSoundsPlayed = 0;  // pain sounds started (little, big or drown)

  // ---- weapon-facing state ----
  float hitTime = -10;
  bool hitMarkerState = false;
  bool zoomed = false;
  float zoomDelay = 0.4f;
  float zoomStart = -2, zoomEnd = 0;
  bool zoomStartState = false, zoomEndState = false, zoomBtnState = true;
  float zoomStopTime = 0;
  bool crosshairEnabled = true, crosshairVisibleState = true, crosshairTextureState = false;
  bool useSwapReticle = true;
  float reachDistance = 2.1f;
  engine::LayerMask rayMask = engine::kAllLayers;
  engine::LayerMask layerMask = engine::kAllLayers;  // seen by the auto-fire ray
  bool blockState = false;
  float blockAngle = 0;
  bool canBackstab = false;
  bool restarting = false;
  float initialFixedTime = 0.02f;
  bool removeTemplateRoot = false;
  engine::Vector2 camCrosshairPos{0.5f, 0.5f};

  // ---- clips (scene files name data/audio recipes; a missing clip skips the sound) ----
  engine::AudioClipPtr painLittle, painBig, painDrown, dieSound, dieDrown, hitMarker;
  engine::AudioClipPtr enterBulletTimeFx, exitBulletTimeFx;

  // ---- collaborators ----
  engine::Ref<InputControl> input;
  engine::Ref<FPSRigidBodyWalker> walker;
  engine::Ref<SmoothMouseLook> mouseLook;
  engine::Ref<engine::GameObject> cameraObj;  // the main camera
  engine::Ref<engine::GameObject> painFade;   // the pain flash image, if the HUD has one
  // The reticle and hit-marker images (on the player's own canvas, centred).
  engine::Ref<engine::GameObject> crosshairImage, hitMarkerImage;
  std::string aimSprite = "crosshair", pickupSprite = "plus";
  engine::Color reticleColor{1, 1, 1, 0.9f};
  engine::Color hitmarkerColor{1, 0.25f, 0.2f, 1};
  // Sparks shown in front of the camera when a hit is blocked: each particle
  // system under it bursts once.
  engine::Ref<engine::GameObject> blockParticles;
  float blockParticlesPos = 0.5f;  // m in front of the camera
  // Texts only the wave game type shows; a level may leave them out.
  engine::Ref<engine::GameObject> waveText, warmupText;
  // The scene's character manager; friendly characters under the reticle take orders.
  engine::Ref<engine::GameObject> NPCMgrObj;
  float commandedTime = -10;                 // game time of the last order given
  static constexpr float kLevelFade = 1.5f;  // s the screen takes to come up from black

  // The one way to hurt the player. Damage that is not a finite number or is
  // below 0 is ignored; a dead player is not hurt again.
  void applyDamage(float damage, engine::Transform* attacker = nullptr, bool isMeleeAttack = false);
  // Named-operation form (ObjectMessage, bindings): no attacker, not melee.
  void applyDamageAmount(float damage) { applyDamage(damage); }
  void healPlayer(float healAmt, bool isHungryThirsty = false);
  void healPlayerAmount(float healAmt) { healPlayer(healAmt); }
  // Runs once: later calls (a thirst penalty, a second message) do nothing.
  void die();
  bool isDead() const { return dead_; }
  void updateHitTime();
  // Uses made on "Usable" objects (for read-outs and tests).
  int usesMade = 0;
  engine::TimedRoutine activateBulletTime(float duration);
  void updateHunger(float points);
  void updateThirst(float points);
  // Darkens the screen over kRestartFade s of real time, then loads this scene afresh.
  void restartMap();
  static constexpr float kRestartFade = 1.0f;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;
  void update() override;
  void lateUpdate() override;

 private:
  engine::TimedRoutine fadeAndReload();
  engine::TimedRoutine levelLoadFade();
  void startUpScreens();
  void showBlock(const engine::AudioClipPtr& sound);
  // True when the use press went to a friendly character under the reticle.
  CharacterBrain* followerUnder(engine::GameObject* target) const;
  bool orderFollower(CharacterBrain& brain, bool pressed);
  void sendFollowersToGround(engine::Vector3 from, engine::Vector3 dir);
  void flashPain(float fadeLength);
  void joltView(float damage, bool blocked, bool aimed);
  void playFx(const engine::AudioClipPtr& clip);
  void autoFire();
  void bulletTimeStep();
  void zoomStep();
  void crosshairStep();
  void showCrosshair();
  void hitMarkerStep();
  engine::Vector2 crosshairViewportPoint() const;
  void useStep();
  void meterStep(bool enabled, float& points, float maxPoints, float interval, float dmgInterval,
                 float dmgAmt, float& nextPoint, float& nextPenalty, bool callDieDirectly);

  engine::Ref<engine::AudioSource> otherfx_, hitmarkfx_;
  bool dead_ = false;
  float painFlashStart_ = 0;
  bool bulletTimeFxState_ = false;
  bool zoomHeld_ = false;
  bool pickUpBtnState_ = true;  // the use button is up, so a press counts
  float usePressTime_ = -10;
  engine::Ref<engine::GameObject> useTarget_;
  engine::Ref<engine::GameObject> moveOrderPoint_;  // where the last ground order sent followers
  float nextHungerPoint_ = 0, nextHungerPenalty_ = 0;
  float nextThirstPoint_ = 0, nextThirstPenalty_ = 0;
};

}  // namespace kestrel
