// The bot's ammunition: it reloads when the magazine read-out shows empty, or low while no
// one is in sight, and takes the next gun when a reload leaves the main gun empty.
#include "autoplay/autoplay_bot.h"
#include "autoplay/bot_view.h"

namespace kestrel {

namespace {

// Longer than a reload takes, so one is over before the next is asked for.
constexpr int kFramesBetweenReloads = 150;
// With no one in sight a magazine at or below this share is topped up.
constexpr float kLowShare = 0.5f;

}  // namespace

bool AutoplayBot::loaded() const {
  // The read-out shows the main gun only: the next one is taken to be loaded.
  if (mainGunDry_) return true;
  const auto ammo = ammoShown();
  return !ammo || ammo->first > 0;
}

bool AutoplayBot::tendAmmo(bool enemyInSight, engine::InputFrame& out) {
  const auto ammo = ammoShown();
  if (!ammo) return false;
  const auto [left, full] = *ammo;
  if (left > 0) reloadedEmpty_ = false;
  if (frame_ - lastReload_ < kFramesBetweenReloads) return false;
  if (mainGunDry_) {
    // Its rounds are not shown: it is topped up whenever the way is clear.
    if (enemyInSight) return false;
  } else if (left == 0 && reloadedEmpty_) {
    // Still empty after a reload: the reserve is spent. The wheel takes the next gun.
    mainGunDry_ = true;
    out.wheel = -1;
    lastReload_ = frame_;
    return true;
  } else if (left > 0 &&
             (enemyInSight || left > static_cast<int>(static_cast<float>(full) * kLowShare))) {
    return false;
  }
  if (!tapWhenShown("HUD/HudPanel/ReloadButton", out)) return false;
  reloadedEmpty_ = left == 0;
  lastReload_ = frame_;
  return true;
}

}  // namespace kestrel
