/*
 * Shows what shots, blows and blasts do to the world: particles and sounds at the hit, marks on
 * surfaces, tracers and explosions. The tag of the object hit selects the effect, the sounds and
 * the pool entries for marks. Marks and sounds come from the ObjectPool, while impact, tracer and
 * explosion effects are single scene objects moved to each new place. impactEffects sets
 * rotateParticle before emitRotatedParticle reads it, and the particle methods share the scratch
 * buffer activeParticles_. FadeOutDecals then fades each mark and sends its holder back to the
 * pool.
 */
#include "combat/weapon_effects.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "combat/object_pool.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace kestrel {

using engine::GameObject;
using engine::Vector3;

namespace {

constexpr size_t kParticleBuffer = 256;

// The emission rate serves as the size of one burst: 7.6 gives 8 particles, and a negative rate
// gives none.
int roundedRate(const engine::ParticleSystem& ps) {
  return std::max(0, static_cast<int>(std::lround(ps.emissionRate)));
}

// Component-wise 1/s; an axis of 0 keeps 1 rather than becoming infinite.
Vector3 inverseScale(Vector3 s) {
  // The magnitude is tested, so a mirrored axis keeps its sign: -2 becomes -0.5.
  auto inv = [](float v) { return std::fabs(v) > engine::math::kEpsilon ? 1.0f / v : 1.0f; };
  return {inv(s.x), inv(s.y), inv(s.z)};
}

}  // namespace

void WeaponEffects::reflect(engine::TypeBuilder& t) {
  t.field("weaponObj", &WeaponEffects::weaponObj)
      .field("dirtImpact", &WeaponEffects::dirtImpact)
      .field("metalImpact", &WeaponEffects::metalImpact)
      .field("woodImpact", &WeaponEffects::woodImpact)
      .field("waterImpact", &WeaponEffects::waterImpact)
      .field("glassImpact", &WeaponEffects::glassImpact)
      .field("fleshImpact", &WeaponEffects::fleshImpact)
      .field("stoneImpact", &WeaponEffects::stoneImpact)
      .field("explosion", &WeaponEffects::explosion)
      .field("waterSplash", &WeaponEffects::waterSplash)
      .field("rippleEffect", &WeaponEffects::rippleEffect)
      .field("bubblesEffect", &WeaponEffects::bubblesEffect)
      .field("splashTrail", &WeaponEffects::splashTrail)
      .field("npcTracerParticles", &WeaponEffects::npcTracerParticles)
      .field("playerTracerParticles", &WeaponEffects::playerTracerParticles)
      .field("bubbleParticles", &WeaponEffects::bubbleParticles)
      .field("playerTracerStreaks", &WeaponEffects::playerTracerStreaks)
      .field("dirtMarksID", &WeaponEffects::dirtMarksID)
      .field("metalMarksID", &WeaponEffects::metalMarksID)
      .field("woodMarksID", &WeaponEffects::woodMarksID)
      .field("glassMarksID", &WeaponEffects::glassMarksID)
      .field("stoneMarksID", &WeaponEffects::stoneMarksID)
      .field("dirtMarksMeleeID", &WeaponEffects::dirtMarksMeleeID)
      .field("metalMarksMeleeID", &WeaponEffects::metalMarksMeleeID)
      .field("woodMarksMeleeID", &WeaponEffects::woodMarksMeleeID)
      .field("defaultImpactSounds", &WeaponEffects::defaultImpactSounds)
      .field("metalImpactSounds", &WeaponEffects::metalImpactSounds)
      .field("woodImpactSounds", &WeaponEffects::woodImpactSounds)
      .field("waterImpactSounds", &WeaponEffects::waterImpactSounds)
      .field("glassImpactSounds", &WeaponEffects::glassImpactSounds)
      .field("fleshImpactSounds", &WeaponEffects::fleshImpactSounds)
      .field("stoneImpactSounds", &WeaponEffects::stoneImpactSounds)
      .field("defaultImpactSoundsMelee", &WeaponEffects::defaultImpactSoundsMelee)
      .field("metalImpactSoundsMelee", &WeaponEffects::metalImpactSoundsMelee)
      .field("woodImpactSoundsMelee", &WeaponEffects::woodImpactSoundsMelee)
      .field("fleshImpactSoundsMelee", &WeaponEffects::fleshImpactSoundsMelee)
      .field("stoneImpactSoundsMelee", &WeaponEffects::stoneImpactSoundsMelee);
}

