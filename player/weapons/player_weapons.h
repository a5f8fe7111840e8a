#pragma once
// PlayerWeapons: the player's arsenal on the weapon object that follows the
// camera. An ordered list of weapon slots (slot index = weapon number; slot 0
// is empty hands), a list of grenade slots, the weapon in hand and the
// switching procedure with its animations and timings.

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "player/body/weapon_in_hand.h"
#include "player/weapons/weapon_host.h"

namespace engine {
class Animator;
class AudioSource;
}  // namespace engine

namespace kestrel {

class WeaponBehavior;
class Ironsights;

class PlayerWeapons : public engine::Component, public WeaponInHand {
  KESTREL_COMPONENT(PlayerWeapons)

 public:
  // The scene's arsenal (the last one woken), or null.
  static PlayerWeapons* current(engine::Runtime& runtime);

  std::vector<engine::Ref<engine::GameObject>> weaponOrder;
  std::vector<engine::Ref<engine::GameObject>> grenadeOrder;

  int firstWeapon = 0;
  int maxWeapons = 10;
  int backupWeapon = 1;
  int grenadeWeapon = 0;
  int totalWeapons = 0;
  int currentWeapon = 0;
  int currentGrenade = 0;
  engine::Ref<WeaponBehavior> CurrentWeaponBehaviorComponent;
  engine::Ref<WeaponBehavior> GrenadeWeaponBehaviorComponent;
  std::vector<engine::Ref<WeaponBehavior>> weaponBehaviors;

  float switchTime = 0;        // s, game time
  float sprintSwitchTime = 0;  // s
  bool switching = false;
  bool sprintSwitching = false;
  bool displayingGrenade = false;
  float grenDisplayTime = 0;
  int prevWepToGrenIndex = 0;
  bool pullGrenadeState = false, grenadeThrownState = false, offhandThrowActive = false;
  bool dropWeapon = false, deadDropped = false;
  bool cameraToggleState = false;
  engine::AudioClipPtr changesnd;
  float shellParentTime = 0.5f, shellDzParentTime = 0.1f, shellBtParentTime = 0.2f;
  engine::Ref<engine::GameObject> sunLightObj;

  // Collaborators; found at start when not set by the scene.
  engine::Ref<engine::GameObject> playerObj;  // the player body
  engine::Ref<engine::GameObject> cameraObj;  // the main camera
  engine::Ref<Ironsights> IronsightsComponent;
  engine::Ref<engine::Animator> CameraAnimatorComponent;
  engine::Ref<engine::Animator> CurWeaponObjAnimatorComponent;
  engine::Ref<engine::AudioSource> aSource;  // the 2D switch-sound source

  // The player body as the weapons see it (see weapon_host.h).
  WeaponHost host;

  static void reflect(engine::TypeBuilder& t);

  engine::TimedRoutine selectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow);
  // Starts selectWeapon as the routine "SelectWeapon" (the form other components call).
  void startSelectWeapon(int index, bool isOffhandThrow = false, bool endOffhandThrow = false);
  void updateTotalWeapons();
  // Drops weapon number `weapon` as a pickup (the operation "DropWeapon").
  void dropWeaponAt(int weapon);
  engine::TimedRoutine displayGrenadeSwitch();
  void giveAllWeaponsAndAmmo();
  void grenadeClick();

  // The weapon of slot `index`, or null.
  WeaponBehavior* weaponAt(int index) const;
  // The audio sources on this object (fire, effects, second automatic fire).
  engine::AudioSource* source(int index) const;
  engine::Transform* cameraTransform() const;

  // What the body reads of the weapon in hand.
  WeaponInHandState weaponInHandState() const override;
  bool checkForReload() override;
  void weaponLowered() override;
  void bodyJumped() override;
  void bodyLanded() override;
  // Switches that passed the refusals, and those refused.
  int switchesStarted() const { return switchesStarted_; }
  int refusedSwitches() const { return refusedSwitches_; }

 protected:
  void awake() override;
  void start() override;
  void update() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  friend class WeaponBehavior;
  void publish();
  void inputStep();
  bool grenadeUsable(WeaponBehavior* grenade) const;
  int nextWeapon(bool afterDrop) const;
  int previousWeapon() const;
  // A blast near the player shakes the pad, hurt or not.
  void rumbleForBlasts();

  std::vector<engine::Ref<engine::AudioSource>> aSources_;
  int switchesStarted_ = 0;
  int refusedSwitches_ = 0;
  bool loopPaused_ = false;
  bool deathChecked_ = false;
  bool lastForward_ = false;
  int seenBlasts_ = -1;
};

}  // namespace kestrel
