/*
 * Keeps sets of reusable objects and lends them out by entry index, with pooled sounds built on
 * top. fill makes the copies, spawnPooledObject hands out the next one, and recyclePooledObject
 * puts it back under the pool. playClipAt borrows from entry 0 and starts a TempAudioTimer routine
 * that gives the emitter back after the clip's length. Other code reaches the pool through the
 * Runtime, where awake publishes it and onDestroy withdraws it. The codec at the end reads one
 * pool entry from a scene value.
 */
#include "combat/object_pool.h"

#include "combat/explosives.h"
#include "engine/audio/audio_system.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"

namespace kestrel {

using engine::GameObject;
using engine::Ref;

// ---- ObjectPool ----

void ObjectPool::reflect(engine::TypeBuilder& t) {
  t.order(-500)  // copies exist before other starts ask for them
      .field("objRegistry", &ObjectPool::objRegistry)
      .field("FPSWalkerCapsule", &ObjectPool::FPSWalkerCapsule);
}

void ObjectPool::awake() {
  myTransform = &transform();
  runtime().publishFirst(*this);
  // A source that is already published stays in place, so a scene's own ProjectileSource wins over
  // the pool if it was there first.
  if (!projectileSource(runtime())) runtime().publish<ProjectileSource>(*this, *this);
}

void ObjectPool::start() {
  // The capsule is looked up before fill, because makeCopy can only exempt a copy from collisions
  // with a capsule it already has.
  if (!FPSWalkerCapsule) {
    if (GameObject* player = runtime().findWithTag("Player"))
      if (auto* capsule = player->getComponentInChildren<engine::CapsuleCollider>())
        FPSWalkerCapsule = capsule;
  }
  fill();
}

void ObjectPool::onDestroy() {
  runtime().withdraw(*this);
  runtime().withdraw<ProjectileSource>(*this);
}

GameObject* ObjectPool::takeProjectile(const ProjectileRequest& request) {
  GameObject* obj = spawnPooledObject(request.poolIndex, request.position, request.rotation);
  if (!obj) return nullptr;
  // A request with fuseTime 0 leaves the grenade's own fuseTimeAmt alone.
  if (auto* grenade = obj->getComponent<GrenadeObject>(); grenade && request.fuseTime > 0)
    grenade->fuseTimeAmt = request.fuseTime;
  return obj;
}

ProjectileSource* projectileSource(engine::Runtime& runtime) {
  return runtime.published<ProjectileSource>();
}

ObjectPool* ObjectPool::current(engine::Runtime& runtime) {
  return runtime.published<ObjectPool>();
}

GameObject* ObjectPool::makeCopy(MultiDimensionalPool& entry) {
  auto built =
      engine::instantiateTemplate(gameObject().scene(), engine::dataPath(entry.templateFile),
                                  transform().position(), transform().rotation(), &transform());
  if (!built.ok || !built.root) {
    engine::logError("ObjectPool: cannot make a copy of '{}': {}", entry.templateFile, built.error);
    return nullptr;
  }
  GameObject* copy = built.root;
  if (entry.ignorePlayerCollision && FPSWalkerCapsule) {
    engine::Physics physics(runtime());
    for (auto* c : copy->getComponentsInChildren<engine::Collider>(true))
      physics.ignoreCollision(*c, *FPSWalkerCapsule);
  }
  // Copies wait inactive, since spawnPooledObject takes an active copy to be one still in use.
  copy->setActive(false);
  return copy;
}

void ObjectPool::fill() {
  if (filled_) return;
  // Set before any copy is made, so start and an early spawnPooledObject can both call fill and
  // the work is done once.
  filled_ = true;
  if (!myTransform) myTransform = &transform();
  for (auto& entry : objRegistry) {
    entry.pooledObjs.clear();
    entry.nextActive = 0;
    if (entry.templateFile.empty()) continue;
    // A copy that cannot be made is left out, so an entry may hold fewer than poolSize copies.
    for (int i = 0; i < entry.poolSize; ++i)
      if (GameObject* copy = makeCopy(entry)) entry.pooledObjs.emplace_back(copy);
  }
}

int ObjectPool::replaceLostCopies() {
  int made = 0;
  for (auto& entry : objRegistry) {
    if (entry.templateFile.empty()) continue;
    for (auto& slot : entry.pooledObjs) {
      if (slot) continue;
      if (GameObject* fresh = makeCopy(entry)) {
        // The new copy goes into the same slot, so the round-robin order and nextActive stay
        // valid.
        slot = fresh;
        ++made;
      }
    }
  }
  return made;
}

// Once a frame, after the frame's destroys of the last one have gone through.
void ObjectPool::lateUpdate() {
  if (filled_) replaceLostCopies();
}

// Hands out copies in turn, whether or not the next one is free. An idle copy is only placed and
// activated; an active one is first switched off, brought back under the pool and reset. Callers
// must therefore expect an object they took earlier to be moved elsewhere once the entry has gone
// round.
GameObject* ObjectPool::spawnPooledObject(int objRegIndex, engine::Vector3 spawnPosition,
                                          engine::Quaternion spawnRotation) {
  fill();
  if (objRegIndex < 0 || objRegIndex >= static_cast<int>(objRegistry.size())) {
    engine::logError("ObjectPool: no pool entry {} (the pool has {})", objRegIndex,
                     objRegistry.size());
    return nullptr;
  }
  MultiDimensionalPool& entry = objRegistry[static_cast<size_t>(objRegIndex)];
  if (entry.pooledObjs.empty()) {
    engine::logError("ObjectPool: pool entry {} has no copies", objRegIndex);
    return nullptr;
  }
  if (entry.nextActive < 0 || entry.nextActive >= static_cast<int>(entry.pooledObjs.size()))
    entry.nextActive = 0;
  Ref<GameObject>& slot = entry.pooledObjs[static_cast<size_t>(entry.nextActive)];
  // A copy destroyed along with what it was attached to is made again, so the
  // entry never hands out (or keeps) a dead reference.
  if (!slot || slot->isDestroying()) {
    GameObject* fresh = entry.templateFile.empty() ? nullptr : makeCopy(entry);
    if (!fresh) return nullptr;
    slot = fresh;
  }
  GameObject* obj = slot.get();
  // With 3 copies the index runs 0, 1, 2 and then (2 + 1) % 3 = 0, the copy handed out longest
  // ago.
  entry.nextActive = (entry.nextActive + 1) % static_cast<int>(entry.pooledObjs.size());

  if (obj->activeSelf()) {
    // Taken over while in use: its routines stop with the deactivation, and
    // its components go back to a fresh state before it is handed out again.
    obj->setActive(false);
    obj->transform().setParent(&transform());
    for (auto* reset : obj->getComponentsInChildren<PoolReset>(true)) reset->resetForPool();
  }
  // Placed before it is activated, so the copy never becomes active at its previous place.
  obj->transform().setPositionAndRotation(spawnPosition, spawnRotation);
  obj->setActive(true);
  return obj;
}

GameObject* ObjectPool::recyclePooledObject(int objRegIndex, GameObject* obj) {
  if (!obj) return nullptr;
  // The range test alone would let through an object of another entry, so entryOf must also name
  // this one.
  if (objRegIndex < 0 || objRegIndex >= static_cast<int>(objRegistry.size()) ||
      entryOf(obj) != objRegIndex) {
    engine::logError("ObjectPool: '{}' is not a copy of pool entry {}", obj->name(), objRegIndex);
    return nullptr;
  }
  // Moving the copy back under the pool takes it off whatever it was attached to, so it no longer
  // goes when that object is destroyed.
  obj->transform().setParent(&transform());
  obj->setActive(false);
  return obj;
}

// Searches every copy of every entry, so the cost grows with the whole pool.
int ObjectPool::entryOf(const GameObject* obj) const {
  if (!obj) return -1;
  for (size_t i = 0; i < objRegistry.size(); ++i)
    for (const auto& copy : objRegistry[i].pooledObjs)
      if (copy.get() == obj) return static_cast<int>(i);
  return -1;
}

// ---- TempAudioTimer ----

void TempAudioTimer::reflect(engine::TypeBuilder& t) {
  t.field("aSource", &TempAudioTimer::aSource).field("obj", &TempAudioTimer::obj);
}

void TempAudioTimer::awake() {
  if (!aSource) aSource = getComponent<engine::AudioSource>();
  obj = &gameObject();
}

// Waits, then returns its own object to the pool. An object that no pool entry holds is simply
// deactivated. If the emitter is taken over before the wait ends, the deactivation stops this
// routine, so the old wait cannot cut off the new sound.
engine::TimedRoutine TempAudioTimer::returnAfter(float seconds) {
  co_await engine::waitSeconds(seconds);
  if (ObjectPool* pool = ObjectPool::current(runtime())) {
    int entry = pool->entryOf(&gameObject());
    if (entry >= 0) {
      pool->recyclePooledObject(entry, &gameObject());
      co_return;
    }
  }
  gameObject().setActive(false);
}

void TempAudioTimer::resetForPool() {
  if (aSource) aSource->stop();
}

engine::AudioSource* PlayAudioAtPos::playClipAt(engine::Runtime& runtime, engine::AudioClipPtr clip,
                                                engine::Vector3 pos, float vol, float blend,
                                                float pitch, float minDist, float maxDist) {
  ObjectPool* pool = ObjectPool::current(runtime);
  if (!clip || !pool) return nullptr;
  GameObject* emitter = pool->spawnPooledObject(0, pos, engine::Quaternion::identity());
  if (!emitter) return nullptr;
  auto* timer = emitter->getComponent<TempAudioTimer>();
  // Prefers the source the timer already holds and searches the emitter only without one.
  engine::AudioSource* source =
      timer && timer->aSource ? timer->aSource.get() : emitter->getComponent<engine::AudioSource>();
  if (!source) return nullptr;
  source->clip = clip;
  source->spatialBlend = blend;
  source->minDistance = minDist;
  source->maxDistance = maxDist;
  source->volume = vol;
  source->pitch = pitch;
  source->loop = false;
  source->play();
  float length = clip->length();
  // An emitter without a TempAudioTimer still plays, but nothing here switches it off afterwards.
  if (timer) {
    timer->startRoutine("ReturnAfter", timer->returnAfter(length));
  }
  return source;
}

}  // namespace kestrel

