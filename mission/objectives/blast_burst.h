#pragma once
// The bomb's explosion effect: each time it is shown, every particle system
// under it gives one burst, so the blast's flash and jolt go off with it.
#include "engine/core/component.h"

namespace kestrel {

class BlastBurst : public engine::Component {
  KESTREL_COMPONENT(BlastBurst)

 public:
  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
  void update() override;

 private:
  bool pending_ = false;
};

}  // namespace kestrel
