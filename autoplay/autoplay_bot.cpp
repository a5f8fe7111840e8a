#include "autoplay/autoplay_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "autoplay/bot_sight.h"
#include "autoplay/bot_view.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/minimap.h"
#include "engine/ui/ui_system.h"
#include "player/body/fps_rigid_body_walker.h"

namespace kestrel {

namespace {

using bot::centreOf;
using bot::kRadToDeg;
using bot::pitchOf;
using bot::wrapDegrees;
using bot::yawOf;
using engine::Vector2;
using engine::Vector3;

// Degrees the view turns per pixel of drag at the game's default sensitivity; the bot only
// needs the order of magnitude, as it steers by what it sees the view do.
constexpr float kDegreesPerPixel = 0.04f;
// Of the remaining turn, the share asked for in one frame: the view eases after the finger.
constexpr float kTurnGain = 0.35f;
constexpr float kMaxDragPerFrame = 60.0f;  // pixels
constexpr float kSightRange = 80.0f;       // m
constexpr int kFramesBetweenPresses = 15;
// Beyond this a pistol's spread wastes the magazine: close in first.
constexpr float kFireRange = 18.0f;  // m
constexpr float kCloseRange = 9.0f;  // m: near enough, stand and shoot
// One this far above the body's centre stands where the floor may not go (a lookout up on a
// roof): he is shot from where he shows, from farther off, and not walked up to.
constexpr float kAbove = 1.5f;         // m
constexpr float kFireUpRange = 35.0f;  // m
constexpr int kFramesBetweenPlans = 30;
// A hit this recent still tells it that it stands where it can be shot.
constexpr int kHurtMemory = 60 * 3;
using bot::kFingerCrouch;
using bot::kFingerFire;
using bot::kFingerLook;
using bot::kFingerTap;
using bot::kFingerThrow;
// Heights above a character's feet a shot can aim at: chest first, then head and hips.
constexpr float kAimHeights[] = {1.25f, 1.6f, 0.9f};
// How far from the aim point a shot may stray at the distances fought at, and how many of
// the rays to it and around it must reach him before the rounds are worth it from afar.
constexpr float kStray = 0.12f;  // m
constexpr int kRaysAround = 5, kWorthFromAfar = 4;
// Nearer than this the spread no longer matters: he is shot at whatever shows.
constexpr float kPointBlank = 5.0f;  // m

engine::GameObject* shown(engine::Runtime& runtime, const char* path) {
  return bot::shown(runtime, path);
}

}  // namespace

void AutoplayBot::press(Finger& finger, int id, Vector2 at, engine::InputFrame& out) {
  finger.down = true;
  finger.position = at;
  out.touches.push_back({id, engine::TouchReport::Kind::Down, at});
}

void AutoplayBot::lift(Finger& finger, int id, engine::InputFrame& out) {
  if (!finger.down) return;
  finger.down = false;
  out.touches.push_back({id, engine::TouchReport::Kind::Up, finger.position});
}

bool AutoplayBot::tapWhenShown(const char* button, engine::InputFrame& out) {
  engine::GameObject* o = shown(runtime_, button);
  if (!o) return false;
  press(tapper_, kFingerTap, centreOf(*o), out);
  return true;
}

std::optional<std::pair<int, int>> AutoplayBot::ammoShown() const {
  engine::GameObject* o = shown(runtime_, "HUD/HudPanel/Ammo");
  const auto* text = o ? o->getComponent<engine::Text>() : nullptr;
  int left = 0, reserve = 0;
  if (!text || std::sscanf(text->text.c_str(), "%d/%d", &left, &reserve) != 2) return std::nullopt;
  return std::pair{left, reserve};
}

std::optional<AutoplayBot::Target> AutoplayBot::visibleEnemy(Vector3 eye) const {
  std::optional<Target> best;
  for (const Target& t : visibleEnemies(eye))
    if (!best || t.distance < best->distance) best = t;
  return best;
}

std::vector<AutoplayBot::Target> AutoplayBot::visibleEnemies(Vector3 eye) const {
  if (seenFrame_ == frame_) return seen_;
  engine::Physics physics(runtime_);
  const auto reaches = [&](Vector3 point, const engine::GameObject* enemy) {
    const Vector3 towards = point - eye;
    const float distance = towards.magnitude();
    if (distance < 0.1f) return false;
    auto hit = physics.raycast(eye, towards / distance, distance + 0.5f, bot::sightLayers(),
                               engine::QueryTriggers::Ignore);
    return hit && bot::belongsTo(hit->gameObject.get(), enemy);
  };
  std::vector<Target> seen;
  for (engine::GameObject* enemy : bot::hostiles(runtime_)) {
    const Vector3 feet = enemy->transform().position();
    if (Vector3::distance(feet, eye) > kSightRange) continue;
    std::optional<Target> best;
    for (float height : kAimHeights) {
      const Vector3 point = feet + Vector3{0, height, 0};
      if (!reaches(point, enemy)) continue;
      const Vector3 along = (point - eye).normalized();
      const Vector3 side = Vector3::cross(along, Vector3::up()).normalized() * kStray;
      const Vector3 up = Vector3::cross(side, along).normalized() * kStray;
      int clearance = 1;
      for (Vector3 off : {side, side * -1.0f, up, up * -1.0f})
        if (reaches(point + off, enemy)) ++clearance;
      if (!best || clearance > best->clearance)
        best = Target{point, feet, Vector3::distance(point, eye), enemy, clearance};
      if (clearance == kRaysAround) break;
    }
    if (best) seen.push_back(*best);
  }
  seenFrame_ = frame_;
  seen_ = seen;
  return seen;
}

bool AutoplayBot::onTarget(Vector3 eye, const engine::GameObject& character) const {
  const Vector3 forward = runtime_.findWithTag("MainCamera")->transform().forward();
  engine::Physics physics(runtime_);
  auto hit =
      physics.raycast(eye, forward, kSightRange, bot::sightLayers(), engine::QueryTriggers::Ignore);
  return hit && bot::belongsTo(hit->gameObject.get(), &character);
}

bool AutoplayBot::readMap(engine::InputFrame& out) {
  if (mapRead_) return false;
  for (engine::MapView* view : runtime_.findObjectsOfType<engine::MapView>()) {
    if (engine::Transform* panel = view->transform().parent())
      if (engine::Transform* close = panel->find("Close")) {
        press(tapper_, kFingerTap, centreOf(close->gameObject()), out);
        mapRead_ = true;
        return true;
      }
  }
  if (mapAsked_ < 0) {
    mapAsked_ = frame_;
    if (tapWhenShown("HUD/HudPanel/MapButton", out)) return true;
  }
  // A level without a map: the bot goes by what it sees.
  if (frame_ - mapAsked_ > 30) mapRead_ = true;
  if (tapWhenShown("HUD/NoMapPanel/Close", out)) mapRead_ = true;
  return !mapRead_;
}

std::optional<Vector3> AutoplayBot::knownEnemy(Vector3 feet) const {
  // Those the level's map marks, where their marks stand.
  std::optional<Vector3> nearest;
  for (Vector3 at : bot::markedEnemies(runtime_))
    if (!nearest || Vector3::distance(at, feet) < Vector3::distance(*nearest, feet)) nearest = at;
  return nearest;
}

void AutoplayBot::turn(float yaw, float pitch, engine::InputFrame& out) {
  Vector2 drag{yaw * kTurnGain / kDegreesPerPixel, pitch * kTurnGain / kDegreesPerPixel};
  drag.x = std::clamp(drag.x, -kMaxDragPerFrame, kMaxDragPerFrame);
  drag.y = std::clamp(drag.y, -kMaxDragPerFrame, kMaxDragPerFrame);
  const auto* ui = runtime_.findSystem<engine::UISystem>();
  const Vector2 screen = ui ? ui->screenSize() : Vector2{1280, 720};
  // A finger rests in the open upper middle of the screen, clear of every button.
  const Vector2 home{screen.x * 0.5f, screen.y * 0.6f};
  if (!looker_.down) {
    press(looker_, kFingerLook, home, out);
    return;
  }
  const Vector2 next = looker_.position + drag;
  if (std::fabs(next.x - home.x) > screen.x * 0.25f ||
      std::fabs(next.y - home.y) > screen.y * 0.25f) {
    lift(looker_, kFingerLook, out);  // picked up and put back, as a thumb does
    return;
  }
  looker_.position = next;
  out.touches.push_back({kFingerLook, engine::TouchReport::Kind::Down, next});
}

void AutoplayBot::aimAndFire(Vector3 aimPoint, float distance, bool mayFire, Vector3 eye,
                             engine::InputFrame& out, const engine::GameObject* character,
                             float halfWidth) {
  engine::GameObject* camera = runtime_.findWithTag("MainCamera");
  const Vector3 forward = camera->transform().forward();
  const Vector3 wanted = aimPoint - eye;
  const float yawError = wrapDegrees(yawOf(wanted) - yawOf(forward));
  const float pitchError = pitchOf(wanted) - pitchOf(forward);
  turn(yawError, pitchError, out);

  // Within the target's width (a torso's by default), as seen from here.
  const float tolerance = std::max(0.6f, std::atan2(halfWidth, distance) * kRadToDeg);
  if (trigger_.down) {
    lift(trigger_, kFingerFire, out);
  } else if (loaded() && mayFire && std::fabs(yawError) < tolerance &&
             std::fabs(pitchError) < tolerance && frame_ - lastFire_ >= kFramesBetweenPresses &&
             (!character || onTarget(eye, *character))) {
    if (engine::GameObject* fire = shown(runtime_, "HUD/HudPanel/FireButton")) {
      press(trigger_, kFingerFire, centreOf(*fire), out);
      lastFire_ = frame_;
      ++firePresses_;
    }
  }
}

void AutoplayBot::fight(const Target& target, Vector3 eye, Vector3 feet, engine::InputFrame& out) {
  const bool above =
      target.feet.y > feet.y + kAbove &&
      runtime_.system<engine::NavSystem>().mesh().findPath(feet, target.feet).status !=
          engine::NavPathStatus::Complete;
  // One who shows little over his cover is closed in on: nearer, a shot strays less and the
  // angle over the cover opens.
  const bool poorShot =
      target.clearance < kWorthFromAfar && target.distance > kPointBlank && !above;
  bool approaching = false;
  const Vector3 forward = runtime_.findWithTag("MainCamera")->transform().forward();
  // Hurt while more than the one it fights see it, it takes the spot near by fewer can see,
  // and does not walk on into the open.
  const auto near = [](const Target& t) { return t.distance <= bot::kWatchRange; };
  const std::vector<Target> seen = visibleEnemies(eye);
  const bool watched =
      std::count_if(seen.begin(), seen.end(), near) >= 2 && frame_ - hurtAt_ < kHurtMemory;
  if (watched && frame_ - spotChosen_ >= kFramesBetweenPlans) {
    firingSpot_ = firingSpot(target, eye, feet);
    spotChosen_ = frame_;
    if (firingSpot_) lastPlan_ = -1000;  // the way there, not the old one
  }
  if (!watched) firingSpot_.reset();
  if (firingSpot_ && std::hypot(firingSpot_->x - feet.x, firingSpot_->z - feet.z) > 0.6f) {
    goal_ = *firingSpot_;
    steer(feet, forward, out);
    aimAndFire(target.aimPoint, target.distance, target.distance <= kFireRange, eye, out,
               target.character);
    lift(croucher_, kFingerCrouch, out);
    return;
  }
  // At the spot it stands and shoots.
  const bool atSpot = watched && firingSpot_;
  if (!atSpot && ((target.distance > kCloseRange && !above) || poorShot)) {
    goal_ = target.feet;
    approaching = steer(feet, forward, out);
  }
  const bool inRange =
      (target.distance <= (above ? kFireUpRange : kFireRange) && !poorShot) || !approaching;
  aimAndFire(target.aimPoint, target.distance, inRange, eye, out, target.character);
  // Standing to shoot, it kneels: less of it shows to those who shoot back.
  if (!approaching && !croucher_.down) {
    if (engine::GameObject* button = shown(runtime_, "HUD/HudPanel/CrouchButton"))
      press(croucher_, kFingerCrouch, centreOf(*button), out);
  } else if (approaching) {
    lift(croucher_, kFingerCrouch, out);
  }
}

bool AutoplayBot::steer(Vector3 feet, Vector3 forward, engine::InputFrame& out) {
  const engine::NavMesh& mesh = runtime_.system<engine::NavSystem>().mesh();
  if (goal_ && (frame_ - lastPlan_ >= kFramesBetweenPlans || route_.empty())) {
    engine::NavPath path = mesh.findPath(feet, *goal_);
    routeReaches_ = path.status == engine::NavPathStatus::Complete;
    route_ = std::move(path.corners);
    lastPlan_ = frame_;
  }
  while (!route_.empty() && std::hypot(route_.front().x - feet.x, route_.front().z - feet.z) < 0.6f)
    route_.erase(route_.begin());
  if (route_.empty()) return false;
  Vector3 heading = route_.front() - feet;
  heading.y = 0;
  const float length = heading.magnitude();
  if (length < 1e-3f) return false;
  heading = heading / length;
  // The stick is read in the body's frame: forward along the view, right across it.
  Vector3 ahead{forward.x, 0, forward.z};
  ahead = ahead.normalized();
  const Vector3 right{ahead.z, 0, -ahead.x};
  out.axes.push_back({std::string(engine::axes::kMoveY), Vector3::dot(heading, ahead)});
  out.axes.push_back({std::string(engine::axes::kMoveX), Vector3::dot(heading, right)});
  heading_ = heading;

  if (Vector3::distance(feet, lastFeet_) > 0.5f) {
    lastFeet_ = feet;
    stuckSince_ = frame_;
  } else if (frame_ - stuckSince_ > 180) {
    // Walled in: try the way round from a little to one side.
    route_.insert(route_.begin(), feet + right * 2.0f - ahead * 1.0f);
    stuckSince_ = frame_;
  }
  return true;
}

std::optional<AutoplayBot::Ladder> AutoplayBot::ladderTo(Vector3 feet, Vector3 goal) const {
  const engine::NavMesh& mesh = runtime_.system<engine::NavSystem>().mesh();
  std::optional<Ladder> best;
  for (LadderOld* ladder : runtime_.findObjectsOfType<LadderOld>()) {
    const auto* box = ladder->getComponent<engine::BoxCollider>();
    if (!box) continue;
    const Vector3 centre = ladder->transform().position() + box->centre();
    const float bottom = centre.y - box->size().y / 2, top = centre.y + box->size().y / 2;
    if (top < goal.y - 1.0f || bottom > feet.y + 1.0f) continue;
    const auto foot = mesh.nearestPoint({centre.x, bottom, centre.z}, {2.0f, 1.0f, 2.0f});
    if (!foot || mesh.findPath(feet, *foot).status != engine::NavPathStatus::Complete) continue;
    // Its rungs are on the side away from where one stands.
    Vector3 facing{centre.x - foot->x, 0, centre.z - foot->z};
    if (facing.magnitude() < 0.1f) facing = Vector3{goal.x - centre.x, 0, goal.z - centre.z};
    if (facing.magnitude() < 1e-3f) continue;
    const Ladder candidate{*foot, {centre.x, foot->y, centre.z}, top, facing.normalized()};
    if (!best || Vector3::distance(feet, candidate.foot) < Vector3::distance(feet, best->foot))
      best = candidate;
  }
  return best;
}

bool AutoplayBot::climb(Vector3 feet, Vector3 forward, engine::InputFrame& out) {
  if (!ladder_) return false;
  if (!climbing_) {
    if (std::hypot(feet.x - ladder_->foot.x, feet.z - ladder_->foot.z) > 0.7f) return false;
    climbing_ = true;
    climbStarted_ = frame_;
  }
  // The body's centre stands about a metre above its feet: past the top it is on the roof.
  constexpr int kClimbFrames = 60 * 12;
  if (feet.y > ladder_->top + 0.3f || frame_ - climbStarted_ > kClimbFrames) {
    ladder_.reset();
    climbing_ = false;
    route_.clear();
    return false;
  }
  // Onto the rungs first, then up them: the stick pushes toward the ladder's middle and on
  // along its face.
  Vector3 heading{ladder_->rungs.x - feet.x, 0, ladder_->rungs.z - feet.z};
  heading = heading.magnitude() > 0.2f ? heading.normalized() : ladder_->facing;
  Vector3 ahead{forward.x, 0, forward.z};
  ahead = ahead.normalized();
  const Vector3 right{ahead.z, 0, -ahead.x};
  out.axes.push_back(
      {std::string(engine::axes::kMoveY), std::max(0.3f, Vector3::dot(heading, ahead))});
  out.axes.push_back({std::string(engine::axes::kMoveX), Vector3::dot(heading, right)});
  turn(wrapDegrees(yawOf(ladder_->facing) - yawOf(forward)), 40.0f - pitchOf(forward), out);
  return true;
}

void AutoplayBot::walk(Vector3 feet, Vector3 forward, engine::InputFrame& out) {
  if (climb(feet, forward, out)) return;
  const bool moving = steer(feet, forward, out);
  // The enemy is up where the mesh does not go: by a ladder, if the level has one there.
  if (!ladder_ && goal_ && !routeReaches_ && frame_ == lastPlan_ && goal_->y > feet.y + 1.5f) {
    if ((ladder_ = ladderTo(feet, *goal_))) {
      goal_ = ladder_->foot;
      route_.clear();
    }
  }
  if (ladder_) goal_ = ladder_->foot;
  if (!moving) {
    // Nowhere known to go: look round for someone to fight.
    turn(4.0f, -pitchOf(forward), out);
    return;
  }
  // Face the way it walks, eyes level, so whoever stands ahead comes into view.
  turn(wrapDegrees(yawOf(heading_) - yawOf(forward)), -pitchOf(forward), out);
}

void AutoplayBot::poll(const engine::InputClock& clock, engine::InputFrame& out) {
  frame_ = clock.frame;
  decide(out);
  // Every finger that stays down is reported in every frame, moved or not.
  const std::pair<int, const Finger*> fingers[] = {{kFingerTap, &tapper_},
                                                   {kFingerLook, &looker_},
                                                   {kFingerFire, &trigger_},
                                                   {kFingerThrow, &thrower_},
                                                   {kFingerCrouch, &croucher_}};
  for (auto [id, finger] : fingers) {
    const bool reported = std::any_of(out.touches.begin(), out.touches.end(),
                                      [id = id](const auto& t) { return t.fingerId == id; });
    if (finger->down && !reported)
      out.touches.push_back({id, engine::TouchReport::Kind::Down, finger->position});
  }
}

void AutoplayBot::decide(engine::InputFrame& out) {
  // A tap is down for one frame and up the next.
  if (tapper_.down) {
    lift(tapper_, kFingerTap, out);
    return;
  }
  if (tapWhenShown("HUD/LevelStartPanel/StartButton", out)) return;
  if (tapWhenShown("HUD/HintPanel/GotIt", out)) return;
  // Mission 5 teaches the flash-bang to one who lost it there: read and put away.
  if (tapWhenShown("HUD/FlashBangInstructions/GotIt", out)) return;
  // The map covers the HUD while it is open, so it is looked for before the fire button.
  if (mapAsked_ >= 0 && readMap(out)) return;
  if (!shown(runtime_, "HUD/HudPanel/FireButton")) return;
  if (readMap(out)) return;

  engine::GameObject* camera = runtime_.findWithTag("MainCamera");
  engine::GameObject* body = runtime_.findWithTag("Player");
  if (!camera || !body) return;
  const Vector3 eye = camera->transform().position();
  // The body's centre, about a metre above the ground it stands on.
  const Vector3 feet = body->transform().position();

  const int health = bot::numberShown(runtime_, "HUD/HudPanel/Health/Value");
  if (health >= 0 && lastHealth_ >= 0 && health < lastHealth_) hurtAt_ = frame_;
  lastHealth_ = health;
  // A tap of fire is down for one frame.
  if (trigger_.down && frame_ > lastFire_) lift(trigger_, kFingerFire, out);
  const auto target = visibleEnemy(eye);
  if (throwStarted_ < 0 && tendAmmo(target.has_value(), out)) return;
  if (throwAtGroup(eye, feet, out)) return;
  if (playObjective(eye, feet, out)) return;
  if (target) {
    lastSeen_ = target->aimPoint;
    fight(*target, eye, feet, out);
    return;
  }
  if (trigger_.down) lift(trigger_, kFingerFire, out);
  lift(croucher_, kFingerCrouch, out);
  if (!ladder_) {
    goal_ = knownEnemy(feet);
    if (!goal_) goal_ = lastSeen_;
  }
  walk(feet, camera->transform().forward(), out);
}

}  // namespace kestrel
