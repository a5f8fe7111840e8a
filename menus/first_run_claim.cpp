#include "menus/first_run_claim.h"

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "profile/game_configuration.h"

namespace kestrel {

namespace {
// Published with an object of the active scene as owner: the claim goes with
// that scene, also when the claimer itself survives scene loads.
struct FirstRunClaim {};
FirstRunClaim claimToken;
}  // namespace

bool countFirstRun(engine::Component& caller) {
  engine::Runtime& runtime = caller.runtime();
  if (runtime.published<FirstRunClaim>()) return true;
  if (GameConfiguration::getIntegerGameKeyValue("isPlayedOnce") == 1) return false;
  GameConfiguration::setIntegerGameKeyValue("isPlayedOnce", 1);
  const auto& roots = runtime.activeScene().roots();
  const engine::Object& owner = roots.empty() ? static_cast<const engine::Object&>(caller)
                                              : static_cast<const engine::Object&>(*roots.front());
  runtime.publish<FirstRunClaim>(claimToken, owner);
  return true;
}

}  // namespace kestrel
