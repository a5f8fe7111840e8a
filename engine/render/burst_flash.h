#pragma once
// The flash and the jolt of a blast: each burst of the watched particle system
// (an explosion's fireball) lights a point light that fades out fast and
// shakes the view of a camera near enough, for a moment. Only what is drawn
// moves; no transform is touched.

#include "engine/core/component.h"
#include "engine/render/frame.h"

namespace engine {

class ParticleSystem;

class BurstFlash : public Component {
  KESTREL_COMPONENT(BurstFlash)

 public:
  Ref<ParticleSystem> trigger;
  Color color{1.0f, 0.62f, 0.3f};
  float intensity = 6.0f;
  float range = 14.0f;           // metres
  float duration = 0.35f;        // s of light, fading from full
  float shakeAmplitude = 0.12f;  // metres of jolt at the blast
  float shakeRange = 25.0f;      // metres; no shake beyond
  float shakeDuration = 0.5f;    // s

  // Starts the flash now, as a burst does.
  void fire();
  // The light at `now` (scaled seconds); false once it has faded.
  bool light(float now, PointLight& out) const;
  // How far the view of a camera at `eye` is jolted at `now`, in metres.
  float shakeAt(float now, Vector3 eye) const;

  static void reflect(TypeBuilder& t);

 protected:
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  int seenBursts_ = -1;
  float firedAt_ = -1e9f;
};

// A jolt of `metres` at `now`: a shaking offset that changes several times a frame's worth.
Vector3 shakeOffset(float metres, float now);

}  // namespace engine
