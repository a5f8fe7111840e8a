/*
 * Holds the player's weapon slots and moves the hands between them. Each frame update copies the
 * body's state into host, then handles blast rumble, a view toggle, a thrown grenade and, when
 * nothing blocks it, the buttons in inputStep; lateUpdate writes host back. Switches go through
 * startSelectWeapon, which runs selectWeapon as a timed routine: it may refuse, lowers the old
 * weapon, waits, and then makes one slot active and hides the others. Until that last pass,
 * currentWeapon and CurrentWeaponBehaviorComponent still name the old weapon. The flags switching,
 * pullGrenadeState and dropWeapon carry state between these steps and across frames.
 */
#include "player/weapons/player_weapons.h"

#include "combat/weapon_effects.h"
#include "controls/rumble_setting.h"
#include "engine/anim/animator.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_components.h"
#include "engine/scene/scene_file.h"
#include "player/weapons/ironsights.h"
#include "player/weapons/weapon_behavior.h"
#include "player/weapons/weapon_rumble.h"

namespace kestrel {

namespace {
// Measured from switchTime, which selectWeapon can set back. A normal switch at t = 10 blocks
// input until 10.87, well past the 0.2 s lowering wait.
constexpr float kSwitchBlock = 0.87f;        // s after a switch starts
constexpr float kSprintSwitchBlock = 0.44f;  // s after a sprint-stance change

void trigger(engine::Animator* a, const char* name) {
  if (a) a->setTrigger(name);
}
// An animator on the weapon object itself wins over one on a child. Null is a normal result, and
// trigger ignores it.
engine::Animator* animatorOf(WeaponBehavior* w) {
  if (!w) return nullptr;
  if (auto* a = w->getComponent<engine::Animator>()) return a;
  return w->gameObject().getComponentInChildren<engine::Animator>(true);
}
}  // namespace

void PlayerWeapons::reflect(engine::TypeBuilder& t) {
  t.order(10);
  t.field("weaponOrder", &PlayerWeapons::weaponOrder)
      .field("grenadeOrder", &PlayerWeapons::grenadeOrder)
      .field("firstWeapon", &PlayerWeapons::firstWeapon)
      .field("maxWeapons", &PlayerWeapons::maxWeapons)
      .field("backupWeapon", &PlayerWeapons::backupWeapon)
      .field("changesnd", &PlayerWeapons::changesnd)
      .field("shellParentTime", &PlayerWeapons::shellParentTime)
      .field("shellDzParentTime", &PlayerWeapons::shellDzParentTime)
      .field("shellBtParentTime", &PlayerWeapons::shellBtParentTime)
      .field("sunLightObj", &PlayerWeapons::sunLightObj)
      .field("playerObj", &PlayerWeapons::playerObj)
      .field("cameraObj", &PlayerWeapons::cameraObj)
      .field("IronsightsComponent", &PlayerWeapons::IronsightsComponent)
      .field("CameraAnimatorComponent", &PlayerWeapons::CameraAnimatorComponent);
  t.operation("UpdateTotalWeapons", &PlayerWeapons::updateTotalWeapons)
      .operation("DropWeapon", &PlayerWeapons::dropWeaponAt)
      .operation("DisplayGrenadeSwitch", &PlayerWeapons::displayGrenadeSwitch)
      .operation("GiveAllWeaponsAndAmmo", &PlayerWeapons::giveAllWeaponsAndAmmo)
      .operation("grenadeclick", &PlayerWeapons::grenadeClick);
}

// Returns null for an index out of range, an empty slot, or a slot object without its own
// WeaponBehavior, so callers may pass an unchecked index but must test the result.
WeaponBehavior* PlayerWeapons::weaponAt(int index) const {
  if (index < 0 || index >= static_cast<int>(weaponOrder.size())) return nullptr;
  engine::GameObject* slot = weaponOrder[static_cast<size_t>(index)].get();
  return slot ? slot->getComponent<WeaponBehavior>() : nullptr;
}

// The index follows the order in which awake collected the sources. The switch-sound source that
// start adds later is not in this list; it is reached through aSource. Index 1 is the looping
// weapon sound.
engine::AudioSource* PlayerWeapons::source(int index) const {
  if (index < 0 || index >= static_cast<int>(aSources_.size())) return nullptr;
  return aSources_[static_cast<size_t>(index)].get();
}

engine::Transform* PlayerWeapons::cameraTransform() const {
  engine::GameObject* cam = cameraObj.get();
  return cam ? &cam->transform() : nullptr;
}

PlayerWeapons* PlayerWeapons::current(engine::Runtime& runtime) {
  return runtime.published<PlayerWeapons>();
}

// Registers the object under two types, its own and the WeaponInHand interface. onDestroy has to
// withdraw both.
void PlayerWeapons::publish() {
  runtime().publish(*this);
  runtime().publish<WeaponInHand>(*this, *this);
}

// Builds a fresh snapshot on each call. The switching flag and the sights' fields are filled even
// with no weapon in hand; then present and the weapon fields keep their defaults, so readers
// should test present first.
WeaponInHandState PlayerWeapons::weaponInHandState() const {
  WeaponInHandState s;
  s.switching = switching;
  if (const Ironsights* sights = IronsightsComponent.get()) {
    s.hasSights = true;
    s.reloading = sights->reloading;
    s.zoomMode = sights->zoomMode;
  }
  const WeaponBehavior* weapon = CurrentWeaponBehaviorComponent.get();
  if (!weapon) return s;
  s.present = true;
  s.isMelee = weapon->isMelee();
  s.meleeActive = weapon->state.meleeActive;
  s.canZoom = weapon->canZoom;
  s.canJumpZoom = weapon->canJumpZoom;
  s.showZoomedCrosshair = weapon->showZoomedCrosshair;
  s.zoomIsBlock = weapon->zoomIsBlock;
  s.onlyBlockMelee = weapon->onlyBlockMelee;
  s.hitCancelsBlock = weapon->hitCancelsBlock;
  s.blockDefenseAmt = weapon->blockDefenseAmt;
  s.blockCoverage = weapon->blockCoverage;
  s.blockSound = weapon->blockSound;
  s.shootStartTime = weapon->state.shootStartTime;
  s.fireRate = weapon->fireRate;
  s.weaponLookDirection = weapon->state.weaponLookDirection;
  return s;
}

bool PlayerWeapons::checkForReload() {
  WeaponBehavior* weapon = CurrentWeaponBehaviorComponent.get();
  return weapon && weapon->checkForReload();
}

// All three grenade flags must fall together: pullGrenadeState left set would make selectWeapon
// refuse each later switch, and grenadeThrownState left set would make update start a return to
// the previous weapon.
void PlayerWeapons::weaponLowered() {
  pullGrenadeState = grenadeThrownState = offhandThrowActive = false;
  if (WeaponBehavior* weapon = CurrentWeaponBehaviorComponent.get())
    weapon->cancelWeaponPull(false);
}

namespace {
// Prefers the pivot the sights already refer to and searches the scene only when there is none.
// The result can still be null.
WeaponPivot* pivotOf(PlayerWeapons& weapons) {
  if (Ironsights* sights = weapons.IronsightsComponent.get())
    if (WeaponPivot* pivot = sights->WeaponPivotComponent.get()) return pivot;
  return weapons.runtime().findObjectOfType<WeaponPivot>();
}
}  // namespace

void PlayerWeapons::bodyJumped() {
  if (WeaponPivot* pivot = pivotOf(*this)) pivot->playJumpAnim();
}

void PlayerWeapons::bodyLanded() {
  if (WeaponPivot* pivot = pivotOf(*this)) pivot->playLandAnim();
}

void PlayerWeapons::awake() {
  publish();
  aSources_.clear();
  for (auto* s : gameObject().getComponents<engine::AudioSource>()) aSources_.emplace_back(s);
}

void PlayerWeapons::onDestroy() {
  runtime().withdraw(*this);
  runtime().withdraw<WeaponInHand>(*this);
}

// The order of the steps matters. Slot numbers are given before the grenade is chosen, because
// grenadeWeapon is read from weaponNumber, and the backup is marked as not counting before the
// first total is taken.
void PlayerWeapons::start() {
  // 1. Collaborators.
  publish();
  if (!cameraObj) {
    cameraObj = runtime().findWithTag("MainCamera");
  }
  if (!playerObj) playerObj = runtime().findWithTag("Player");
  // Sights on the player object are preferred; the scene-wide search is the fallback and may also
  // find nothing.
  if (!IronsightsComponent) {
    if (playerObj) IronsightsComponent = playerObj->getComponent<Ironsights>();
    if (!IronsightsComponent) IronsightsComponent = runtime().findObjectOfType<Ironsights>();
  }
  if (!CameraAnimatorComponent && cameraObj)
    CameraAnimatorComponent = cameraObj->getComponent<engine::Animator>();

  // 2. Weapons, sources and the switch-sound source.
  CurrentWeaponBehaviorComponent = weaponAt(firstWeapon);
  weaponBehaviors.clear();
  // weaponBehaviors follows the object hierarchy, while weaponOrder follows the slots, so an index
  // into one is not valid for the other.
  for (auto* w : gameObject().getComponentsInChildren<WeaponBehavior>(true)) {
    w->setUp();
    weaponBehaviors.emplace_back(w);
  }
  engine::GameObject& soundHost = playerObj ? *playerObj : gameObject();
  engine::AudioSource& switchSource = soundHost.addComponent<engine::AudioSource>();
  switchSource.playOnAwake = false;
  switchSource.spatialBlend = 0;
  aSource = &switchSource;

  // 3. Slot numbers.
  for (int i = 0; i < static_cast<int>(weaponOrder.size()); ++i)
    if (WeaponBehavior* w = weaponAt(i)) w->weaponNumber = i;

  // 4. The grenade in use.
  currentGrenade = 0;
  GrenadeWeaponBehaviorComponent = nullptr;
  if (!grenadeOrder.empty() && grenadeOrder[0])
    GrenadeWeaponBehaviorComponent = grenadeOrder[0]->getComponent<WeaponBehavior>();
  if (GrenadeWeaponBehaviorComponent) grenadeWeapon = GrenadeWeaponBehaviorComponent->weaponNumber;

  // 5. The first weapon, if owned.
  WeaponBehavior* first = weaponAt(firstWeapon);
  // Slot 0, the empty hands, is the fallback. It needs no ownership in selectWeapon, but it must
  // have cycleSelect set or this switch is refused too.
  startSelectWeapon(first && first->haveWeapon ? firstWeapon : 0, false, false);

  // 6. The backup weapon is never dropped or counted.
  if (WeaponBehavior* backup = weaponAt(backupWeapon)) {
    // With the backup left out of the total, dropping the only other weapon brings totalWeapons
    // from 1 to 0, which is what makes dropWeaponAt reach for the backup.
    backup->droppable = false;
    backup->addsToTotalWeaps = false;
  }
  updateTotalWeapons();

  // 7. Sun light for the weapon's shading.
  if (!sunLightObj) {
    for (auto* light : runtime().findObjectsOfType<engine::Light>())
      if (light->type == engine::LightType::Directional) {
        sunLightObj = &light->gameObject();
        break;
      }
  }
}

// Does nothing while the component is inactive. Callers can't rely on currentWeapon having changed
// on return, since the slot pass normally comes 0.2 s later and the switch may be refused.
// isOffhandThrow admits slots without cycleSelect and mutes the switch sound; endOffhandThrow
// marks the return to the earlier weapon.
void PlayerWeapons::startSelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) {
  if (!isActiveAndEnabled()) return;
  startRoutine("SelectWeapon", selectWeapon(index, isOffhandThrow, endOffhandThrow));
}

