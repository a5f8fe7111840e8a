#pragma once
// Short bright streaks that fly along a ray and fade: the tracers of shots.
// A fixed pool made once; launching one never allocates, and a full pool
// reuses its oldest streak. Drawn into the passes of cameras that see the
// object's layer as camera-facing ribbons with additive colour.

#include <vector>

#include "engine/core/component.h"
#include "engine/render/frame.h"

namespace engine {

// Where a streak's segment lies at one moment, in metres along its ray.
struct StreakSpan {
  float tail = 0, head = 0;
  float fade = 0;  // 1 at launch, 0 when gone
};

// A segment `length` long (shorter on a short ray) that leaves the start of a
// ray `distance` long and reaches its end at `life`: the segment's position
// and fade at `age` seconds. Past its life it has no fade left.
StreakSpan streakSpan(float distance, float length, float life, float age);

class StreakRenderer : public Component {
  KESTREL_COMPONENT(StreakRenderer)

 public:
  int capacity = 16;             // streaks in flight at once
  float speed = 300.0f;          // m/s along the ray
  float length = 3.0f;           // metres
  float minLife = 0.04f;         // s: a near hit still shows for a frame or two
  float maxLife = 0.25f;         // s: a far one fades out on its way
  float widthPerMetre = 0.004f;  // metres of width per metre from the camera: constant on screen
  Color headColor{1.0f, 0.92f, 0.62f, 1.0f};
  Color tailColor{1.0f, 0.7f, 0.3f, 0.0f};

  // Sends a streak from `from` to `to`; false when it has no length or the
  // pool has no room at all.
  bool launch(Vector3 from, Vector3 to);
  int activeCount() const;
  int launches() const { return launches_; }  // streaks sent so far
  int poolSize() const { return static_cast<int>(pool_.size()); }
  // Where the `index`th live streak (in pool order) is now; false past the live ones.
  bool liveSegment(int index, Vector3& tail, Vector3& head, float& fade) const;
  // The live streaks as ribbons for a camera at `eye`.
  void appendStrips(std::vector<LineStrip>& out, Vector3 eye) const;
  // The pool's storage, for checking that it is made once.
  const void* storage() const { return pool_.data(); }

  static void reflect(TypeBuilder& t);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  struct Streak {
    Vector3 from, direction;
    float distance = 0, life = 0, launchedAt = 0;
    int sequence = 0;  // launch order: several may leave in one frame
    bool live = false;
  };
  StreakSpan spanOf(const Streak& s) const;

  std::vector<Streak> pool_;
  int launches_ = 0;
};

}  // namespace engine
