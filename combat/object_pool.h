#pragma once
// The scene's pool of pre-made, reused objects: sound emitters (entry 0),
// thrown grenades, shell casings and bullet marks. Copies are made once at
// start, handed out round-robin per entry and never destroyed; when an entry
// runs short its oldest copy is taken over where it is, reset first.

#include <string>
#include <vector>

#include "combat/projectile_source.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/physics/physics.h"

namespace kestrel {

// One pool entry. Scene files: {"template": "templates/effects/mark.json",
// "poolSize": 8, "ignorePlayerCollision": false}.
struct MultiDimensionalPool {
  std::string templateFile;  // relative to data/; empty makes no copies
  int poolSize = 0;
  int nextActive = 0;
  bool ignorePlayerCollision = false;
  std::vector<engine::Ref<engine::GameObject>> pooledObjs;
};

// Implemented by components of pooled objects that must be put back to a
// fresh state when their copy is taken over while still in use.
class PoolReset {
 public:
  virtual ~PoolReset() = default;
  virtual void resetForPool() = 0;
};

class ObjectPool : public engine::Component, public ProjectileSource {
  KESTREL_COMPONENT_NAMED(ObjectPool, "BrelObjectPool")

 public:
  // The scene's pool (the first one created), or null.
  static ObjectPool* current(engine::Runtime& runtime);

  engine::GameObject* takeProjectile(const ProjectileRequest& request) override;

  engine::Ref<engine::Collider> FPSWalkerCapsule;
  engine::Transform* myTransform = nullptr;
  std::vector<MultiDimensionalPool> objRegistry;

  // The entry's next copy, active at the given place; null (and a log line)
  // for an unknown index or an entry without copies.
  engine::GameObject* spawnPooledObject(int objRegIndex, engine::Vector3 spawnPosition,
                                        engine::Quaternion spawnRotation);
  // Back under the pool and inactive; null when `obj` is not of that entry.
  engine::GameObject* recyclePooledObject(int objRegIndex, engine::GameObject* obj);
  // The entry that holds `obj`, or -1.
  int entryOf(const engine::GameObject* obj) const;
  // Makes the copies now if start has not yet (tests, early callers).
  void fill();
  // Makes again the copies destroyed with what they were attached to (a
  // mark on a wall that was destroyed); returns how many.
  int replaceLostCopies();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  engine::GameObject* makeCopy(MultiDimensionalPool& entry);
  bool filled_ = false;
};

// A pooled sound emitter: deactivates itself once its clip has played.
class TempAudioTimer : public engine::Component, public PoolReset {
  KESTREL_COMPONENT(TempAudioTimer)

 public:
  engine::Ref<engine::AudioSource> aSource;
  engine::Ref<engine::GameObject> obj;

  engine::TimedRoutine returnAfter(float seconds);
  void resetForPool() override;
  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
};

struct PlayAudioAtPos {
  // A clip once at a world point from a pooled emitter; null without a pool
  // or a clip. Blend 0 is heard as is, 1 placed at the point.
  static engine::AudioSource* playClipAt(engine::Runtime& runtime, engine::AudioClipPtr clip,
                                         engine::Vector3 pos, float vol, float blend = 1,
                                         float pitch = 1, float minDist = 1, float maxDist = 500);
};

}  // namespace kestrel

template <>
struct engine::FieldCodec<kestrel::MultiDimensionalPool> {
  static bool read(kestrel::MultiDimensionalPool& out, const engine::Value& v,
                   const engine::FieldContext& ctx, std::string& error);
};