engine::TimedRoutine PlayerWeapons::selectWeapon(int index, bool isOffhandThrow,
                                                 bool endOffhandThrow) {
  const engine::Time& t = time();
  Ironsights* iron = IronsightsComponent.get();
  // 1. Animators.
  if (!CameraAnimatorComponent && cameraObj)
    CameraAnimatorComponent = cameraObj->getComponent<engine::Animator>();
  WeaponBehavior* current = CurrentWeaponBehaviorComponent.get();
  CurWeaponObjAnimatorComponent = animatorOf(current);
  // Cleared before the refusals, so a refused switch also uses up the request. Otherwise inputStep
  // would ask for a next weapon again on each pass.
  dropWeapon = false;

  // 2. Refusals.
  WeaponBehavior* target = weaponAt(index);
  if (!target) {
    engine::logWarning("weapon slot {} does not exist ({} slots)", index, weaponOrder.size());
    co_return;
  }
  // Slot 0 is exempt from the ownership test only. A pulled grenade blocks any switch until the
  // flag is cleared.
  if ((!target->haveWeapon && index != 0) || (!target->cycleSelect && !isOffhandThrow) ||
      host.hideWeapon || pullGrenadeState) {
    ++refusedSwitches_;
    co_return;
  }
  // 3. Hands are no longer empty.
  if (index != 0)
    if (WeaponBehavior* hands = weaponAt(0)) hands->haveWeapon = false;
  // 4. Aim and flashlight off.
  host.zoomed = false;
  if (current && current->useLight) {
    for (auto* part : {current->lightConeMesh.get(), current->spot.get(), current->point.get()})
      if (part) part->setActive(false);
  }
  // 5. A reload in progress is dropped.
  if (current) {
    // The animation and the count of loaded rounds are reset only for a clip that is still short;
    // the reload flag and the routine are ended in either case.
    if (current->bulletsLeft < current->bulletsPerClip && current->reloading()) {
      trigger(animatorOf(current), "Neutral");
      current->state.bulletsReloaded = 0;
    }
    current->setReloading(false);
    current->stopRoutine("Reload");
  }
  if (iron) iron->reloading = false;
  // 6. The switch starts now.
  switchTime = t.time();
  // Set here as well as in update, because update tests the flag for input before it works it out
  // again from switchTime.
  switching = true;
  ++switchesStarted_;
  // 7. Sound and camera.
  if (t.timeSinceLevelLoad() > 1) {
    // Silent for off-hand throws and while a newly chosen grenade is shown. That display flag
    // lasts 2 s and the return starts after 1 s, so the way back is silent as well.
    if (!isOffhandThrow && !displayingGrenade && aSource && changesnd)
      aSource->playOneShot(changesnd, 1);
    if (auto* cam = CameraAnimatorComponent.get()) {
      // The bob changes this animator's playback speed, so it is put back to 1 for the switch clip
      // to run at its normal rate.
      cam->speed = 1;
      cam->setTrigger("CamSwitch");
    }
  }
  // 8. The weapon in hand goes down.
  const bool running = host.sprintActive && host.moving;
  if (current && current->gameObject().activeInHierarchy()) {
    if (running) {
      trigger(animatorOf(current), "SprintBack");
      current->state.sprintAnimState = true;
    } else {
      trigger(animatorOf(current), "Switch");
    }
  }
  // 9. Lowering, once the level has settled.
  const bool settled = t.timeSinceLevelLoad() > 2;
  // In the first 2 s of a level there is no lowering and no wait: the target appears at once and
  // takes its idle pose in the slot pass.
  if (settled) {
    if (iron)
      iron->switchMove = (current && current->verticalWeapon && !isOffhandThrow) ? -1.2f : -0.4f;
    co_await engine::waitSeconds(0.2f);
  }
  // 10. The slot pass: the target comes up, every other slot goes away.
  iron = IronsightsComponent.get();
  // Runs after the wait, so the sights are fetched again and host is read anew; the player may
  // have started or stopped sprinting meanwhile. Slots without an object or a WeaponBehavior are
  // left untouched.
  for (int i = 0; i < static_cast<int>(weaponOrder.size()); ++i) {
    engine::GameObject* slot = weaponOrder[static_cast<size_t>(i)].get();
    WeaponBehavior* w = weaponAt(i);
    if (!slot || !w) continue;
    if (i == index) {
      if (iron) iron->gun = slot;
      CurrentWeaponBehaviorComponent = w;
      slot->setActive(true);
      if (endOffhandThrow) {
        w->state.isOffhandThrow = true;
        // Dating the switch back shortens the input block after a throw. If the return starts at
        // 10 and this pass runs at 10.2, switchTime becomes 9.7 and the block ends at 10.57
        // instead of 10.87.
        switchTime = t.time() - 0.5f;
      }
      // During this call CurrentWeaponBehaviorComponent already names the new weapon, while
      // currentWeapon still holds the old slot number.
      w->initializeWeapon();
      currentWeapon = index;
      engine::Vector3 p = slot->transform().localPosition();
      // Doubles the height's distance from 0.3, so the weapon starts low: a y of 0 becomes -0.3,
      // and -0.1 becomes -0.5.
      p.y = 2 * p.y - 0.3f;
      slot->transform().setLocalPosition(p);
      if (!settled) {
        trigger(animatorOf(w), "IdleForward");
      } else {
        // Undoes the offset set before the wait. An unsettled switch never set it, so it has
        // nothing to undo.
        if (iron) iron->switchMove = 0;
        if (host.sprintActive && host.moving) {
          trigger(animatorOf(w), "SprintBack");
          w->state.sprintAnimState = true;
        } else {
          trigger(animatorOf(w), "SwitchReverse");
        }
      }
    } else {
      slot->transform().setPosition(transform().position());
      // The trigger has to come before setActive(false), and only a slot that is still showing
      // gets it.
      if (slot->activeSelf()) trigger(animatorOf(w), "SprintBack");
      w->state.sprintState = true;
      slot->setActive(false);
    }
  }
}

