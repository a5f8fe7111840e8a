#include "menus/consent.h"

#include "engine/core/log.h"
#include "profile/game_configuration.h"

namespace kestrel {

using GC = GameConfiguration;

void SetConsent(bool consent) {
  GC::setStringGameKeyValue("UserConsent", consent ? "True" : "False");
  GC::setStringGameKeyValue("ConsentReceived", "true");
  engine::logInfo("Consent Received");
}

bool consentReceived() { return GC::getStringGameKeyValue("ConsentReceived") == "true"; }

void answerAgeCheck(engine::Runtime&, bool under16) {
  if (!under16) return;
  SetConsent(false);
  GC::setStringGameKeyValue("IPPermission", "true");
}

void answerDataPermission(engine::Runtime&, bool allow) {
  SetConsent(allow);
  GC::setStringGameKeyValue("IPPermission", "true");
}

}  // namespace kestrel
