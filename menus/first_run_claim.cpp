#include "menus/first_run_claim.h"

#include "engine/core/runtime.h"
#include "profile/game_configuration.h"

namespace kestrel {

namespace {
// Published with the claiming component as owner: the claim goes with its scene.
struct FirstRunClaim {};
FirstRunClaim claimToken;
}  // namespace

bool countFirstRun(engine::Component& caller) {
  engine::Runtime& runtime = caller.runtime();
  if (runtime.published<FirstRunClaim>()) return true;
  if (GameConfiguration::GetIntegerGameKeyValue("isPlayedOnce") == 1) return false;
  GameConfiguration::SetIntegerGameKeyValue("isPlayedOnce", 1);
  runtime.publish<FirstRunClaim>(claimToken, caller);
  return true;
}

}  // namespace kestrel