engine::TimedRoutine PlayerWeapons::displayGrenadeSwitch() {
  // The grenade stays up for this second. The slot to return to is read after the wait, not when
  // the routine starts.
  co_await engine::waitSeconds(1);
  startSelectWeapon(prevWepToGrenIndex, false, true);
}

// Starts at 1 because slot 0 stands for empty hands. Call it after any change to haveWeapon; the
// drop and next-weapon choices rely on the total.
void PlayerWeapons::updateTotalWeapons() {
  totalWeapons = 0;
  for (int i = 1; i < static_cast<int>(weaponOrder.size()); ++i)
    if (WeaponBehavior* w = weaponAt(i); w && w->haveWeapon && w->addsToTotalWeaps) ++totalWeapons;
}

// Fills ammo but leaves bulletsLeft, the rounds in the clip, as it is. Slot 0 is marked as owned
// too, until selectWeapon next brings up another slot and clears it.
void PlayerWeapons::giveAllWeaponsAndAmmo() {
  for (int i = 0; i < static_cast<int>(weaponOrder.size()); ++i)
    if (WeaponBehavior* w = weaponAt(i)) {
      w->haveWeapon = true;
      w->ammo = w->maxAmmo;
    }
  updateTotalWeapons();
}

// Works on the slot objects directly, so currentWeapon and the switch timers do not change. The
// first weapon is switched back on last, after slot 6.
void PlayerWeapons::grenadeClick() {
  auto slotObject = [this](int i) -> engine::GameObject* {
    return i >= 0 && i < static_cast<int>(weaponOrder.size())
               ? weaponOrder[static_cast<size_t>(i)].get()
               : nullptr;
  };
  engine::GameObject* first = slotObject(firstWeapon);
  if (first) first->setActive(false);
  if (engine::GameObject* six = slotObject(6)) six->setActive(true);
  if (first) first->setActive(true);
}

