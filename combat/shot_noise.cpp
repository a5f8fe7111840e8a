/*
 * Keeps just the latest shot per Runtime: each report overwrites the one before, and without a
 * board readers get the default.
 */
#include "combat/shot_noise.h"

namespace kestrel {

void reportShotNoise(engine::Runtime& runtime, engine::Vector3 position, float time, bool silent) {
  runtime.system<ShotNoiseBoard>().last = {position, time, silent};
}

ShotNoise lastShotNoise(engine::Runtime& runtime) {
  const ShotNoiseBoard* board = runtime.findSystem<ShotNoiseBoard>();
  return board ? board->last : ShotNoise{};
}

}  // namespace kestrel
