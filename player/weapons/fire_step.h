#pragma once
// The weapon's firing rules as pure functions over tuning, stock, state and
// one frame's command, with the random draws reached only through a trace.
// They decide the gates, the schedule on the shot clock, the firing mode and
// burst, the kick and the spread; WeaponBehavior applies what they return
// (sounds, the shot routine, casts and effects), so a table of cases can
// test the rules without a scene.

#include <functional>

#include "engine/core/math.h"
#include "player/weapons/weapon_tuning.h"

namespace kestrel {

// The random draws the rules make, in the order they make them.
struct FireTrace {
  std::function<float()> value;                    // uniform 0..1
  std::function<float(float lo, float hi)> range;  // uniform lo..hi
};

// One frame (or one request) as the weapon sees it.
struct FireCommand {
  float now = 0;  // game time, s
  float timeScale = 1;
  double audioClock = 0;   // s, the audio clock now
  double gameClock = 0;    // s, game time of this frame
  double audioFrame = 0;   // s, this frame on the audio clock (unscaled)
  double gameFrame = 0;    // s, this frame in game time
  bool fireHold = false;   // the trigger
  bool reloading = false;  // the view-model reports a reload
  bool switching = false;  // the inventory is switching
  bool cameraRotating = false;
  bool holdingBreath = false;  // under water
  bool lowerGunForSwim = false;
  bool holdingObject = false;
  // For the kick and the spread.
  bool zoomed = false, crouched = false, moving = false, prone = false, dzAiming = false;
};

// The kick of one shot, for the camera and the look.
struct FireKick {
  float up = 0, side = 0;          // degrees the camera is kicked by
  float recoilX = 0, recoilY = 0;  // degrees added to the look's lasting recoil
};

// One shot as decided. Its pellets are drawn by the shot itself, one before
// each cast (the impacts of a pellet draw from the same stream), from the
// burst count the shot was released at.
struct ShotPlan {
  bool melee = false;
  bool kicked = false;  // a gun with kick: the "Fire" animation and the kick
  FireKick kick;
  int bulletsJustFired = 0;
};

enum class FireGate {
  NotRequested,  // no shot was asked for this frame
  Refused,       // a gate said no (rounds, camera, water, reload, raised, ready)
  Held,          // semi-automatic: waits for the trigger to come up
  Waiting,       // the schedule is not there yet
  Released,      // the shot goes
};

struct FireOutcome {
  FireGate gate = FireGate::NotRequested;
  bool waterClick = false;       // play the empty click once (under water)
  bool interruptReload = false;  // a round-by-round reload gives way to the shot
  bool onAudioGrid = false;      // schedule the sound at `scheduledAt` on the audio clock
  double scheduledAt = 0;        // the shot's place on the clock, s
  ShotPlan shot;
};

// Whether the shot `shotInBurst` shots into a burst (0 for the first) shows a
// tracer: the first always, then every `tracerEvery`th; never for 0 or less.
bool shotCarriesTracer(int tracerEvery, int shotInBurst);
// The spread growth of a long burst of fire.
float recoilGrowth(int bulletsJustFired, int shotsBeforeRecoil, float increase);
// One pellet's local direction with spread, not normalised (draws two
// values); sets the state's shotSpreadAmt.
engine::Vector3 sprayLocal(const WeaponTuning& tuning, WeaponState& state, const FireCommand& cmd,
                           const FireTrace& trace, int bulletsJustFired);
// The kick of one shot (draws side, up and, without dead-zone aiming, a roll);
// sets the state's randZkick and last kick.
FireKick fireKick(const WeaponTuning& tuning, WeaponState& state, const FireCommand& cmd,
                  const FireTrace& trace);
// Plans one shot: for a gun the kick, the round taken and the burst count;
// a melee swing takes nothing.
ShotPlan planShot(const WeaponTuning& tuning, WeaponStock& stock, WeaponState& state,
                  const FireCommand& cmd, const FireTrace& trace);
// One request for a shot: the gates, the shot clock, the schedule and, on
// release, the shot's bookkeeping and plan.
FireOutcome fireRequest(const WeaponTuning& tuning, WeaponStock& stock, WeaponState& state,
                        const FireCommand& cmd, const FireTrace& trace);
// One frame of the firing mode: semi-automatic, automatic, fire on release
// and bursts; at most one request.
FireOutcome fireStep(const WeaponTuning& tuning, WeaponStock& stock, WeaponState& state,
                     const FireCommand& cmd, const FireTrace& trace);

}  // namespace kestrel