// Ownership is cleared first, so a second call for the same slot returns at once and the new total
// leaves this weapon out. The world object is then thrown, and at the end the empty hands are
// dealt with.
void PlayerWeapons::dropWeaponAt(int weapon) {
  WeaponBehavior* w = weaponAt(weapon);
  if (!w || !w->haveWeapon) return;
  w->haveWeapon = false;
  if (engine::AudioSource* loop = source(1)) loop->stop();
  const bool alive = host.hitPoints >= 1;
  // Throw impulse: 8 when moving forward, 2 when moving back, 4 when standing. A dead player's
  // input says nothing, so the last direction kept by update decides between 4 and 2.
  float strength = 4;
  if (alive)
    strength = host.inputY > 0 ? 8.0f : (host.inputY < 0 ? 2.0f : 4.0f);
  else
    strength = lastForward_ ? 4.0f : 2.0f;
  const bool realInHand = currentWeapon != 0 && currentWeapon != backupWeapon;
  // Leaves the choice of the next weapon to inputStep, which acts on this flag only while
  // totalWeapons is above 0. With nothing left to count, the end of this method selects the backup
  // or the hands itself.
  if (realInHand || deadDropped) dropWeapon = true;
  updateTotalWeapons();

  if (!w->weaponDropObj.empty()) {
    const engine::Transform* cam = cameraTransform();
    const engine::Vector3 at =
        cam ? cam->position() + cam->forward() * 0.25f - cam->up() * 0.25f : transform().position();
    const engine::Quaternion rot = cam ? cam->rotation() : transform().rotation();
    // A failed build is only logged; the weapon has already left the inventory by then.
    engine::BuildResult r = engine::instantiateTemplate(
        runtime().activeScene(), engine::dataPath(w->weaponDropObj), at, rot);
    if (!r.ok) {
      engine::logWarning("weapon '{}' drop object: {}", w->name(), r.error);
    } else if (auto* rb = r.root ? r.root->getComponent<engine::Rigidbody>() : nullptr) {
      engine::Random& rnd = random();
      // The two signs are drawn separately, giving four possible tumbles. These are impulses, so a
      // heavier drop object flies and spins more slowly.
      const float signUp = rnd.value() < 0.5f ? -1.0f : 1.0f;
      const float signRight = rnd.value() < 0.5f ? -1.0f : 1.0f;
      rb->addForce(rot * engine::Vector3::forward() * strength, engine::ForceMode::Impulse);
      rb->addTorque(rot * engine::Vector3::up() * (7 * signUp), engine::ForceMode::Impulse);
      rb->addTorque(rot * engine::Vector3::right() * (7 * signRight), engine::ForceMode::Impulse);
    }
  }
  if (!deadDropped && totalWeapons == 0 && realInHand) {
    WeaponBehavior* backup = weaponAt(backupWeapon);
    startSelectWeapon(backup && backup->haveWeapon && host.hitPoints > 1 ? backupWeapon : 0);
  } else if (deadDropped) {
    startSelectWeapon(0);
  }
}

