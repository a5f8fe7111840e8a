#pragma once
// Fades of one image or text: FadeInController brings an element up from
// clear to its designed alpha; BlackFadeInController and FadeOutController take
// a black overlay to opaque and to clear.
#include <optional>

#include "engine/core/color.h"
#include "engine/core/component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace kestrel {

class FadeInController : public engine::Component {
  KESTREL_COMPONENT(FadeInController)

 public:
  engine::Ref<engine::Text> text;
  engine::Ref<engine::Image> image;
  engine::Color col;
  float targetAlpha = 1;

  static constexpr float kRate = 0.9f;  // alpha per second

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;

 private:
  engine::TimedRoutine fade();
  engine::Color* shown();

  // The alpha the element was designed with, taken the first time only: a
  // fade cut short must not become the next fade's target.
  std::optional<float> designAlpha_;
};

// Black from clear to opaque.
class BlackFadeInController : public engine::Component {
  KESTREL_COMPONENT_NAMED(BlackFadeInController, "Fade_InController")

 public:
  static constexpr float kRate = 0.75f;
  static void reflect(engine::TypeBuilder&) {}

 protected:
  void onEnable() override;

 private:
  engine::TimedRoutine fade();
};

// Black from opaque to clear.
class FadeOutController : public engine::Component {
  KESTREL_COMPONENT(FadeOutController)

 public:
  static constexpr float kRate = 0.5f;
  static void reflect(engine::TypeBuilder&) {}

 protected:
  void onEnable() override;

 private:
  engine::TimedRoutine fade();
};

}  // namespace kestrel
