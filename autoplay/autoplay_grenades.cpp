// The bot's throws: a grenade held and let go on the grenade button, or a flash-bang picked
// on its button and let go with fire, lobbed at enemies it sees standing together.
#include "autoplay/autoplay_bot.h"
#include "autoplay/bot_view.h"

namespace kestrel {

namespace {

using engine::Vector3;

constexpr float kGroupSpread = 6.0f;                 // m between two enemies that share a blast
constexpr float kNearest = 8.0f, kFarthest = 25.0f;  // m: not at its own feet, within a lob
constexpr int kAimFrames = 20;                       // the throw is aimed before it is let go
constexpr int kFramesBetweenThrows = 60 * 8;
// Above the group's middle: a lob falls as it flies.
constexpr float kLobDegrees = 12.0f;
constexpr std::size_t kFlashCrowd = 3;
// Throws wait until they help: in the levels of missions 6-8 a flash-bang leaves the bot's
// gun silent for the rest of the fight and its grenades end it, and those missions are lost.
constexpr bool kThrows = false;

// The middle of two enemies in sight who would share one blast, within a lob.
std::optional<Vector3> groupIn(const std::vector<AutoplayBot::Target>& seen, Vector3 eye) {
  for (std::size_t i = 0; i < seen.size(); ++i)
    for (std::size_t j = i + 1; j < seen.size(); ++j) {
      const Vector3 middle = (seen[i].feet + seen[j].feet) * 0.5f;
      const float distance = Vector3::distance(middle, eye);
      if (Vector3::distance(seen[i].feet, seen[j].feet) < kGroupSpread && distance > kNearest &&
          distance < kFarthest)
        return middle;
    }
  return std::nullopt;
}

}  // namespace

bool AutoplayBot::throwAtGroup(Vector3 eye, engine::InputFrame& out) {
  if (!kThrows) return false;
  if (throwStarted_ < 0) {
    if (frame_ - lastThrow_ < kFramesBetweenThrows) return false;
    bool flash = bot::shown(runtime_, "HUD/HudPanel/FlashbangButton") &&
                 bot::numberShown(runtime_, "HUD/HudPanel/FlashbangCount") > 0;
    const bool grenade = bot::shown(runtime_, "HUD/HudPanel/GrenadeButton") &&
                         bot::numberShown(runtime_, "HUD/HudPanel/GrenadeCount") > 0;
    if (!flash && !grenade) return false;
    const std::vector<Target> seen = visibleEnemies(eye);
    std::optional<Vector3> at;
    // A grenade for two who stand together; a flash-bang blinds all who look, so it goes to
    // the nearest of many in sight.
    if (grenade) at = groupIn(seen, eye);
    if (!at && flash && seen.size() >= kFlashCrowd) {
      const Target* nearest = &seen.front();
      for (const Target& t : seen)
        if (t.distance < nearest->distance) nearest = &t;
      if (nearest->distance > kNearest && nearest->distance < kFarthest) at = nearest->feet;
    } else if (at) {
      flash = false;
    }
    if (!at) return false;
    throwStarted_ = frame_;
    throwAt_ = *at;
    flashThrow_ = flash;
    if (flash) {
      press(tapper_, bot::kFingerTap, bot::centreOf(*runtime_.find("HUD/HudPanel/FlashbangButton")),
            out);
    } else {
      press(thrower_, bot::kFingerThrow,
            bot::centreOf(*runtime_.find("HUD/HudPanel/GrenadeButton")), out);
    }
    return true;
  }
  const Vector3 forward = runtime_.findWithTag("MainCamera")->transform().forward();
  const Vector3 wanted = throwAt_ - eye;
  turn(bot::wrapDegrees(bot::yawOf(wanted) - bot::yawOf(forward)),
       bot::pitchOf(wanted) + kLobDegrees - bot::pitchOf(forward), out);
  if (frame_ - throwStarted_ < kAimFrames) return true;
  if (flashThrow_) {
    // Picked: the fire button lets it go.
    if (!trigger_.down) {
      if (engine::GameObject* fire = bot::shown(runtime_, "HUD/HudPanel/FireButton"))
        press(trigger_, bot::kFingerFire, bot::centreOf(*fire), out);
      throwStarted_ = -1;
      lastThrow_ = frame_;
      lastFire_ = frame_;
    }
    return true;
  }
  lift(thrower_, bot::kFingerThrow, out);
  throwStarted_ = -1;
  lastThrow_ = frame_;
  return true;
}

}  // namespace kestrel
