#pragma once
// What the weapons read from, and write back to, the player body: the shared
// input record, the vitals, the walker, the look and the camera. The weapons
// keep their own copy so they run (and are tested) the same whether the body
// components are present or not; syncWeaponHostFromBody() fills it at
// the start of the inventory's frame, syncWeaponHostToBody() hands the
// weapons' outputs back after the frame's updates.

#include <array>

#include "engine/core/math.h"

namespace engine {
class GameObject;
}

namespace kestrel {

struct WeaponHost {
  // ---- input record ----
  bool fireHold = false;
  bool reloadPress = false;
  bool grenadeHold = false;
  bool selectNextPress = false;
  bool selectPrevPress = false;
  bool selectGrenPress = false;
  bool holsterPress = false;
  bool dropPress = false;
  bool toggleCameraHold = false;
  std::array<bool, 10> selectWeapPress{};  // index 0..9
  float deadzone = 0.25f;

  // ---- vitals ----
  float hitPoints = 100;
  bool zoomed = false;  // written: cleared by a switch and a reload
  bool canBackstab = false;
  bool restarting = false;

  // ---- walker ----
  bool hideWeapon = false;
  bool lowerGunForClimb = false;
  bool lowerGunForSwim = false;
  bool holdingObject = false;
  bool holdingBreath = false;  // under water
  bool swimming = false;
  bool sprintActive = false;  // sprinting
  bool canRun = false;        // running is possible right now
  bool moving = false;
  bool crouched = false;
  bool prone = false;
  bool jumping = false;
  bool grounded = true;
  bool cancelSprint = false;
  bool sprintReload = false;      // reloading allowed while sprinting
  bool sprintForwardOnly = true;  // the forward-only sprint rule
  bool proneRisen = true;
  bool jumpingAnims = false;
  float fallingDistance = 0;     // m
  float airTime = 0;             // s, game time the player left the ground
  float inputX = 0, inputY = 0;  // processed move input, -1..1
  float leanAmt = 0, leanPos = 0;
  float camHeight = 0.89f, standingCamHeight = 0.89f;  // m
  float capsuleRadius = 0.4f;                          // m
  float playerHeightMod = 0;
  float zoomSpeed = 0;        // written: aiming slows walking
  bool zoomSpeedSet = false;  // written

  // ---- look ----
  float sensitivity = 4;
  float sensitivityAmt = 4;  // written while a view-model runs
  bool sensitivitySet = false;
  // Degrees the weapons added to the look's recoil this frame; handed to
  // the look and cleared at each sync.
  float recoilX = 0, recoilY = 0;
  float playerMovedTime = -10;  // s
  float lookX = 0, lookY = 0;
  bool cameraRotating = false;
  bool dzAiming = false;  // dead-zone aiming

  // ---- camera ----
  float movingTime = -10;            // s
  engine::Vector3 cameraAnglesAnim;  // animated camera angles (degrees)

  // Set by a damaging hit (the hit marker).
  float lastHitTime = -10;  // s
  int hitMarkerCount = 0;
  int hitMarkerReported = 0;  // how many of them reached the vitals
};

// Fills `host` from the player body on `player` (input record, vitals,
// walker; the look and camera they reference); missing components leave
// their values as they are. Returns false when there is no body.
bool syncWeaponHostFromBody(WeaponHost& host, engine::GameObject* player);
// Writes the weapons' outputs back: cleared aim, recoil added this frame,
// look sensitivity, hit marker.
void syncWeaponHostToBody(WeaponHost& host, engine::GameObject* player);

}  // namespace kestrel
