#pragma once
// What the player's body knows of the weapon in hand: how it blocks, aims
// and swings, and the few things the body asks of it. The weapons stand on
// the body, not the other way round: they implement this and publish it on
// the Runtime. With none published the body acts empty-handed.

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"

namespace engine {
class Runtime;
}

namespace kestrel {

// How the aim button works: held, toggled, or a short press toggles and a
// long one holds.
enum class ZoomType { hold = 0, toggle = 1, both = 2 };

struct WeaponInHandState {
  bool present = false;  // false: empty hands, every other field is a default
  bool isMelee = false;
  bool meleeActive = false;  // swinging now
  bool canZoom = true;
  bool canJumpZoom = false;
  bool showZoomedCrosshair = false;
  // Blocking: a weapon whose aim button blocks turns part of a frontal hit.
  bool zoomIsBlock = false;
  bool onlyBlockMelee = false;
  bool hitCancelsBlock = false;
  float blockDefenseAmt = 0;            // 0..1 of the damage turned
  float blockCoverage = 0;              // cosine of the covered half-angle
  engine::AudioClipPtr blockSound;      // a blocked hit; none plays nothing
  float shootStartTime = 0;             // s of game time of the last shot or swing
  float fireRate = 0;                   // s between shots
  engine::Vector3 weaponLookDirection;  // where the weapon points; zero when unknown
  // The sights.
  bool reloading = false;
  bool hasSights = false;
  ZoomType zoomMode = ZoomType::both;
  // The inventory.
  bool switching = false;
};

class WeaponInHand {
 public:
  virtual ~WeaponInHand() = default;
  virtual WeaponInHandState weaponInHandState() const = 0;
  // The weapon in hand can start a reload now.
  virtual bool checkForReload() = 0;
  // The body lowered the weapon (climbing, swimming, carrying): drop every
  // pending pull and throw.
  virtual void weaponLowered() = 0;
  // The body jumped, or landed from a jump or a fall: the weapon's pivot
  // plays its motion for it.
  virtual void bodyJumped() = 0;
  virtual void bodyLanded() = 0;
};

// The weapons of `runtime`'s player, or null.
WeaponInHand* weaponInHand(engine::Runtime& runtime);
// Their state, or an empty-handed one.
WeaponInHandState weaponInHandState(engine::Runtime& runtime);

}  // namespace kestrel
