#pragma once
// A player made of code: it plays a mission through the same input a person uses. It taps
// the HUD's buttons, writes the move stick's axes and drags a finger to look; it never calls
// into a game object. What it reads is what a player could see: the HUD's read-outs, the
// level's map (where its enemies are marked) and the characters in its line of sight. It
// walks on the level's navigation mesh toward the nearest enemy it knows of (up a ladder of the
// level where the mesh cannot reach), turns to face the nearest one it can see, closes in and
// shoots it once its crosshair is on him, closing in on one who shows little over his cover.
// It reloads when the magazine shows empty, or low with no one in sight, and takes the next
// gun when the first is dry. Where the level has an objective it plays that first: it breaks
// the pipes once the hostages burn, or carries the bomb to the site, plants it and runs
// clear; it fights on the way only those who come close. A group behind cover gets a
// grenade, and the room it pushes into a flash-bang, where the HUD offers them. Hurt while
// several see it, it steps to a spot near by that fewer of them can see.

#include <optional>

#include "engine/core/runtime.h"
#include "engine/input/input_state.h"

namespace kestrel {

class AutoplayBot final : public engine::InputSource {
 public:
  explicit AutoplayBot(engine::Runtime& runtime) : runtime_(runtime) {}

  void poll(const engine::InputClock& clock, engine::InputFrame& out) override;

  // Presses of the fire button so far.
  int firePresses() const { return firePresses_; }

  // What the bot has in sight of an enemy.
  struct Target {
    engine::Vector3 aimPoint;
    engine::Vector3 feet;
    float distance = 0;  // m from the eye
    const engine::GameObject* character = nullptr;
    // Of the rays to the aim point and around it, as far as a shot strays, those that reach
    // him; all of them when he stands in the open.
    int clearance = 0;
  };

 private:
  // A ladder the level shows: where to stand at its foot, how high it reaches, which way
  // it faces the one climbing it.
  struct Ladder {
    engine::Vector3 foot;
    engine::Vector3 rungs;  // the middle of its climbable box, at the foot's height
    float top = 0;
    engine::Vector3 facing;
  };
  struct Finger {
    bool down = false;
    engine::Vector2 position;
  };

