/*
 * Writes the player's consent answers to GameConfiguration as strings; a consent answer passes
 * through setConsent.
 */
#include "menus/consent.h"

#include "engine/core/log.h"
#include "profile/game_configuration.h"

namespace kestrel {

using GC = GameConfiguration;

void setConsent(bool consent) {
  GC::setStringGameKeyValue("UserConsent", consent ? "True" : "False");
  GC::setStringGameKeyValue("ConsentReceived", "true");
  engine::logInfo("Consent Received");
}

// The comparison is case-sensitive: it matches the lowercase "true" setConsent writes, not the
// capitalised spelling "UserConsent" uses.
bool consentReceived() { return GC::getStringGameKeyValue("ConsentReceived") == "true"; }

void answerAgeCheck(engine::Runtime&, bool under16) {
  if (!under16) return;
  setConsent(false);
  GC::setStringGameKeyValue("IPPermission", "true");
}

void answerDataPermission(engine::Runtime&, bool allow) {
  setConsent(allow);
  GC::setStringGameKeyValue("IPPermission", "true");
}

}  // namespace kestrel
