#pragma once
// Footstep and landing sounds by the surface under the player. The step
// events of the animation assets named "FootstepSfx" call footstepSfx; the walker asks for the
// landing clip of the surface it lands on.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {
class AudioSource;
}

namespace kestrel {

class FPSRigidBodyWalker;
class FPSPlayer;
class InputControl;

class Footsteps : public engine::Component {
  KESTREL_COMPONENT(Footsteps)
 public:
  using Clips = std::vector<engine::AudioClipPtr>;
  Clips defaultSteps, woodSteps, sandSteps, grassSteps, metalSteps, stoneSteps, dirtSteps,
      gravelSteps, waterSounds, climbSounds, proneSteps;
  float defaultStepVol = 1, woodStepVol = 1, sandStepVol = 1, grassStepVol = 1, metalStepVol = 1,
        stoneStepVol = 1, dirtStepVol = 1, gravelStepVol = 1, waterSoundVol = 1, climbSoundVol = 1,
        proneStepVol = 1;
  engine::AudioClipPtr dirtLand, metalLand, woodLand, waterLand, stoneLand;
  std::string materialType;  // tag of the surface under the player
  bool onTerrain = false;

  // One step, as a step event asks for it.
  void footstepSfx();
  // The landing clip for a surface tag; null for the walker's own default.
  engine::AudioClipPtr landingClip(const std::string& tag) const;
  // Steps played so far (for read-outs and tests).
  int stepsPlayed() const { return stepsPlayed_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;

 private:
  engine::Ref<FPSRigidBodyWalker> walker_;
  engine::Ref<FPSPlayer> vitals_;
  engine::Ref<InputControl> input_;
  engine::Ref<engine::AudioSource> source_;
  engine::AudioClipPtr lastClip_;
  float lastVolume_ = 1;
  int stepsPlayed_ = 0;
};

}  // namespace kestrel