  void decide(engine::InputFrame& out);
  bool tapWhenShown(const char* button, engine::InputFrame& out);
  // Opens the level's map once, so its enemies are marked on it, and closes it again. True
  // while that takes the frame's touches.
  bool readMap(engine::InputFrame& out);
  std::optional<Target> visibleEnemy(engine::Vector3 eye) const;
  // True when the crosshair's line from the eye meets `character` first.
  bool onTarget(engine::Vector3 eye, const engine::GameObject& character) const;
  std::optional<engine::Vector3> knownEnemy(engine::Vector3 feet) const;
  // Drags the look finger so the view turns by `yaw` and `pitch` degrees (right, up).
  void turn(float yaw, float pitch, engine::InputFrame& out);
  void fight(const Target& target, engine::Vector3 eye, engine::Vector3 feet,
             engine::InputFrame& out);
  // Writes the stick toward the next corner of the way to `goal_`; false with nowhere to go.
  // A ladder up to `goal` when the mesh cannot walk there; none when there is none to use.
  std::optional<Ladder> ladderTo(engine::Vector3 feet, engine::Vector3 goal) const;
  // True while climbing: stick forward, eyes up the rungs, until off the top.
  bool climb(engine::Vector3 feet, engine::Vector3 forward, engine::InputFrame& out);
  bool steer(engine::Vector3 feet, engine::Vector3 forward, engine::InputFrame& out);
  void walk(engine::Vector3 feet, engine::Vector3 forward, engine::InputFrame& out);
  void press(Finger& finger, int id, engine::Vector2 at, engine::InputFrame& out);
  void lift(Finger& finger, int id, engine::InputFrame& out);
  // Magazine rounds and reserve as the HUD shows them; none when it shows nothing readable.
  std::optional<std::pair<int, int>> ammoShown() const;
  // Turns toward `aimPoint` and taps fire when the view is within `halfWidth` (m) of it, a
  // round is loaded and, with a `character` to hit, the line of fire meets him.
  void aimAndFire(engine::Vector3 aimPoint, float distance, bool mayFire, engine::Vector3 eye,
                  engine::InputFrame& out, const engine::GameObject* character,
                  float halfWidth = 0.22f);
  // Reloads and changes guns as the magazine read-out asks: true when it took the frame.
  bool tendAmmo(bool enemyInSight, engine::InputFrame& out);
  bool loaded() const;
  // True on a level won by its objective (hostages, bomb), not by the last kill.
  bool objectiveLevel() const;
  // The level's objective, while one is open: true when it took this frame.
  bool playObjective(engine::Vector3 eye, engine::Vector3 feet, engine::InputFrame& out);
  bool playHostages(engine::Vector3 eye, engine::Vector3 feet, engine::InputFrame& out);
  bool playBomb(engine::Vector3 feet, engine::InputFrame& out);
  // A grenade lobbed at a group behind cover, or a flash-bang into where it goes next: true
  // while the throw takes the frame.
  bool throwAtGroup(engine::Vector3 eye, engine::Vector3 feet, engine::InputFrame& out);
  bool startThrow(engine::Vector3 eye, engine::Vector3 feet, engine::InputFrame& out);
  std::vector<Target> visibleEnemies(engine::Vector3 eye) const;
  // Enemies but `except` whose chest the eye at `eye` sees.
  int watchersOf(engine::Vector3 eye, const engine::GameObject* except) const;
  // A spot a few steps away that sees `target` and fewer of the others than here; none when
  // here is as good.
  std::optional<engine::Vector3> firingSpot(const Target& target, engine::Vector3 eye,
                                            engine::Vector3 feet) const;

  engine::Runtime& runtime_;
  std::int64_t frame_ = 0;
  Finger tapper_, looker_, trigger_;
  std::int64_t lastFire_ = -1000, lastReload_ = -1000, lastPlan_ = -1000;
  std::optional<engine::Vector3> goal_;
  std::optional<engine::Vector3> lastSeen_;
  std::vector<engine::Vector3> route_;
  bool routeReaches_ = false;
  std::optional<Ladder> ladder_;
  bool climbing_ = false;
  std::int64_t climbStarted_ = 0;
  engine::Vector3 lastFeet_;
  std::int64_t stuckSince_ = 0;
  int firePresses_ = 0;
  bool mapRead_ = false;
  std::int64_t mapAsked_ = -1;
  engine::Vector3 heading_;
  // The bomb: where it was picked up (the way back out) and where it was planted.
  std::optional<engine::Vector3> pickedUpAt_, plantedAt_;
  // A throw in hand: the frame the grenade button went down, how long it is held (the
  // longer, the farther it flies), and where to.
  std::int64_t throwStarted_ = -1, lastThrow_ = -100000;
  int throwHoldFrames_ = 0;
  float throwPitch_ = 0;
  engine::Vector3 throwAt_;
  bool flashThrow_ = false;
  // The main gun's magazine stayed empty after a reload: the next gun is in hand, and the
  // read-out (which shows the main gun) no longer tells its rounds.
  bool mainGunDry_ = false, reloadedEmpty_ = false;
  // What is in sight, looked for once a frame.
  mutable std::int64_t seenFrame_ = -1;
  mutable std::vector<Target> seen_;
  int pipeShots_ = 0;  // fire presses at the hostage level's pipes
  Finger thrower_, croucher_;
  // The spot it fights from while several see it, and when it was chosen.
  std::optional<engine::Vector3> firingSpot_;
  std::int64_t spotChosen_ = -1000;
  // The health read-out, and the frame it last fell.
  int lastHealth_ = -1;
  std::int64_t hurtAt_ = -100000;
};

}  // namespace kestrel
