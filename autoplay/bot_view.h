#pragma once
// What the bot sees of the screen and the view: shown HUD widgets and the angles of a
// direction, shared by its fighting, objective and throwing parts.

#include <cmath>
#include <cstdio>

#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace kestrel::bot {

inline constexpr float kRadToDeg = 57.29578f;
// The bot's fingers: one taps buttons, one drags the look, one holds fire, one the grenade,
// one the crouch.
inline constexpr int kFingerTap = 1, kFingerLook = 2, kFingerFire = 3, kFingerThrow = 4,
                     kFingerCrouch = 5;
// Nearer than this an enemy is fought even on the way to an objective.
inline constexpr float kThreatRange = 9.0f;  // m
// Farther off, one who sees the bot rarely hits it: he does not count as watching it.
inline constexpr float kWatchRange = 25.0f;  // m

inline float yawOf(engine::Vector3 v) { return std::atan2(v.x, v.z) * kRadToDeg; }
inline float pitchOf(engine::Vector3 v) {
  return std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * kRadToDeg;
}
inline float wrapDegrees(float a) {
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
  return a;
}

// The widget at `path` when it is on screen.
inline engine::GameObject* shown(engine::Runtime& runtime, const char* path) {
  engine::GameObject* o = runtime.find(path);
  return o && o->activeInHierarchy() ? o : nullptr;
}

// The whole number a HUD text shows at `path`; -1 when it shows none.
inline int numberShown(engine::Runtime& runtime, const char* path) {
  engine::GameObject* o = shown(runtime, path);
  const auto* text = o ? o->getComponent<engine::Text>() : nullptr;
  int n = 0;
  return text && std::sscanf(text->text.c_str(), "%d", &n) == 1 ? n : -1;
}

inline engine::Vector2 centreOf(engine::GameObject& o) {
  auto* rect = o.getComponent<engine::RectTransform>();
  return rect ? rect->screenRect().center() : engine::Vector2{};
}

}  // namespace kestrel::bot
