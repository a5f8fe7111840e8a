#include "mission/objectives/blast_burst.h"

#include <cmath>

#include "engine/render/particle_system.h"

namespace kestrel {

void BlastBurst::reflect(engine::TypeBuilder&) {}

// The bursts wait for the next frame: the systems under it wake after it does.
void BlastBurst::onEnable() { pending_ = true; }

void BlastBurst::update() {
  if (!pending_) return;
  pending_ = false;
  for (auto* particles : gameObject().getComponentsInChildren<engine::ParticleSystem>())
    particles->emit(static_cast<int>(std::lround(particles->emissionRate)));
}

}  // namespace kestrel
