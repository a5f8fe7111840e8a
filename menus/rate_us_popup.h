#pragma once
// A stand-alone rating panel that lives from its first scene to the end of
// the game: it asks once per run, a second after it is made, from the second
// run on, until the player rates.
#include <string>

#include "engine/core/component.h"

namespace engine {
class Text;
}

namespace kestrel {

class RateUsPopup : public engine::Component {
  KESTREL_COMPONENT_NAMED(RateUsPopup, "RateUS_Popup")

 public:
  static constexpr const char* isRated = "isRated";
  static constexpr const char* isPlayedOnce = "isPlayedOnce";

  int32_t displayPopupAfter = 3;
  int32_t rateUScount = 0;
  engine::Ref<engine::GameObject> popUp;
  engine::Ref<engine::Text> textObject;

  // The surviving panel of this game, or null.
  static RateUsPopup* instance(engine::Runtime& runtime);

  void defaultPopup();
  void checkRateUs();
  void setGameAsRated();
  void btnRateClick();
  void btnNoClick();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;
};

}  // namespace kestrel
