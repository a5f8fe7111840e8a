// Framework characters in play: hearing, sight, the attack on the player,
// patrols, spawners and death through the character damage.

#include "combat/weapon_effects.h"
#include "enemies/framework/move_trigger.h"
#include "engine/audio/audio_system.h"
#include "engine/physics/rigidbody.h"
#include "tests/enemies/framework_scene.h"

namespace kestrel::test {
namespace {

using engine::Vector3;

class FrameworkAiTest : public FrameworkScene {};

TEST_F(FrameworkAiTest, HearsAnUnsilencedShotAttacksAndHurtsThePlayer) {
  // Out of sight range (40 m > 30) but within hearing once the player closes to 25 m, behind it.
  movePlayer({0, 1, -25});
  // It faces +z, so the player at z = -25 is behind it yet inside the listenRange of 30.
  FrameworkAi& ai = character({0, 0, 0}, 0, [](FrameworkAi& a) { a.listenRange = 30; });
  runFor(3.0f);
  EXPECT_FALSE(ai.heardPlayer);
  EXPECT_TRUE(ai.playerIsBehind) << "an unaware character does not see a walking player behind it";
  playerShot(true);
  runFor(1.0f);
  EXPECT_FALSE(ai.heardPlayer) << "a silenced shot behind it goes unheard";
  runFor(2.0f);
  playerShot(false);
  runFor(0.5f);
  EXPECT_TRUE(ai.heardPlayer);
  EXPECT_EQ(ai.target.get(), &player->gameObject());
  // Time to turn, fire and hit. Only a loss of health is checked, since the number of hits is not
  // fixed.
  runFor(8.0f);
  EXPECT_LT(health(), 100) << "the character turned, shot and hit the player";
}

TEST_F(FrameworkAiTest, SeesAPlayerInFrontWithinRangeAndFires) {
  // In front and 12 m away. The player never fires, so sight alone has to set the target.
  movePlayer({0, 1, 12});
  FrameworkAi& ai = character({0, 0, 0});
  runFor(4.0f);
  EXPECT_EQ(ai.target.get(), &player->gameObject());
  EXPECT_LT(health(), 100);
}

TEST_F(FrameworkAiTest, DiesThroughCharacterDamageOnceAndLeavesTheRoster) {
  movePlayer({0, 1, -40});
  FrameworkAi& ai = character({0, 0, 0});
  // Gives the character time to enter the roster before it is counted.
  frames(2);
  ASSERT_EQ(registry->Npcs.size(), 1u);
  // The shot lands on a part deep in the model, so the damage has to find its way up to the
  // character and still count as a head shot.
  engine::GameObject& head = part(ai.gameObject(), "Model/Body/hips/spine/head/HeadHit");
  shoot(head, 30);
  EXPECT_EQ(kills(), 1);
  EXPECT_EQ(headShots(), 1);
  EXPECT_FALSE(ai.enabled());
  EXPECT_TRUE(registry->Npcs.empty());
  // The dead body can still be hit, but the kill must not be counted again.
  shoot(head, 30);
  EXPECT_EQ(kills(), 1);
}

TEST_F(FrameworkAiTest, AFollowerFollowsThePlayerAndStaysOnCommand) {
  FrameworkAi& ally = character({0, 0, 0}, 0, [](FrameworkAi& a) {
    a.factionNum = 1;
    a.followOnUse = true;
  });
  movePlayer({0, 1, -3});
  runFor(1);
  ally.commandNpc();
  ASSERT_TRUE(ally.followPlayer);
  movePlayer({6, 1, 12});
  runFor(6);
  const Vector3 near = ally.transform().position();
  // Measured at ground height, y = 0, although the player is placed at y = 1.
  EXPECT_LT(Vector3::distance(near, {6, 0, 12}), 2 * ally.pickNextDestDist) << "it followed";
  // The same command that started the following ends it.
  ally.commandNpc();
  EXPECT_FALSE(ally.followPlayer);
  movePlayer({-10, 1, -20});
  runFor(4);
  EXPECT_LT(Vector3::distance(ally.transform().position(), near), 1.0f) << "it stays put";
}

TEST_F(FrameworkAiTest, EscortTriggersLeadThePlayerLegByLeg) {
  auto& body = player->gameObject().addComponent<engine::Rigidbody>();
  // Kinematic, so physics does not push the player away from where movePlayer puts it.
  body.setKinematic(true);
  FrameworkAi& leader = character({0, 0, 0}, 0, [](FrameworkAi& a) { a.factionNum = 1; });
  // Builds one leg: a trigger zone at `at` that sends the leader to an object placed at `goal`.
  auto trigger = [&](Vector3 at, Vector3 goal, bool first) -> MoveTrigger& {
    engine::GameObject& zone = box("Escort", at, {3, 3, 3});
    zone.getComponent<engine::BoxCollider>()->setTrigger(true);
    engine::GameObject& end = scene().createObject("Leg End");
    end.transform().setPosition(goal);
    MoveTrigger& t = zone.addComponent<MoveTrigger>();
    t.npcToMove = &leader;
    t.movePosition = &end;
    t.runToGoal = true;
    t.isStartingTrigger = first;
    return t;
  };
  MoveTrigger& first = trigger({0, 1.5f, -6}, {10, 0, -6}, true);
  MoveTrigger& second = trigger({10, 1.5f, -10}, {10, 0, -20}, false);
  // Linked before the first frame runs, because the chain is put into its starting state during
  // the next two.
  first.nextMoveTrigger = &second;
  movePlayer({0, 1, -30});
  frames(2);
  EXPECT_FALSE(second.gameObject().activeSelf()) << "later legs sleep at the start";
  // The test never sets this; the starting trigger has made the character a leader.
  EXPECT_TRUE(leader.leadPlayer);
  EXPECT_FALSE(leader.followOnUse);
  // Stepping into the first zone sends the leader off and wakes the next leg.
  movePlayer({0, 1, -6});
  runFor(0.2f);
  EXPECT_TRUE(first.moved);
  EXPECT_TRUE(leader.followed);
  EXPECT_TRUE(second.gameObject().activeSelf());
  // From the origin to the goal is about 11.7 m, to be covered in this time.
  runFor(6);
  EXPECT_TRUE(first.rotated);
  EXPECT_FALSE(first.gameObject().activeSelf());
  EXPECT_FALSE(leader.followed);
  EXPECT_LT(Vector3::distance(leader.transform().position(), {10, 0, -6}), leader.pickNextDestDist);
}

TEST_F(FrameworkAiTest, AShotLeavesATracerAndAMarkOnAWallButNoImpactOnThePlayer) {
  spawn("templates/effects/world_effects.json");
  engine::GameObject& wall = box("Wall", {0, 1.5f, 6}, {8, 3, 0.4f});
  movePlayer({0, 1, 12});
  FrameworkAi& ai = character({0, 0, 0});
  frames(2);
  WeaponEffects& fx = *WeaponEffects::current(rt);
  NpcAttack& gun = *ai.NPCAttackComponent;
  // The wall is centred on z = 6 and 0.4 thick, so its far face is at 6.2 and this point lies
  // behind it.
  ai.lastVisibleTargetPosition = {0, 1.2f, 6.6f};  // on the far side: the ray reaches the wall
  gun.fireOneShot();
  EXPECT_GT(fx.npcTracerParticles->particleCount(), 0) << "a tracer leaves the muzzle";
  ASSERT_NE(fx.impactObj.get(), nullptr);
  EXPECT_TRUE(fx.impactObj->activeSelf());
  // Marks are active children of the wall; inactive ones are not counted.
  int marks = 0;
  for (engine::Transform* child : wall.transform().children())
    marks += child->gameObject().activeSelf() ? 1 : 0;
  EXPECT_EQ(marks, 1) << "the wall keeps a bullet mark";
  EXPECT_EQ(health(), 100);

  // The player's body takes the damage and shows no impact of its own.
  engine::destroy(&wall);
  // Destruction waits for the end of the frame, and until then the wall would still stop the shot.
  frames(1);
  // Cleared so that any impact made by the next shot would show up.
  fx.impactObj = nullptr;
  ai.lastVisibleTargetPosition = player->transform().position();
  // No scatter: the shot has to reach the player for the health check to mean anything.
  gun.inaccuracy = 0;
  gun.fireOneShot();
  EXPECT_LT(health(), 100);
  EXPECT_EQ(fx.impactObj.get(), nullptr);
}

TEST_F(FrameworkAiTest, OrdersAreAnsweredStepsAreHeardAndSourcesAreMadeOnce) {
  auto& audio = rt.system<engine::AudioSystem>();
  // One-shots played on `source` whose clip name starts with `clip`.
  auto played = [&](const engine::AudioSource& source, const std::string& clip) {
    int n = 0;
    for (const engine::PlayRecord& r : audio.records())
      n += r.source == source.id() && r.clip.starts_with(clip) ? 1 : 0;
    return n;
  };
  FrameworkAi& ally = character({0, 0, 0}, 0, [&](FrameworkAi& a) {
    a.factionNum = 1;
    a.followOnUse = true;
    a.followFx1 = audio.clip("voice_follow");
    a.jokeFx = audio.clip("voice_taunt");
  });
  movePlayer({0, 1, -3});
  runFor(1.2f);
  const size_t sources = ally.gameObject().getComponents<engine::AudioSource>().size();
  // Enabling runs a second time here and must reuse the sources made the first time.
  ally.gameObject().setActive(false);
  ally.gameObject().setActive(true);
  EXPECT_EQ(ally.gameObject().getComponents<engine::AudioSource>().size(), sources)
      << "enabled again, it keeps its two sources";
  ASSERT_TRUE(ally.vocalFx && ally.footstepsFx);
  runFor(1.2f);
  ally.commandNpc();
  EXPECT_TRUE(ally.followPlayer);
  EXPECT_EQ(played(*ally.vocalFx, "voice_follow"), 1) << "the follow reply";

  EXPECT_EQ(played(*ally.footstepsFx, "footstep"), 0) << "no steps while it stands";
  movePlayer({0, 1, 20});
  runFor(2);
  EXPECT_GE(played(*ally.footstepsFx, "footstep"), 3) << "steps while it runs after the player";

  // Quick presses, 0.1 s apart: the first after a pause only restarts the count, and the
  // joke comes with the press after jokeActivate more.
  runFor(2);
  // One press more than jokeActivate because the first does not count. With a value of 3, four
  // presses leave the count at 3 and the fifth tells the joke.
  for (int press = 0; press <= ally.jokeActivate; ++press) {
    ally.commandNpc();
    runFor(0.1f);
  }
  const float before = ally.jokePlaying;
  EXPECT_EQ(ally.jokeCount, ally.jokeActivate);
  ally.commandNpc();
  EXPECT_GT(ally.jokePlaying, before);
  EXPECT_EQ(ally.jokeCount, 0);
}

TEST_F(FrameworkAiTest, AMoveOrderIsAnsweredByOneVoiceHeardEverywhere) {
  auto& audio = rt.system<engine::AudioSystem>();
  auto ally = [&](Vector3 at) -> FrameworkAi& {
    return character(at, 0, [&](FrameworkAi& a) {
      a.factionNum = 1;
      // Set directly instead of through commandNpc, so both belong to the group without a follow
      // reply being played.
      a.followPlayer = true;
      a.moveToFx1 = audio.clip("voice_move");
    });
  };
  FrameworkAi& first = ally({0, 0, 0});
  FrameworkAi& second = ally({3, 0, 0});
  frames(2);
  registry->moveFolowingNpcs({10, 0, 10});
  int answers = 0;
  for (const engine::PlayRecord& r : audio.records()) {
    if (r.clip != "voice_move") continue;
    ++answers;
    EXPECT_EQ(r.source, first.vocalFx->id()) << "the first of the group answers";
    // A blend of 0 plays the clip without a position, so distance does not make it quieter.
    EXPECT_FLOAT_EQ(r.spatialBlend, 0);
  }
  EXPECT_EQ(answers, 1);
  // One voice answers, but both carry out the order and stop following.
  for (FrameworkAi* a : {&first, &second}) {
    EXPECT_TRUE(a->orderedMove);
    EXPECT_FALSE(a->followPlayer);
  }
}

}  // namespace
}  // namespace kestrel::test