WeaponEffects* WeaponEffects::current(engine::Runtime& runtime) {
  return runtime.published<WeaponEffects>();
}

void WeaponEffects::onDestroy() { runtime().withdraw(*this); }

void WeaponEffects::awake() {
  runtime().publishFirst(*this);
  if (!weaponObj) weaponObj = &gameObject();
  activeParticles_.resize(kParticleBuffer);
}

// Picks one row per surface tag. The sounds pointer refers to this component's own lists, so it
// must not outlive the component. Glass and water use the same sounds for shots and melee. An
// unknown or empty tag gets the metal effect without rotation, together with the default sounds.
ImpactChoice WeaponEffects::impactFor(const std::string& tag, bool melee) const {
  auto row = [&](const engine::Ref<GameObject>& obj, bool rotate,
                 const std::vector<engine::AudioClipPtr>& shot,
                 const std::vector<engine::AudioClipPtr>& meleeSounds) {
    return ImpactChoice{obj.get(), rotate, melee ? &meleeSounds : &shot};
  };
  if (tag == "Glass") return row(glassImpact, false, glassImpactSounds, glassImpactSounds);
  if (tag == "Wood") return row(woodImpact, true, woodImpactSounds, woodImpactSoundsMelee);
  if (tag == "Stone") return row(stoneImpact, true, stoneImpactSounds, stoneImpactSoundsMelee);
  if (tag == "Metal") return row(metalImpact, true, metalImpactSounds, metalImpactSoundsMelee);
  if (tag == "Flesh") return row(fleshImpact, false, fleshImpactSounds, fleshImpactSoundsMelee);
  if (tag == "Water") return row(waterImpact, false, waterImpactSounds, waterImpactSounds);
  if (tag == "Dirt") return row(dirtImpact, true, defaultImpactSounds, defaultImpactSoundsMelee);
  return row(metalImpact, false, defaultImpactSounds, defaultImpactSoundsMelee);
}

// Returns a list of pool entry indices, not marks. Glass shares one list for both kinds of attack,
// and melee on stone falls through to the dirt list like any tag not named here.
const std::vector<int>& WeaponEffects::marksFor(const std::string& tag, bool melee) const {
  if (melee) {
    if (tag == "Metal") return metalMarksMeleeID;
    if (tag == "Wood") return woodMarksMeleeID;
    if (tag == "Glass") return glassMarksID;
    return dirtMarksMeleeID;
  }
  if (tag == "Metal") return metalMarksID;
  if (tag == "Wood") return woodMarksID;
  if (tag == "Glass") return glassMarksID;
  if (tag == "Stone") return stoneMarksID;
  return dirtMarksID;
}

bool WeaponEffects::takesMark(const GameObject& object) {
  // Layer 13 holds the characters' body parts, which dispatchHit sends to LocationDamage.
  if (object.layer() == 9 || object.layer() == 13) return false;
  for (const char* tag : {"NoHitMark", "PickUp", "Flesh", "Usable", "Water"})
    if (object.compareTag(tag)) return false;
  return true;
}

float WeaponEffects::impactVolume(bool npcAttack) const {
  if (npcAttack || weaponState.meleeActive) return 1;
  // Several projectiles per shot each make their own impact sound, so each is played at 0.2. A
  // single one plays at 1 for semi-automatic fire and at 0.8 otherwise.
  if (weaponState.projectileCount < 2) return weaponState.semiAuto ? 1.0f : 0.8f;
  return 0.2f;
}

