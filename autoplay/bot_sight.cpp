/*
 * Answers questions about enemies and open lines from the scene and the physics world as they are
 * at the call, keeping nothing in between. hostiles gathers those not dead from three kinds of
 * enemy component, one kind after another, and markedEnemies narrows that list to the ones with a
 * map icon. openLine casts its ray against the layers sightLayers leaves in.
 */
#include "autoplay/bot_sight.h"

#include "combat/character_damage.h"
#include "enemies/framework/framework_ai.h"
#include "enemies/scripted/enemy_base.h"
#include "enemies/terrorist/terrorist_controller.h"
#include "engine/ui/minimap.h"

namespace kestrel::bot {

std::vector<engine::GameObject*> hostiles(engine::Runtime& runtime) {
  std::vector<engine::GameObject*> out;
  for (TerroristController* t : runtime.findObjectsOfType<TerroristController>())
    if (!t->dead) out.push_back(&t->gameObject());
  for (ScriptedEnemy* e : runtime.findObjectsOfType<ScriptedEnemy>())
    if (!e->isDead) out.push_back(&e->gameObject());
  for (FrameworkAi* ai : runtime.findObjectsOfType<FrameworkAi>()) {
    // Without a damage component nothing can report a death, so such a character counts as
    // standing.
    const CharacterDamage* body = ai->CharacterDamageComponent.get();
    // Faction 1 is the player's side.
    if (ai->factionNum != 1 && (!body || !body->isDead())) out.push_back(&ai->gameObject());
  }
  return out;
}

std::vector<engine::Vector3> markedEnemies(engine::Runtime& runtime) {
  std::vector<engine::Vector3> out;
  for (engine::GameObject* enemy : hostiles(runtime)) {
    const auto* mark = enemy->getComponent<engine::MapIcon>();
    if (mark && mark->icon()) out.push_back(enemy->transform().position());
  }
  return out;
}

bool belongsTo(const engine::GameObject* part, const engine::GameObject* character) {
  // Climbs through the parents, starting at the part itself; a null part belongs to nobody.
  for (const engine::GameObject* o = part; o;
       o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
    if (o == character) return true;
  }
  return false;
}

engine::LayerMask sightLayers() {
  return engine::Physics::kDefaultRaycastLayers & ~engine::layerBit(11) & ~engine::layerBit(20) &
         ~engine::layerBit(31);
}

bool openLine(engine::Runtime& runtime, engine::Vector3 from, engine::Vector3 to) {
  const engine::Vector3 towards = to - from;
  const float distance = towards.magnitude();
  // Also keeps the division below away from a zero length.
  if (distance < 1e-3f) return true;
  engine::Physics physics(runtime);
  return !physics.raycast(from, towards / distance, distance, sightLayers(),
                          engine::QueryTriggers::Ignore);
}

}  // namespace kestrel::bot