bool PlayerWeapons::grenadeUsable(WeaponBehavior* grenade) const {
  return grenade && grenade->haveWeapon && grenade->ammo > 0;
}

// Searches upward from the slot in hand, then wraps to the start. With slots 1, 3 and 5 owned, 3
// leads to 5 and 5 leads to 1; with no other fit the result is -1. After a drop the backup is
// passed over. Empty hands are normally skipped, since selectWeapon clears their haveWeapon when
// another slot comes up.
int PlayerWeapons::nextWeapon(bool afterDrop) const {
  const int n = static_cast<int>(weaponOrder.size());
  auto fits = [&](int i) {
    WeaponBehavior* w = weaponAt(i);
    return w && w->haveWeapon && w->cycleSelect && i != currentWeapon &&
           !(afterDrop && i == backupWeapon);
  };
  for (int i = currentWeapon + 1; i < n; ++i)
    if (fits(i)) return i;
  for (int i = 0; i < n; ++i)
    if (fits(i)) return i;
  return -1;
}

// The mirror of nextWeapon: with slots 1, 3 and 5 owned, 1 wraps to 5. It has no drop case because
// a drop always moves on through nextWeapon.
int PlayerWeapons::previousWeapon() const {
  const int n = static_cast<int>(weaponOrder.size());
  auto fits = [&](int i) {
    WeaponBehavior* w = weaponAt(i);
    return w && w->haveWeapon && w->cycleSelect && i != currentWeapon;
  };
  for (int i = currentWeapon - 1; i >= 0; --i)
    if (fits(i)) return i;
  for (int i = n - 1; i >= 0; --i)
    if (fits(i)) return i;
  return -1;
}