bool WeaponEffects::impactEffects(engine::Collider* hitcol, Vector3 hitPoint, bool npcAttack,
                                  bool meleeAttack, Vector3 rayNormal) {
  const std::string tag = hitcol ? hitcol->gameObject().tag() : std::string();
  ImpactChoice choice = impactFor(tag, meleeAttack);
  // Must be stored before the particle loop below, because emitRotatedParticle reads the member
  // and not the choice.
  rotateParticle = choice.rotateParticles;
  if (choice.sounds && !choice.sounds->empty() && choice.sounds->front()) {
    // The index stays inside the list because range leaves out its upper bound: three clips give
    // 0, 1 or 2.
    int pick = random().range(0, static_cast<int>(choice.sounds->size()));
    hitSound = (*choice.sounds)[static_cast<size_t>(pick)];
  }
  impactObj = choice.impact;
  if (GameObject* impact = choice.impact) {
    impact->setActive(true);
    // The effect is moved before its children emit, so the burst comes from this hit and not from
    // the last one.
    impact->transform().setPosition(hitPoint);
    for (engine::Transform* child : impact->transform().children())
      if (auto* ps = child->gameObject().getComponent<engine::ParticleSystem>())
        emitRotatedParticle(*ps, rayNormal);
  }
  hitVolumeAmt = impactVolume(npcAttack);
  PlayAudioAtPos::playClipAt(runtime(), hitSound, hitPoint, hitVolumeAmt, 1, 1, 3, 500);
  return true;
}

// Emits one burst and, if rotateParticle is set, sends the new particles along direction at random
// speeds. The direction is used as given, so it should have length 1 for the speeds to come out as
// meant.
void WeaponEffects::emitRotatedParticle(engine::ParticleSystem& ps, Vector3 direction) {
  const int count = roundedRate(ps);
  ps.emit(count);
  if (!rotateParticle || count == 0) return;
  if (activeParticles_.size() < kParticleBuffer) activeParticles_.resize(kParticleBuffer);
  const int alive = ps.getParticles(activeParticles_);
  // The newest particles are the last ones.
  for (int i = std::max(0, alive - count); i < alive; ++i) {
    float r = random().value();
    float r2 = random().value();
    // About half the particles get 1.25 to 1.75 times the start speed, the rest 0.1 to 1 times. At
    // a start speed of 4, r = 0.3 and r2 = 0.9 give 4 * 1.75 = 7.
    float s = r <= 0.5f ? ps.startSpeed * (1 + std::clamp(r2, 0.25f, 0.75f))
                        : ps.startSpeed * std::clamp(r2, 0.1f, 1.0f);
    randvel = s;
    activeParticles_[static_cast<size_t>(i)].velocity = direction * s;
  }
  // The buffer is a copy, so the new velocities take effect only once it is written back. All
  // living particles go back, not just the changed ones.
  ps.setParticles(
      std::span<const engine::Particle>(activeParticles_.data(), static_cast<size_t>(alive)));
}

namespace {

// Half the longest mark (the knife's gash, grown as bulletMarks does), in metres.
constexpr float kMarkReach = 0.11f;

// Whether a mark at the hit lies wholly on the surface that was hit: rays just
// above points round its rim come down onto the same collider, facing the same way. A
// mark that would hang over an edge into the air is not placed.
bool markLiesOnSurface(engine::Runtime& runtime, const engine::RaycastHit& hit, Vector3 normal) {
  // The helper axis must not be parallel to the normal, or the cross product would vanish. On a
  // floor, where the normal is straight up, the right axis is used instead of up.
  const Vector3 side = std::fabs(normal.y) > 0.9f ? Vector3::right() : Vector3::up();
  const Vector3 u = Vector3::cross(normal, side).normalized(), v = Vector3::cross(normal, u);
  engine::Physics physics(runtime);
  // A hit the surface cannot confirm (a collider without a ray hit of its own) is taken as it is.
  const auto centre = physics.raycast(hit.point + normal * 0.05f, -normal, 0.1f);
  if (!centre || centre->collider != hit.collider) return true;
  // This is 1 / sqrt(2), which puts the diagonal points at the same distance from the centre as
  // the other four.
  constexpr float kDiagonal = 0.7071f;
  for (const Vector3 rim : {u, -u, v, -v, (u + v) * kDiagonal, (u - v) * kDiagonal,
                            (v - u) * kDiagonal, (-u - v) * kDiagonal}) {
    const Vector3 from = hit.point + normal * 0.05f + rim * kMarkReach;
    // The ray starts 0.05 above the surface and is 0.1 long, so it accepts ground up to 0.05 below
    // the plane of the hit.
    const auto below = physics.raycast(from, -normal, 0.1f);
    // A dot product of 0.95 allows the surface to turn by about 18 degrees before the mark is
    // refused.
    if (!below || below->collider != hit.collider || Vector3::dot(below->normal, normal) < 0.95f)
      return false;
  }
  return true;
}

}  // namespace

