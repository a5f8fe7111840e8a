/*
 * Two paths raise the panel: the delayed call that awake() queues, and checkRateUs(), which counts
 * its own calls. Both stop once the profile's isRated value is nonzero, which setGameAsRated()
 * sees to. The first instance publishes itself and is kept across scene loads; a later one
 * destroys its own object.
 */
#include "menus/rate_us_popup.h"

#include "engine/ui/graphic.h"
#include "menus/first_run_claim.h"
#include "menus/menu_services.h"
#include "profile/game_configuration.h"

namespace kestrel {

using GC = GameConfiguration;

void RateUsPopup::reflect(engine::TypeBuilder& t) {
  t.field("displayPopupAfter", &RateUsPopup::displayPopupAfter)
      .field("popUp", &RateUsPopup::popUp)
      .field("textObject", &RateUsPopup::textObject)
      .operation("Defaultpopup", &RateUsPopup::defaultPopup)
      .operation("CheckRateUS", &RateUsPopup::checkRateUs)
      .operation("SetGameAsRated", &RateUsPopup::setGameAsRated)
      .operation("btnRateClick", &RateUsPopup::btnRateClick)
      .operation("btnNoClick", &RateUsPopup::btnNoClick);
}

RateUsPopup* RateUsPopup::instance(engine::Runtime& runtime) {
  return runtime.published<RateUsPopup>();
}

void RateUsPopup::awake() {
  RateUsPopup* first = instance(runtime());
  if (first && first != this) {
    engine::destroy(&gameObject());
    return;
  }
  runtime().publish(*this);
  runtime().dontDestroyOnLoad(gameObject());
  // The string has to match the operation name reflect() gives defaultPopup().
  callLater("Defaultpopup", 1);
}

void RateUsPopup::start() {
  if (textObject)
    textObject->text = "Please take a moment to rate \n" +
                       runtime().system<MenuServices>().os().productName() + " !";
}

void RateUsPopup::defaultPopup() {
  if (countFirstRun(*this)) return;
  if (GC::getIntegerGameKeyValue(isRated) == 0 && popUp) popUp->setActive(true);
}

void RateUsPopup::checkRateUs() {
  if (GC::getIntegerGameKeyValue(isRated) != 0) return;
  // With displayPopupAfter at 3, three calls only count; the fourth shows the panel and starts
  // again from 0.
  if (++rateUScount > displayPopupAfter) {
    rateUScount = 0;
    if (popUp) popUp->setActive(true);
  }
}

void RateUsPopup::setGameAsRated() { GC::setIntegerGameKeyValue(isRated, 1); }

void RateUsPopup::btnRateClick() {
  MenuServices& services = runtime().system<MenuServices>();
  services.openPage(services.os().buildSettings().ownStorePage());
  if (popUp) popUp->setActive(false);
  // Rated is set on the click itself, whatever the player does on the store page.
  setGameAsRated();
}

void RateUsPopup::btnNoClick() {
  if (popUp) popUp->setActive(false);
}

}  // namespace kestrel
