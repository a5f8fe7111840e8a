#pragma once
// The player's shots as the enemies hear them. The weapons report each shot
// they release (where, when, and whether it was silenced); the enemies read
// the latest one when they listen. Kept per Runtime, so two games in one
// process never hear each other.

#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace kestrel {

struct ShotNoise {
  engine::Vector3 position;
  float time = -1e9f;  // s of game time; long ago when nothing was fired
  bool silent = true;
};

class ShotNoiseBoard : public engine::System {
 public:
  using System::System;
  ShotNoise last;
};

void reportShotNoise(engine::Runtime& runtime, engine::Vector3 position, float time, bool silent);
ShotNoise lastShotNoise(engine::Runtime& runtime);

}  // namespace kestrel