// Places a mark from the pool at the hit and ties it to the object hit. Each mark is a holder from
// the pool with the visible decal as its first child: the holder cancels the target's scale, and
// the decal carries the rotation and size. Returns the holder, or null when no mark was placed.
// The surface checks come before the pool is asked, so a refused mark does not take over an older
// one.
GameObject* WeaponEffects::bulletMarks(const engine::RaycastHit& hit, bool meleeAttack) {
  GameObject* target = hit.gameObject.get();
  if (!hit.collider || !target || !takesMark(*target)) return nullptr;
  const std::vector<int>& marks = marksFor(target->tag(), meleeAttack);
  if (marks.empty()) return nullptr;
  if (!markLiesOnSurface(runtime(), hit,
                         hit.normal.sqrMagnitude() > 0 ? hit.normal.normalized() : Vector3::up()))
    return nullptr;
  markObjID = marks[static_cast<size_t>(random().range(0, static_cast<int>(marks.size())))];
  ObjectPool* pool = ObjectPool::current(runtime());
  if (!pool) return nullptr;
  const Vector3 normal = hit.normal.sqrMagnitude() > 0 ? hit.normal.normalized() : Vector3::up();
  // Lifted 0.025 along the normal so the mark does not lie in the same plane as the surface.
  GameObject* holder = pool->spawnPooledObject(markObjID, hit.point + normal * 0.025f,
                                               engine::Quaternion::identity());
  if (!holder) return nullptr;
  engine::Transform* decal = holder->transform().child(0);
  FadeOutDecals* fade = decal ? decal->gameObject().getComponent<FadeOutDecals>() : nullptr;
  if (decal) {
    // The copy may have faded out in an earlier use, so its opacity and its timer start afresh.
    if (fade) fade->initializeDecal();
    // Detached while the holder is attached, turned and scaled below, so that those steps do not
    // carry over to the decal.
    decal->setParent(nullptr);
    decal->setRotation(engine::Quaternion::fromToRotation(Vector3::up(), normal));
  }

  // The holder follows the hit object, undoing its scale so the mark keeps its size.
  engine::Transform& hitT = target->transform();
  holder->transform().setParent(&hitT);
  holder->transform().setLocalScale(Vector3::one());
  holder->transform().setRotation(hitT.rotation());
  Vector3 scale = hitT.localScale();
  // An unscaled collider often sits under a scaled parent, so the parent's scale is used then.
  // Only that one level is looked at.
  if (scale == Vector3::one() && hitT.parent() && hitT.parent()->localScale() != Vector3::one())
    scale = hitT.parent()->localScale();
  // A target scaled (2, 1, 4) gives the holder (0.5, 1, 0.25), and the two cancel out.
  holder->transform().setLocalScale(inverseScale(scale));

  if (decal) {
    decal->setParent(&holder->transform());
    // Starts from the scale recorded in awake, since a reused decal still has the random size of
    // its last use and the changes would add up.
    Vector3 local = fade ? fade->baseScale() : decal->localScale();
    if (!meleeAttack) {
      // One random value serves both axes, so a bullet mark grows or shrinks by the same amount in
      // x and z.
      float r = random().range(-0.25f, 0.25f);
      local.x += r;
      local.z += r;
    }
    decal->setLocalScale(local);
    int degrees = meleeAttack ? random().range(-70, 70) : random().range(-50, 50);
    // Turning about the normal spins the mark within the surface, so repeated marks look different
    // but stay flat.
    decal->rotateAround(hit.point, normal, static_cast<float>(degrees));
  }
  return holder;
}

