/*
 * Copies state between the player body's components and the weapons' own record, once in each
 * direction per frame. The read pulls input, vitals and walker values in, then follows their
 * references to the look and the camera. The write-back returns only what the weapons may change:
 * ended aiming, recoil, sensitivity and the hit signal. Recoil and the sensitivity flag are
 * one-shot values, so the read must come before the weapons run and the write-back after them.
 */
#include "player/weapons/weapon_host.h"

#include "engine/core/game_object.h"
#include "player/body/fps_player.h"
#include "player/body/fps_rigid_body_walker.h"
#include "player/body/input_control.h"
#include "player/body/smooth_mouse_look.h"

namespace kestrel {

bool syncWeaponHostFromBody(WeaponHost& host, engine::GameObject* player) {
  // Cleared ahead of the early returns, so recoil that was never written back does not pile up
  // into a later frame.
  host.recoilX = host.recoilY = 0;
  if (!player) return false;
  InputControl* input = player->getComponent<InputControl>();
  FPSPlayer* vitals = player->getComponent<FPSPlayer>();
  FPSRigidBodyWalker* walker = player->getComponent<FPSRigidBodyWalker>();
  if (!input && !vitals && !walker) return false;
  if (input) {
    host.fireHold = input->fireHold;
    host.reloadPress = input->reloadPress;
    host.grenadeHold = input->grenadeHold;
    host.selectNextPress = input->selectNextPress;
    host.selectPrevPress = input->selectPrevPress;
    host.selectGrenPress = input->selectGrenPress;
    host.holsterPress = input->holsterPress;
    host.dropPress = input->dropPress;
    host.toggleCameraHold = input->toggleCameraHold;
    // Gathers ten separate fields so that the index equals the number in the field name:
    // selectWeap3Press lands in selectWeapPress[3].
    const bool numbered[10] = {input->selectWeap0Press, input->selectWeap1Press,
                               input->selectWeap2Press, input->selectWeap3Press,
                               input->selectWeap4Press, input->selectWeap5Press,
                               input->selectWeap6Press, input->selectWeap7Press,
                               input->selectWeap8Press, input->selectWeap9Press};
    for (size_t i = 0; i < 10; ++i) host.selectWeapPress[i] = numbered[i];
    host.deadzone = input->deadzone;
    host.lookX = input->lookX;
    host.lookY = input->lookY;
  }
  if (vitals) {
    host.hitPoints = vitals->hitPoints;
    host.zoomed = vitals->zoomed;
    host.canBackstab = vitals->canBackstab;
    host.restarting = vitals->restarting;
  }
  if (walker) {
    host.hideWeapon = walker->hideWeapon;
    host.holdingObject = walker->holdingObject;
    host.jumpingAnims = walker->jumpingAnims;
    // The walker's flag counts only during a climb; left set afterwards, it still gives false
    // here.
    host.lowerGunForClimb = walker->lowerGunForClimb && walker->climbing;
    host.lowerGunForSwim = walker->lowerGunForSwim;
    host.holdingBreath = walker->holdingBreath;
    host.swimming = walker->swimming;
    host.sprintActive = walker->sprintActive;
    host.canRun = walker->canRun;
    host.moving = walker->moving;
    host.crouched = walker->crouched;
    host.prone = walker->proneMove;
    host.jumping = walker->jumping;
    host.grounded = walker->grounded;
    host.cancelSprint = walker->cancelSprint;
    host.sprintReload = walker->sprintReload;
    host.sprintForwardOnly = walker->forwardSprintOnly;
    host.fallingDistance = walker->fallingDistance;
    host.airTime = walker->airTime;
    host.inputX = walker->inputX;
    host.inputY = walker->inputY;
    host.camHeight = walker->camHeight;
    host.standingCamHeight = walker->standingCamHeight;
    host.playerHeightMod = walker->playerHeightMod;
  }
  // The vitals' look wins and the input record's is the fallback. The write-back picks in the same
  // order, so recoil goes to the look whose sensitivity was read.
  SmoothMouseLook* look = vitals ? vitals->mouseLook.get() : nullptr;
  if (!look && input) look = input->smoothMouseLook.get();
  if (look) {
    host.sensitivity = look->sensitivity;
    host.playerMovedTime = look->playerMovedTime;
    host.dzAiming = look->dzAiming;
  }
  engine::GameObject* camera = vitals ? vitals->cameraObj.get() : nullptr;
  if (auto* control = camera ? camera->getComponent<CameraControl>() : nullptr)
    host.movingTime = control->movingTime;
  return true;
}

void syncWeaponHostToBody(WeaponHost& host, engine::GameObject* player) {
  if (!player) return;
  FPSPlayer* vitals = player->getComponent<FPSPlayer>();
  InputControl* input = player->getComponent<InputControl>();
  if (vitals) {
    // Only the clearing travels back, so this sync can end aiming but cannot start it.
    if (!host.zoomed) vitals->zoomed = false;
    // The two counts are compared for difference: with 5 counted and 3 reported, the vitals are
    // told once, not twice.
    if (host.hitMarkerCount != host.hitMarkerReported) vitals->updateHitTime();
  }
  // Levelled even without vitals, so old hits are not announced when vitals turn up later.
  host.hitMarkerReported = host.hitMarkerCount;
  SmoothMouseLook* look = vitals ? vitals->mouseLook.get() : nullptr;
  if (!look && input) look = input->smoothMouseLook.get();
  if (look) {
    // Added, not assigned, because the look may still hold recoil from earlier frames.
    look->recoilX += host.recoilX;
    look->recoilY += host.recoilY;
    if (host.sensitivitySet) look->sensitivityAmt = host.sensitivityAmt;
  }
  host.recoilX = host.recoilY = 0;
  host.sensitivitySet = false;
}

}  // namespace kestrel
