#pragma once
// An ejected shell casing from the pool: it rides with the weapon for a
// moment, is let go into the world with a spin, rattles once when it lands
// and goes back to the pool after its duration.

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/physics/physics.h"

namespace kestrel {

class ShellEjection : public engine::Component {
  KESTREL_COMPONENT(ShellEjection)

 public:
  // Copied from the weapon before InitializeShell.
  float shellRotateUp = 0.25f;
  float shellRotateSide = 0.25f;
  float shellDuration = 5;                    // s
  engine::Ref<engine::GameObject> weaponObj;  // what it rides with until released
  engine::Ref<engine::Rigidbody> playerRigidbody;

  float startTime = 0;         // s
  float shellRemovalTime = 0;  // s
  std::vector<engine::AudioClipPtr> shellSounds;
  bool parentState = true;  // still riding with the weapon
  bool soundState = true;   // the landing sound has not played yet
  float rotateAmt = 0;
  int shellPoolIndex = 2;
  bool dzAiming = false;

  void initializeShell();
  void onCollisionEnter(const engine::Collision& collision) override;
  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void update() override;

 private:
  // How long it rides with the weapon, by the inventory's settings.
  float parentTime() const;
  bool releaseNow() const;
  void release();
  engine::Ref<engine::Rigidbody> body_;
  engine::Vector3 localOffset_;
  engine::Quaternion localTurn_;
};

}  // namespace kestrel
