#include "menus/consent.h"

#include "engine/core/log.h"
#include "profile/game_configuration.h"

namespace kestrel {

using GC = GameConfiguration;

void SetConsent(bool consent) {
  GC::SetStringGameKeyValue("UserConsent", consent ? "True" : "False");
  GC::SetStringGameKeyValue("ConsentReceived", "true");
  engine::logInfo("Consent Received");
}

bool consentReceived() { return GC::GetStringGameKeyValue("ConsentReceived") == "true"; }

void answerAgeCheck(engine::Runtime&, bool under16) {
  if (!under16) return;
  SetConsent(false);
  GC::SetStringGameKeyValue("IPPermission", "true");
}

void answerDataPermission(engine::Runtime&, bool allow) {
  SetConsent(allow);
  GC::SetStringGameKeyValue("IPPermission", "true");
}

}  // namespace kestrel
