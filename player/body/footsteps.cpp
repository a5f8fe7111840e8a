/*
 * Chooses and plays one sound for each step event. footstepSfx asks the walker whether the player
 * is climbing, in water or on the ground, in that order, and takes a clip list and volume from the
 * answer. Only ground steps are kept in lastClip_, so a surface without clips repeats a ground
 * step and not a splash or a climbing sound. landingClip only looks a clip up and plays nothing.
 */
#include "player/body/footsteps.h"

#include "engine/audio/audio_source.h"
#include "player/body/fps_player.h"
#include "player/body/fps_rigid_body_walker.h"
#include "player/body/input_control.h"

namespace kestrel {

void Footsteps::reflect(engine::TypeBuilder& t) {
  t.field("defaultSteps", &Footsteps::defaultSteps)
      .field("woodSteps", &Footsteps::woodSteps)
      .field("sandSteps", &Footsteps::sandSteps)
      .field("grassSteps", &Footsteps::grassSteps)
      .field("metalSteps", &Footsteps::metalSteps)
      .field("stoneSteps", &Footsteps::stoneSteps)
      .field("dirtSteps", &Footsteps::dirtSteps)
      .field("gravelSteps", &Footsteps::gravelSteps)
      .field("waterSounds", &Footsteps::waterSounds)
      .field("climbSounds", &Footsteps::climbSounds)
      .field("proneSteps", &Footsteps::proneSteps)
      .field("defaultStepVol", &Footsteps::defaultStepVol)
      .field("woodStepVol", &Footsteps::woodStepVol)
      .field("sandStepVol", &Footsteps::sandStepVol)
      .field("grassStepVol", &Footsteps::grassStepVol)
      .field("metalStepVol", &Footsteps::metalStepVol)
      .field("stoneStepVol", &Footsteps::stoneStepVol)
      .field("dirtStepVol", &Footsteps::dirtStepVol)
      .field("gravelStepVol", &Footsteps::gravelStepVol)
      .field("waterSoundVol", &Footsteps::waterSoundVol)
      .field("climbSoundVol", &Footsteps::climbSoundVol)
      .field("dirtLand", &Footsteps::dirtLand)
      .field("metalLand", &Footsteps::metalLand)
      .field("woodLand", &Footsteps::woodLand)
      .field("waterLand", &Footsteps::waterLand)
      .field("stoneLand", &Footsteps::stoneLand)
      .operation("FootstepSfx", &Footsteps::footstepSfx);
}

void Footsteps::start() {
  walker_ = getComponent<FPSRigidBodyWalker>();
  vitals_ = getComponent<FPSPlayer>();
  input_ = getComponent<InputControl>();
  // The component adds a source for its steps. A spatial blend of 0 makes it 2D, so distance to
  // the listener does not fade it.
  auto& source = gameObject().addComponent<engine::AudioSource>();
  source.playOnAwake = false;
  source.spatialBlend = 0;
  source_ = &source;
}

// Tags match exactly, case included. Sand, grass and gravel have no landing clip and give null
// like an unknown tag.
engine::AudioClipPtr Footsteps::landingClip(const std::string& tag) const {
  if (tag == "Water") return waterLand;
  if (tag == "Dirt") return dirtLand;
  if (tag == "Wood") return woodLand;
  if (tag == "Metal") return metalLand;
  if (tag == "Stone") return stoneLand;
  return nullptr;
}

void Footsteps::footstepSfx() {
  const FPSRigidBodyWalker* w = walker_.get();
  const InputControl* in = input_.get();
  // A player at exactly 1 hit point is already silent. Without an FPSPlayer the health test is
  // skipped.
  if (!w || !in || (vitals_ && vitals_->hitPoints <= 1)) return;
  // Tests the move input, not the speed, so a player carried along without steering makes no
  // steps.
  if (in->moveX == 0 && in->moveY == 0) return;
  const Clips* list = nullptr;
  float volume = 1;
  bool reuseLast = false;
  if (w->climbing) {
    // Leaves at once, so a muted climb does not fall back to water or ground sounds.
    if (w->noClimbingSfx) return;
    list = &climbSounds;
    volume = climbSoundVol;
  } else if (w->inWater) {
    list = &waterSounds;
    // Held breath halves the volume: 0.8 becomes 0.4.
    volume = waterSoundVol * (w->holdingBreath ? 0.5f : 1.0f);
  } else {
    // Steps stay silent for 0.3 s after a landing, so one at 10.0 s mutes them until about 10.3 s.
    if (!w->grounded || time().time() - w->landStartTime <= 0.3f) return;
    materialType = w->groundTag;
    struct Surface {
      const char* tag;
      const Clips* clips;
      float volume;
    };
    const Surface surfaces[] = {
        {"Wood", &woodSteps, woodStepVol},      {"Sand", &sandSteps, sandStepVol},
        {"Grass", &grassSteps, grassStepVol},   {"Metal", &metalSteps, metalStepVol},
        {"Stone", &stoneSteps, stoneStepVol},   {"Dirt", &dirtSteps, dirtStepVol},
        {"Gravel", &gravelSteps, gravelStepVol}};
    // Stays in force for a tag the table does not name, an empty one included.
    list = &defaultSteps;
    volume = defaultStepVol;
    for (const Surface& s : surfaces)
      if (materialType == s.tag) {
        list = s.clips;
        volume = s.volume;
      }
    reuseLast = true;
  }
  engine::AudioClipPtr clip;
  if (!list->empty()) {
    // The index must stay below the size, so this relies on range leaving out its upper bound.
    clip = (*list)[static_cast<size_t>(random().range(0, static_cast<int>(list->size())))];
  } else if (reuseLast) {
    // A surface with no clips of its own repeats the last step.
    clip = lastClip_;
    volume = lastVolume_;
  }
  // Reached with no clip when the list is empty and no ground step has played yet, or for empty
  // water or climbing lists.
  if (!clip) return;
  if (reuseLast) {
    lastClip_ = clip;
    lastVolume_ = volume;
  }
  if (engine::AudioSource* src = source_.get()) src->playOneShot(clip, volume);
  ++stepsPlayed_;
}

}  // namespace kestrel
