#pragma once
// The floating head-shot text: rises from (0, 50) toward (0, 150), fading
// out, and switches itself off once it passes 140.
#include "engine/core/color.h"
#include "engine/core/component.h"

namespace engine {
class AudioSource;
class Text;
}  // namespace engine

namespace kestrel {

class HUDTextEffectController : public engine::Component {
  KESTREL_COMPONENT(HUDTextEffectController)

 public:
  engine::Ref<engine::Text> text;
  engine::Color col;
  engine::Ref<engine::AudioSource> sound;

  static constexpr float kStartHeight = 50;
  static constexpr float kEndHeight = 140;
  static constexpr float kAimHeight = 150;
  static constexpr float kRise = 1.6f;      // fraction of the way per second
  static constexpr float kFadeRate = 1.3f;  // alpha per second

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void onEnable() override;

 private:
  engine::TimedRoutine rise();
};

}  // namespace kestrel
