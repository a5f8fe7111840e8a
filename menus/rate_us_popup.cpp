#include "menus/rate_us_popup.h"

#include "engine/ui/graphic.h"
#include "menus/first_run_claim.h"
#include "menus/menu_services.h"
#include "profile/game_configuration.h"

namespace kestrel {

using GC = GameConfiguration;

void RateUS_Popup::reflect(engine::TypeBuilder& t) {
  t.field("displayPopupAfter", &RateUS_Popup::displayPopupAfter)
      .field("popUp", &RateUS_Popup::popUp)
      .field("textObject", &RateUS_Popup::textObject)
      .operation("Defaultpopup", &RateUS_Popup::Defaultpopup)
      .operation("CheckRateUS", &RateUS_Popup::CheckRateUS)
      .operation("SetGameAsRated", &RateUS_Popup::SetGameAsRated)
      .operation("btnRateClick", &RateUS_Popup::btnRateClick)
      .operation("btnNoClick", &RateUS_Popup::btnNoClick);
}

RateUS_Popup* RateUS_Popup::instance(engine::Runtime& runtime) {
  return runtime.published<RateUS_Popup>();
}

void RateUS_Popup::awake() {
  RateUS_Popup* first = instance(runtime());
  if (first && first != this) {
    engine::destroy(&gameObject());
    return;
  }
  runtime().publish(*this);
  runtime().dontDestroyOnLoad(gameObject());
  callLater("Defaultpopup", 1);
}

void RateUS_Popup::start() {
  if (textObject)
    textObject->text = "Please take a moment to rate \n" +
                       runtime().system<MenuServices>().os().productName() + " !";
}

void RateUS_Popup::Defaultpopup() {
  if (countFirstRun(*this)) return;
  if (GC::getIntegerGameKeyValue(isRated) == 0 && popUp) popUp->setActive(true);
}

void RateUS_Popup::CheckRateUS() {
  if (GC::getIntegerGameKeyValue(isRated) != 0) return;
  if (++rateUScount > displayPopupAfter) {
    rateUScount = 0;
    if (popUp) popUp->setActive(true);
  }
}

void RateUS_Popup::SetGameAsRated() { GC::setIntegerGameKeyValue(isRated, 1); }

void RateUS_Popup::btnRateClick() {
  MenuServices& services = runtime().system<MenuServices>();
  services.openPage(services.os().buildSettings().ownStorePage());
  if (popUp) popUp->setActive(false);
  SetGameAsRated();
}

void RateUS_Popup::btnNoClick() {
  if (popUp) popUp->setActive(false);
}

}  // namespace kestrel
