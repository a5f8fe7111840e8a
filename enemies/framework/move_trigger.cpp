/*
 * Runs one leg of an escort in two latched steps: onTriggerStay() gives the order and sets
 * `moved`, then update() waits for the arrival and sets `rotated`. Legs with the same character
 * share its `followed` flag, which holds back another leg's order until the current one has ended.
 * The object has to stay active until the arrival, since update() is what closes the leg.
 */
#include "enemies/framework/move_trigger.h"

#include "enemies/framework/framework_ai.h"
#include "engine/physics/physics.h"

namespace kestrel {

void MoveTrigger::reflect(engine::TypeBuilder& t) {
  t.field("npcToMove", &MoveTrigger::npcToMove)
      .field("movePosition", &MoveTrigger::movePosition)
      .field("runToGoal", &MoveTrigger::runToGoal)
      .field("nextMoveTrigger", &MoveTrigger::nextMoveTrigger)
      .field("isStartingTrigger", &MoveTrigger::isStartingTrigger)
      .field("followSnds", &MoveTrigger::followSnds)
      .field("followVol", &MoveTrigger::followVol);
}

void MoveTrigger::start() {
  if (FrameworkAi* npc = npcToMove.get()) {
    npc->leadPlayer = true;
    npc->followOnUse = false;
  }
  // Only at the scene's start: a leg woken later must stay awake.
  if (!isStartingTrigger) gameObject().setActive(false);
}

void MoveTrigger::onTriggerStay(engine::Collider& other) {
  FrameworkAi* npc = npcToMove.get();
  if (!other.gameObject().compareTag("Player") || !npc || !npc->isActiveAndEnabled() || moved ||
      npc->followed || !movePosition)
    return;
  npc->goToPosition(movePosition->transform().position(), runToGoal);
  if (!followSnds.empty() && npc->vocalFx) {
    engine::AudioSource& voice = *npc->vocalFx;
    voice.pitch = random().range(0.94f, 1.0f);
    voice.spatialBlend = 1;
    voice.playOneShot(
        followSnds[static_cast<size_t>(random().range(0, static_cast<int>(followSnds.size())))],
        followVol);
  }
  if (MoveTrigger* next = nextMoveTrigger.get()) {
    next->gameObject().setActive(true);
    // Clearing both latches lets a leg that has already run be used again, so a chain may lead
    // back to an earlier trigger.
    next->moved = false;
    next->rotated = false;
  }
  npc->followed = true;
  moved = true;
}

void MoveTrigger::update() {
  FrameworkAi* npc = npcToMove.get();
  if (!moved || rotated || !npc || !movePosition) return;
  if (engine::Vector3::distance(npc->transform().position(),
                                movePosition->transform().position()) >= npc->pickNextDestDist)
    return;
  // goToPosition() raised this flag; if no turn was running then, it is still set and would end
  // the turn below at once.
  npc->cancelRotate = false;
  if (engine::GameObject* player = npc->player())
    npc->startTurn(player->transform().position(), 10, 2, false);
  npc->followed = false;
  rotated = true;
  gameObject().setActive(false);
}

}  // namespace kestrel
