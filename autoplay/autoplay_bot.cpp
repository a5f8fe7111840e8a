#include "autoplay/autoplay_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "autoplay/bot_view.h"
#include "combat/character_damage.h"
#include "enemies/framework/framework_ai.h"
#include "enemies/scripted/enemy_base.h"
#include "enemies/terrorist/terrorist_controller.h"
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
constexpr int kFramesBetweenReloads = 150;
constexpr int kFramesBetweenPlans = 30;
using bot::kFingerFire;
using bot::kFingerLook;
using bot::kFingerTap;
using bot::kFingerThrow;
// Heights above a character's feet a shot can aim at: chest first, then head and hips.
constexpr float kAimHeights[] = {1.25f, 1.6f, 0.9f};

// The characters that fight the player, wherever they stand, with their feet.
std::vector<engine::GameObject*> hostiles(engine::Runtime& runtime) {
  std::vector<engine::GameObject*> out;
  for (TerroristController* t : runtime.findObjectsOfType<TerroristController>())
    if (!t->dead) out.push_back(&t->gameObject());
  for (EnemyBase* e : runtime.findObjectsOfType<EnemyBase>())
    if (!e->isDead) out.push_back(&e->gameObject());
  for (FrameworkAi* ai : runtime.findObjectsOfType<FrameworkAi>()) {
    const CharacterDamage* body = ai->CharacterDamageComponent.get();
    // Faction 1 is the player's side.
    if (ai->factionNum != 1 && (!body || !body->isDead())) out.push_back(&ai->gameObject());
  }
  return out;
}

bool belongsTo(engine::GameObject* part, engine::GameObject* character) {
  for (engine::GameObject* o = part; o;
       o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
    if (o == character) return true;
  }
  return false;
}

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
  engine::Physics physics(runtime_);
  const engine::LayerMask sight = engine::Physics::kDefaultRaycastLayers & ~engine::layerBit(11) &
                                  ~engine::layerBit(20) & ~engine::layerBit(31);
  std::vector<Target> seen;
  for (engine::GameObject* enemy : hostiles(runtime_)) {
    const Vector3 feet = enemy->transform().position();
    if (Vector3::distance(feet, eye) > kSightRange) continue;
    for (float height : kAimHeights) {
      const Vector3 point = feet + Vector3{0, height, 0};
      const Vector3 towards = point - eye;
      const float distance = towards.magnitude();
      if (distance < 0.1f) continue;
      auto hit = physics.raycast(eye, towards / distance, distance + 0.5f, sight,
                                 engine::QueryTriggers::Ignore);
      if (!hit || !belongsTo(hit->gameObject.get(), enemy)) continue;
      seen.push_back(Target{point, feet, distance});
      break;
    }
  }
  return seen;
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
  for (engine::GameObject* enemy : hostiles(runtime_)) {
    const auto* mark = enemy->getComponent<engine::MapIcon>();
    if (!mark || !mark->icon()) continue;
    const Vector3 at = enemy->transform().position();
    if (!nearest || Vector3::distance(at, feet) < Vector3::distance(*nearest, feet)) nearest = at;
  }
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
                             engine::InputFrame& out, float halfWidth) {
  engine::GameObject* camera = runtime_.findWithTag("MainCamera");
  const Vector3 forward = camera->transform().forward();
  const Vector3 wanted = aimPoint - eye;
  const float yawError = wrapDegrees(yawOf(wanted) - yawOf(forward));
  const float pitchError = pitchOf(wanted) - pitchOf(forward);
  turn(yawError, pitchError, out);

  // Within the target's width (a torso's by default), as seen from here.
  const float tolerance = std::max(0.6f, std::atan2(halfWidth, distance) * kRadToDeg);
  const auto ammo = ammoShown();
  const bool loaded = !ammo || ammo->first > 0;
  if (trigger_.down) {
    lift(trigger_, kFingerFire, out);
  } else if (loaded && mayFire && std::fabs(yawError) < tolerance &&
             std::fabs(pitchError) < tolerance && frame_ - lastFire_ >= kFramesBetweenPresses) {
    if (engine::GameObject* fire = shown(runtime_, "HUD/HudPanel/FireButton")) {
      press(trigger_, kFingerFire, centreOf(*fire), out);
      lastFire_ = frame_;
      ++firePresses_;
    }
  }
}

void AutoplayBot::fight(const Target& target, Vector3 eye, Vector3 feet, engine::InputFrame& out) {
  bool approaching = false;
  if (target.distance > kCloseRange) {
    goal_ = target.feet;
    approaching = steer(feet, runtime_.findWithTag("MainCamera")->transform().forward(), out);
  }
  const bool inRange = target.distance <= kFireRange || !approaching;
  aimAndFire(target.aimPoint, target.distance, inRange, eye, out);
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
                                                   {kFingerThrow, &thrower_}};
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

  if (const auto ammo = ammoShown(); ammo && ammo->first == 0 && ammo->second > 0 &&
                                     frame_ - lastReload_ >= kFramesBetweenReloads) {
    if (tapWhenShown("HUD/HudPanel/ReloadButton", out)) {
      lastReload_ = frame_;
      return;
    }
  }

  // A tap of fire is down for one frame.
  if (trigger_.down && frame_ > lastFire_) lift(trigger_, kFingerFire, out);
  if (throwAtGroup(eye, out)) return;
  if (playObjective(eye, feet, out)) return;
  if (const auto target = visibleEnemy(eye)) {
    lastSeen_ = target->aimPoint;
    fight(*target, eye, feet, out);
    return;
  }
  if (trigger_.down) lift(trigger_, kFingerFire, out);
  if (!ladder_) {
    goal_ = knownEnemy(feet);
    if (!goal_) goal_ = lastSeen_;
  }
  walk(feet, camera->transform().forward(), out);
}

}  // namespace kestrel