// Above water, moves the player's or the NPCs' tracer system ahead of the muzzle position and
// emits there. Under water both use the same bubbles, placed behind the position instead. Offsets
// and speed are multiplied by direction as it comes, so it is expected to have length 1.
void WeaponEffects::bulletTracers(Vector3 direction, Vector3 position, float tracerDist,
                                  float tracerDistSwim, bool isPlayer, bool underWater) {
  if (direction.sqrMagnitude() <= 0) return;
  if (!underWater) {
    engine::ParticleSystem* ps = isPlayer ? playerTracerParticles.get() : npcTracerParticles.get();
    if (!ps) return;
    ps->transform().setPosition(position + direction * tracerDist);
    const int count = roundedRate(*ps);
    ps->emit(count);
    if (activeParticles_.size() < kParticleBuffer) activeParticles_.resize(kParticleBuffer);
    const int alive = ps->getParticles(activeParticles_);
    if (alive > 0) {
      // Only the newest particle is aimed along the shot; the others keep the velocity they have.
      activeParticles_[static_cast<size_t>(alive - 1)].velocity = direction * ps->startSpeed;
      ps->setParticles(
          std::span<const engine::Particle>(activeParticles_.data(), static_cast<size_t>(alive)));
    }
    return;
  }
  if (engine::ParticleSystem* bubbles = bubbleParticles.get()) {
    bubbles->transform().setPositionAndRotation(position - direction * tracerDistSwim,
                                                engine::Quaternion::lookRotation(direction));
    bubbles->emit(roundedRate(*bubbles));
  }
}

// Returns false when there is no streak renderer, when it is disabled or when launch reports
// failure, so the caller can tell that no streak was started.
bool WeaponEffects::playerTracer(Vector3 muzzle, Vector3 end) {
  engine::StreakRenderer* streaks = playerTracerStreaks.get();
  return streaks && streaks->isActiveAndEnabled() && streaks->launch(muzzle, end);
}

void WeaponEffects::explosionEffect(Vector3 position) {
  // Counted and recorded before the effect is looked at, so a blast registers even in a scene
  // without an explosion object.
  ++blastCount_;
  lastBlastPosition_ = position;
  explosionObj = explosion;
  GameObject* fx = explosionObj.get();
  if (!fx) return;
  fx->setActive(true);
  fx->transform().setPosition(position);
  for (engine::Transform* child : fx->transform().children())
    if (auto* ps = child->gameObject().getComponent<engine::ParticleSystem>())
      ps->emit(roundedRate(*ps));
}

// ---- FadeOutDecals ----

void FadeOutDecals::reflect(engine::TypeBuilder& t) {
  t.field("markDuration", &FadeOutDecals::markDuration)
      .field("RendererComponent", &FadeOutDecals::RendererComponent)
      .operation("InitializeDecal", &FadeOutDecals::initializeDecal);
}

// Records the scale and the holder while the decal still has both as set up. bulletMarks later
// changes the scale and detaches the decal for a while, so neither can be read reliably
// afterwards.
void FadeOutDecals::awake() {
  myTransform = &transform();
  baseScale_ = transform().localScale();
  if (!RendererComponent) RendererComponent = getComponent<engine::MeshRenderer>();
  if (engine::Transform* parent = transform().parent()) {
    parentObj = &parent->gameObject();
    parentObjTransform = parent;
  }
}

void FadeOutDecals::initializeDecal() {
  // Despite its name, startTime is the moment the fade begins: a mark made at 100 s with a
  // markDuration of 10 stays fully visible until 110 s.
  startTime = time().time() + static_cast<float>(markDuration);
  if (engine::MeshRenderer* r = RendererComponent.get()) {
    tempColor = r->color;
    tempColor.a = 1;
    r->color = tempColor;
  }
}

void FadeOutDecals::update() {
  const float now = time().time();
  if (now <= startTime) return;
  if (engine::MeshRenderer* r = RendererComponent.get()) {
    tempColor = r->color;
    // Opacity drops by 1 per second, so a full mark is gone one second after startTime.
    tempColor.a = std::clamp(tempColor.a - time().deltaTime(), 0.0f, 1.0f);
    r->color = tempColor;
  }
  // The holder goes back a second markDuration after the fade began, at 120 s for a mark made at
  // 100 s with a duration of 10.
  if (now > startTime + static_cast<float>(markDuration)) {
    GameObject* holder = parentObj.get();
    if (!holder) return;
    ObjectPool* pool = ObjectPool::current(runtime());
    const int entry = pool ? pool->entryOf(holder) : -1;
    // Recycling also takes the holder off the object hit. A holder that belongs to no pool entry
    // is only switched off where it is.
    if (entry >= 0)
      pool->recyclePooledObject(entry, holder);
    else
      holder->setActive(false);
  }
}

}  // namespace kestrel
