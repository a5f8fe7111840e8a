#pragma once
// The player's answers to the age check and the data-permission prompt, kept
// in the profile ("UserConsent", "ConsentReceived", "IPPermission") where the
// advertising reads them.
#include "engine/core/runtime.h"

namespace kestrel {

// Stores the consent answer: "UserConsent" "True" or "False", "ConsentReceived" "true".
void setConsent(bool consent);
bool consentReceived();
// Under 16 nobody may consent for the player: consent is refused and the
// data-permission prompt is not asked. 16 or over: the permission prompt decides.
void answerAgeCheck(engine::Runtime& runtime, bool under16);
// The permission is the consent; either answer is final ("IPPermission" "true").
void answerDataPermission(engine::Runtime& runtime, bool allow);

}  // namespace kestrel
