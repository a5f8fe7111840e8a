// Where the bot fights from when more than one enemy has it in view: a few steps round, the
// spot that still sees the one it fights but the fewest of the others. Stepping out into a
// yard watched by several, it steps back to the corner only one can see and takes them as
// they come.
#include <cmath>

#include "autoplay/autoplay_bot.h"
#include "autoplay/bot_sight.h"
#include "autoplay/bot_view.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"

namespace kestrel {

namespace {

using engine::Vector3;

constexpr float kRings[] = {1.5f, 3.0f, 4.5f};  // m from where it stands
constexpr int kDirections = 12;
// A spot whose way there winds much farther than the step itself is round a wall: not taken.
constexpr float kDetour = 2.0f;
constexpr float kChest = 1.25f;  // m above an enemy's feet

}  // namespace

int AutoplayBot::watchersOf(Vector3 eye, const engine::GameObject* except) const {
  engine::Physics physics(runtime_);
  int watchers = 0;
  for (engine::GameObject* enemy : bot::hostiles(runtime_)) {
    if (enemy == except) continue;
    const Vector3 chest = enemy->transform().position() + Vector3{0, kChest, 0};
    const Vector3 towards = chest - eye;
    const float distance = towards.magnitude();
    if (distance < 0.1f || distance > bot::kWatchRange) continue;
    auto hit = physics.raycast(eye, towards / distance, distance + 0.5f, bot::sightLayers(),
                               engine::QueryTriggers::Ignore);
    if (hit && bot::belongsTo(hit->gameObject.get(), enemy)) ++watchers;
  }
  return watchers;
}

std::optional<Vector3> AutoplayBot::firingSpot(const Target& target, Vector3 eye,
                                               Vector3 feet) const {
  const engine::NavMesh& mesh = runtime_.system<engine::NavSystem>().mesh();
  const auto ground = mesh.nearestPoint(feet, {1.0f, 2.0f, 1.0f});
  if (!ground) return std::nullopt;
  const Vector3 eyeAbove = eye - *ground, centreAbove = feet - *ground;
  int fewest = watchersOf(eye, target.character);
  if (fewest == 0) return std::nullopt;
  std::optional<Vector3> best;
  engine::Physics physics(runtime_);
  for (float ring : kRings)
    for (int i = 0; i < kDirections; ++i) {
      const float angle = 6.2831853f * static_cast<float>(i) / kDirections;
      const Vector3 wanted = *ground + Vector3{std::sin(angle), 0, std::cos(angle)} * ring;
      const auto spot = mesh.nearestPoint(wanted, {0.5f, 1.0f, 0.5f});
      if (!spot || std::fabs(spot->y - ground->y) > 0.5f) continue;
      const engine::NavPath path = mesh.findPath(*ground, *spot);
      if (path.status != engine::NavPathStatus::Complete || path.length() > ring * kDetour)
        continue;
      const Vector3 spotEye = *spot + eyeAbove;
      const Vector3 towards = target.aimPoint - spotEye;
      const float distance = towards.magnitude();
      auto hit = physics.raycast(spotEye, towards / distance, distance + 0.5f, bot::sightLayers(),
                                 engine::QueryTriggers::Ignore);
      if (!hit || !bot::belongsTo(hit->gameObject.get(), target.character)) continue;
      const int watchers = watchersOf(spotEye, target.character);
      if (watchers < fewest) {
        fewest = watchers;
        best = *spot + centreAbove;
      }
    }
  return best;
}

}  // namespace kestrel
