// The bot's throws: a grenade held and let go on the grenade button, or a flash-bang picked
// on its button and let go with fire. A grenade goes over the cover of two who hide behind
// (one of them at least); a flash-bang into the place the bot is about to push into, where two or
// more wait out of sight. Each is lobbed only along an arc it sees open, and never short.
#include <algorithm>
#include <cmath>

#include "autoplay/autoplay_bot.h"
#include "autoplay/bot_sight.h"
#include "autoplay/bot_view.h"

namespace kestrel {

namespace {

using engine::Vector3;

constexpr float kGroupSpread = 5.0f;                 // m between two who share one blast
constexpr float kBlastReach = 6.0f;                  // m: within it a flash-bang blinds
constexpr float kNearest = 7.0f, kFarthest = 20.0f;  // m: not at its own feet, within a lob
constexpr float kSameFloor = 2.5f;                   // m of height between it and the group
constexpr int kFramesBetweenThrows = 60 * 8;
// The grenade reaches the hand this long after the button, and the hold counts from then.
constexpr int kInHandFrames = 15;
// After the hold ends the throw takes its pull and swing; the aim is kept until it flies.
constexpr int kFollowThroughFrames = 75;
// A throw waits for the gun to settle after a shot, and for a reload to end.
constexpr int kQuietFrames = 20, kReloadFrames = 150;
constexpr float kLobDegrees = 25.0f;
// How the throw flies: a held grenade leaves the hand with an impulse that grows with the
// hold, on a body of a known mass.
constexpr float kFullHoldSeconds = 3.0f, kHoldImpulse = 12.0f, kMinimumImpulse = 1.5f;
constexpr float kGrenadeMass = 0.4f, kGravity = 9.81f;
constexpr int kArcSteps = 10;

float flatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The speed that carries a lob at kLobDegrees from `eye` down (or up) to `at`; none when
// the arc cannot reach it.
std::optional<float> lobSpeed(Vector3 eye, Vector3 at) {
  const float along = flatDistance(eye, at), rise = at.y - eye.y;
  const float pitch = kLobDegrees / bot::kRadToDeg;
  const float drop = along * std::tan(pitch) - rise;
  if (drop <= 0.1f) return std::nullopt;
  const float cosine = std::cos(pitch);
  return std::sqrt(kGravity * along * along / (2 * cosine * cosine * drop));
}

// Frames of hold after the grenade is in hand that give it `speed`.
int holdFramesFor(float speed) {
  const float share = (speed * kGrenadeMass - kMinimumImpulse) / kHoldImpulse;
  return static_cast<int>(std::clamp(share, 0.0f, 1.0f) * kFullHoldSeconds * 60.0f + 0.5f);
}

// True when the lob's arc from `eye` to `at` passes through open air all the way.
bool arcIsOpen(engine::Runtime& runtime, Vector3 eye, Vector3 at, float speed) {
  const float pitch = kLobDegrees / bot::kRadToDeg;
  Vector3 flat{at.x - eye.x, 0, at.z - eye.z};
  const float along = flat.magnitude();
  flat = flat / along;
  const float vx = speed * std::cos(pitch), vy = speed * std::sin(pitch);
  Vector3 previous = eye;
  for (int i = 1; i <= kArcSteps; ++i) {
    const float x = along * static_cast<float>(i) / kArcSteps, t = x / vx;
    // It lands a little above the ground it aims at: the last step stops short of the floor.
    Vector3 point = eye + flat * x + Vector3{0, vy * t - kGravity * t * t / 2, 0};
    if (i == kArcSteps) point.y = std::max(point.y, at.y + 0.3f);
    if (!bot::openLine(runtime, previous, point)) return false;
    previous = point;
  }
  return true;
}

}  // namespace

bool AutoplayBot::startThrow(Vector3 eye, Vector3 feet, engine::InputFrame& out) {
  const bool flash = bot::shown(runtime_, "HUD/HudPanel/FlashbangButton") &&
                     bot::numberShown(runtime_, "HUD/HudPanel/FlashbangCount") > 0;
  const bool grenade = bot::shown(runtime_, "HUD/HudPanel/GrenadeButton") &&
                       bot::numberShown(runtime_, "HUD/HudPanel/GrenadeCount") > 0;
  if (!flash && !grenade) return false;
  const std::vector<Target> seen = visibleEnemies(eye);
  const std::vector<Vector3> marked = bot::markedEnemies(runtime_);
  // One it has a clear shot at is shot, not thrown at.
  const auto inTheOpen = [&](Vector3 at) {
    for (const Target& t : seen)
      if (Vector3::distance(t.feet, at) < 0.5f && t.clearance >= 4) return true;
    return false;
  };
  const auto throwable = [&](Vector3 at) -> std::optional<float> {
    const float away = flatDistance(at, feet);
    if (away < kNearest || away > kFarthest || std::fabs(at.y - feet.y) > kSameFloor)
      return std::nullopt;
    const auto speed = lobSpeed(eye, at);
    if (!speed || !arcIsOpen(runtime_, eye, at, *speed)) return std::nullopt;
    return speed;
  };
  std::optional<Vector3> at;
  std::optional<float> speed;
  bool flashIt = false;
  if (grenade) {
    for (std::size_t i = 0; i < marked.size() && !at; ++i)
      for (std::size_t j = i + 1; j < marked.size() && !at; ++j) {
        if (Vector3::distance(marked[i], marked[j]) > kGroupSpread ||
            (inTheOpen(marked[i]) && inTheOpen(marked[j])))
          continue;
        const Vector3 middle = (marked[i] + marked[j]) * 0.5f;
        if ((speed = throwable(middle))) at = middle;
      }
  }
  // Pushing on with no one in sight, the nearest who waits ahead gets the flash-bang when
  // another waits beside him; in a fight, the nearest of those in sight when two or more
  // stand together: blinded, they shoot wide.
  std::optional<Vector3> first = knownEnemy(feet);
  if (!seen.empty()) {
    first = seen.front().feet;
    for (const Target& t : seen)
      if (t.distance < Vector3::distance(*first, eye)) first = t.feet;
  }
  if (!at && flash && first) {
    int blinded = 0;
    for (Vector3 other : marked) blinded += Vector3::distance(*first, other) < kBlastReach;
    if (blinded >= 2 && (speed = throwable(*first))) {
      at = first;
      flashIt = true;
    }
  }
  if (!at) return false;
  if (frame_ - lastFire_ < kQuietFrames) {
    // The gun must settle before the grenade comes out: hold fire and face the throw.
    const Vector3 forward = runtime_.findWithTag("MainCamera")->transform().forward();
    turn(bot::wrapDegrees(bot::yawOf(*at - eye) - bot::yawOf(forward)),
         kLobDegrees - bot::pitchOf(forward), out);
    return true;
  }
  throwStarted_ = frame_;
  throwAt_ = *at;
  flashThrow_ = flashIt;
  throwHoldFrames_ = holdFramesFor(*speed);
  const char* button = flashIt ? "HUD/HudPanel/FlashbangButton" : "HUD/HudPanel/GrenadeButton";
  if (flashIt)
    press(tapper_, bot::kFingerTap, bot::centreOf(*runtime_.find(button)), out);
  else
    press(thrower_, bot::kFingerThrow, bot::centreOf(*runtime_.find(button)), out);
  return true;
}

bool AutoplayBot::throwAtGroup(Vector3 eye, Vector3 feet, engine::InputFrame& out) {
  if (throwStarted_ < 0) {
    // Where hostages or the bomb are at stake, nothing is thrown.
    if (frame_ - lastThrow_ < kFramesBetweenThrows || frame_ - lastReload_ < kReloadFrames ||
        objectiveLevel())
      return false;
    return startThrow(eye, feet, out);
  }
  const Vector3 forward = runtime_.findWithTag("MainCamera")->transform().forward();
  const Vector3 wanted = throwAt_ - eye;
  turn(bot::wrapDegrees(bot::yawOf(wanted) - bot::yawOf(forward)),
       kLobDegrees - bot::pitchOf(forward), out);
  const std::int64_t held = frame_ - throwStarted_;
  const std::int64_t letGo = kInHandFrames + throwHoldFrames_;
  if (held == letGo) {
    if (!flashThrow_) {
      lift(thrower_, bot::kFingerThrow, out);
    } else if (engine::GameObject* fire = bot::shown(runtime_, "HUD/HudPanel/FireButton")) {
      // Picked: the fire button lets it go.
      press(trigger_, bot::kFingerFire, bot::centreOf(*fire), out);
      lastFire_ = frame_;
    }
  } else if (held > letGo && trigger_.down) {
    lift(trigger_, bot::kFingerFire, out);
  }
  if (held >= letGo + kFollowThroughFrames) {
    throwStarted_ = -1;
    lastThrow_ = frame_;
  }
  return true;
}

}  // namespace kestrel