bool engine::FieldCodec<kestrel::MultiDimensionalPool>::read(kestrel::MultiDimensionalPool& out,
                                                             const engine::Value& v,
                                                             const engine::FieldContext& ctx,
                                                             std::string& error) {
  if (!v.isMap()) return error = std::string("expected a pool entry, got ") + v.kindName(), false;
  // Read into a local entry and moved to out only at the end, so a failed read leaves out
  // untouched. Missing keys keep their defaults: without poolSize the entry has 0 copies.
  kestrel::MultiDimensionalPool entry;
  for (const auto& [key, value] : v.asMap()) {
    bool ok = true;
    if (key == "template")
      ok = FieldCodec<std::string>::read(entry.templateFile, value, ctx, error);
    else if (key == "poolSize")
      ok = FieldCodec<int>::read(entry.poolSize, value, ctx, error);
    else if (key == "ignorePlayerCollision")
      ok = FieldCodec<bool>::read(entry.ignorePlayerCollision, value, ctx, error);
    else
      return error = "unknown pool entry key '" + key + "'", false;
    // Puts the key in front of the inner message, so the reader of the log sees which value was
    // wrong.
    if (!ok) return error = key + ": " + error, false;
  }
  if (entry.poolSize < 0) return error = "poolSize: must not be negative", false;
  out = std::move(entry);
  return true;
}