// Compares a running count with the last one seen. If it goes from 3 to 5 between two frames,
// there is one rumble, for the latest blast position. A count that falls is taken as a new
// starting point.
void PlayerWeapons::rumbleForBlasts() {
  const WeaponEffects* effects = WeaponEffects::current(runtime());
  if (!effects) return;
  const int blasts = effects->blastCount();
  // Blasts from before the player was here shook nobody.
  if (seenBlasts_ < 0 || blasts < seenBlasts_) seenBlasts_ = blasts;
  if (blasts == seenBlasts_) return;
  // Stored before the camera test, so a blast that comes while there is no camera is not replayed
  // later.
  seenBlasts_ = blasts;
  const engine::Transform* eye = cameraTransform();
  if (!eye) return;
  const engine::Rumble shake =
      blastRumble(engine::Vector3::distance(eye->position(), effects->lastBlastPosition()));
  if (shake.seconds > 0) controls::requestRumble(runtime(), shake);
}

// The body's state must be copied in first, as everything below reads host. Input is handled
// before the timers, so it sees last frame's switching and sprintSwitching.
void PlayerWeapons::update() {
  syncWeaponHostFromBody(host, playerObj.get());
  rumbleForBlasts();
  const engine::Time& t = time();
  const float now = t.time();
  // Zero input leaves the flag alone, so it remembers the last real direction for a drop after
  // death.
  if (host.inputY > 0) lastForward_ = true;
  if (host.inputY < 0) lastForward_ = false;

  // 1. Re-select after a view toggle.
  if (cameraToggleState) {
    if (WeaponBehavior* w = CurrentWeaponBehaviorComponent.get()) {
      startSelectWeapon(currentWeapon);
      trigger(animatorOf(w), "IdleForward");
      w->state.gunAngleTarget = {};
      host.cameraAnglesAnim = {};
      if (w->bulletsToReload < 2 && currentWeapon != 0) trigger(animatorOf(w), "Neutral");
      if (auto* cam = CameraAnimatorComponent.get()) {
        cam->speed = 1;
        cam->setTrigger("CamIdle");
      }
    }
    cameraToggleState = false;
  }
  // 2. Back from a thrown grenade.
  if (grenadeThrownState) {
    startSelectWeapon(prevWepToGrenIndex, false, true);
    offhandThrowActive = pullGrenadeState = grenadeThrownState = false;
  }
  // 3. Inventory input.
  WeaponBehavior* current = CurrentWeaponBehaviorComponent.get();
  // Switching is held back while paused, while sprinting off the ground and during a shot. A dead
  // player is let through even with shooting set, so that the death drop can still happen.
  if (t.timeSinceLevelLoad() > 2 && t.timeScale() > 0 && (host.grounded || !host.sprintActive) &&
      !switching && !host.toggleCameraHold &&
      (!current || !current->state.shooting || host.hitPoints < 1) && !host.holdingObject)
    inputStep();
  // 4. Timers.
  switching = now < switchTime + kSwitchBlock;
  if (displayingGrenade && now > grenDisplayTime + 2) displayingGrenade = false;
  sprintSwitching = now < sprintSwitchTime + kSprintSwitchBlock;
  // 5. The looping weapon sound holds while the game is paused.
  if (engine::AudioSource* loop = source(1)) {
    // loopPaused_ makes each call happen once per change, and only a sound paused here is resumed
    // here.
    if (t.timeScale() <= 0 && !loopPaused_) {
      loop->pause();
      loopPaused_ = true;
    } else if (t.timeScale() > 0 && loopPaused_) {
      loop->unPause();
      loopPaused_ = false;
    }
  }
}

// Grenades are handled first and are not held back by a sprint-stance change. Drops come before
// the next-weapon choice so that a drop can be followed by its replacement in the same pass.
void PlayerWeapons::inputStep() {
  const float now = time().time();
  WeaponBehavior* current = CurrentWeaponBehaviorComponent.get();
  // Grenade type cycling.
  if (host.selectGrenPress && !grenadeOrder.empty()) {
    const int n = static_cast<int>(grenadeOrder.size());
    // Only the next type in the ring is tried. With two types, 1 wraps to 0; if the next is
    // unowned or out of ammo, the current type stays and is shown again if usable.
    const int next = currentGrenade + 1 < n ? currentGrenade + 1 : 0;
    engine::GameObject* g = grenadeOrder[static_cast<size_t>(next)].get();
    if (grenadeUsable(g ? g->getComponent<WeaponBehavior>() : nullptr)) currentGrenade = next;
    engine::GameObject* inUse = grenadeOrder[static_cast<size_t>(currentGrenade)].get();
    WeaponBehavior* gren = inUse ? inUse->getComponent<WeaponBehavior>() : nullptr;
    if (grenadeUsable(gren)) {
      GrenadeWeaponBehaviorComponent = gren;
      grenadeWeapon = gren->weaponNumber;
      // Must be saved before the switch, since the slot pass overwrites currentWeapon with the
      // grenade's slot.
      prevWepToGrenIndex = currentWeapon;
      displayingGrenade = true;
      grenDisplayTime = now;
      startSelectWeapon(grenadeWeapon, true, false);
      startRoutine("DisplayGrenadeSwitch", displayGrenadeSwitch());
    }
  }
  // Off-hand grenade throw.
  WeaponBehavior* gren = GrenadeWeaponBehaviorComponent.get();
  // Skipped when the grenade is already in hand or only on display, so that prevWepToGrenIndex
  // keeps pointing at the weapon to return to.
  if (gren && currentWeapon != grenadeWeapon && gren->ammo > 0 && !displayingGrenade &&
      host.grenadeHold && !pullGrenadeState && !host.cameraRotating) {
    if (current) current->cancelWeaponPull(false);
    offhandThrowActive = true;
    prevWepToGrenIndex = currentWeapon;
    startSelectWeapon(grenadeWeapon, true, false);
    // Set after the switch is requested, because selectWeapon refuses while this flag is up.
    pullGrenadeState = true;
  }
  if (sprintSwitching) return;
  current = CurrentWeaponBehaviorComponent.get();
  // Drop request.
  if (host.dropPress && currentWeapon != 0 && !pullGrenadeState && !host.sprintActive && current &&
      current->droppable && !current->dropWillDupe)
    dropWeaponAt(currentWeapon);
  // Death drop.
  if (host.hitPoints < 1 && !deadDropped && current) {
    current->droppable = true;
    if (auto* m = current->muzzleFlash.get()) m->setActive(false);
    // Set before the drop, since dropWeaponAt uses it to choose empty hands instead of the backup.
    // It also keeps the death drop from running twice.
    deadDropped = true;
    dropWeaponAt(currentWeapon);
  }
  // Next, previous, direct.
  if (host.selectNextPress || (dropWeapon && totalWeapons > 0)) {
    const int next = nextWeapon(dropWeapon);
    if (next >= 0) startSelectWeapon(next);
  } else if (host.selectPrevPress) {
    const int prev = previousWeapon();
    if (prev >= 0) startSelectWeapon(prev);
  } else if (host.holsterPress) {
    if (currentWeapon != 0) startSelectWeapon(0);
  } else {
    // The lowest pressed number wins. Ownership is not tested here; selectWeapon refuses a slot
    // the player does not have. Slot 0 is reached through the holster button instead.
    for (int i = 1; i <= 9; ++i)
      if (host.selectWeapPress[static_cast<size_t>(i)] &&
          i < static_cast<int>(weaponOrder.size()) && i != currentWeapon) {
        startSelectWeapon(i);
        break;
      }
  }
}

// Follows the camera after the update pass; hidden slots are parked at this position. Changes made
// to host during the frame go back to the body here.
void PlayerWeapons::lateUpdate() {
  if (const engine::Transform* cam = cameraTransform()) transform().setPosition(cam->position());
  syncWeaponHostToBody(host, playerObj.get());
}

}  // namespace kestrel
