/*
 * Checks a pool that makes its copies up front, keeps idle ones inactive under its own transform
 * and lends them out in turn. When the turn comes round to a copy still in use, that copy is taken
 * over, so it must be reset before it is handed out again. The tests go through both ends of a
 * loan, the hand-out and the return, and then the awkward cases: bad indexes, foreign objects, a
 * grenade about to blast and a mark destroyed along with its wall.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "tests/combat/effects_scene.h"

namespace kestrel::test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

class ObjectPoolTest : public EffectsScene {};

TEST_F(ObjectPoolTest, CopiesAreMadeOnceIdleUnderThePool) {
  ObjectPool& pool = makePool(4, 2, 3);
  EXPECT_EQ(ObjectPool::current(rt), &pool);
  // The arguments of makePool are the sizes of entries 0, 1 and 2 in that order: sound emitters,
  // grenades and marks.
  const int sizes[] = {4, 2, 3};
  for (int i = 0; i < 3; ++i) {
    const auto& copies = pool.objRegistry[static_cast<size_t>(i)].pooledObjs;
    ASSERT_EQ(copies.size(), static_cast<size_t>(sizes[i]));
    for (const auto& c : copies) {
      EXPECT_FALSE(c->activeSelf());
      EXPECT_EQ(c->transform().parent(), &pool.transform());
    }
  }
  frames(2);  // start does not make them again
  EXPECT_EQ(pool.objRegistry[0].pooledObjs.size(), 4u);
}

TEST_F(ObjectPoolTest, HandsOutRoundRobinAndTakesOverTheOldest) {
  ObjectPool& pool = makePool(4, 2, 3);
  const auto& copies = pool.objRegistry[kMarks].pooledObjs;
  std::vector<GameObject*> handed;
  // There are three marks for four requests, so the cursor runs 0, 1, 2 and back to 0, and the
  // fourth call gets the first copy although it is still active.
  for (int i = 0; i < 4; ++i)
    handed.push_back(pool.spawnPooledObject(kMarks, {static_cast<float>(i), 0, 0}, Quaternion{}));
  EXPECT_EQ(handed, (std::vector<GameObject*>{copies[0].get(), copies[1].get(), copies[2].get(),
                                              copies[0].get()}));
  EXPECT_TRUE(handed[3]->activeSelf());
  EXPECT_NEAR(handed[3]->transform().position().x, 3, 1e-5f);  // moved by the fourth call
}

TEST_F(ObjectPoolTest, HandOutChecksTheIndexAndTheEntry) {
  ObjectPool& pool = makePool(1, 0, 1);
  engine::LogCapture log;
  EXPECT_EQ(pool.spawnPooledObject(-1, {}, {}), nullptr);
  // Valid entries are 0 to 2, so 3 is the first index past the end.
  EXPECT_EQ(pool.spawnPooledObject(3, {}, {}), nullptr);
  EXPECT_EQ(pool.spawnPooledObject(kGrenades, {}, {}), nullptr);  // no copies
  // Each of the three refused calls logs one line, so a bad index leaves a trace as well as a
  // null.
  EXPECT_EQ(log.count("ObjectPool"), 3u);
  pool.objRegistry[kMarks].nextActive = 7;  // a stale cursor wraps instead of reading past the end
  // The entry holds a single copy, so a wrapped cursor can land on slot 0 and nowhere else.
  EXPECT_EQ(pool.spawnPooledObject(kMarks, {}, {}), pool.objRegistry[kMarks].pooledObjs[0].get());
}

TEST_F(ObjectPoolTest, RecyclingTakesBackOnlyCopiesOfThatEntry) {
  ObjectPool& pool = makePool();
  GameObject* mark = pool.spawnPooledObject(kMarks, {1, 2, 3}, {});
  GameObject& stranger = scene().createObject("Stranger");
  engine::LogCapture log;
  EXPECT_EQ(pool.recyclePooledObject(kMarks, &stranger), nullptr);
  // The mark belongs to the pool but not to this entry. Accepting it would mix up the two entries'
  // books.
  EXPECT_EQ(pool.recyclePooledObject(kGrenades, mark), nullptr);
  // A refused return must change nothing, so the mark is still out and active.
  EXPECT_TRUE(mark->activeSelf());
  EXPECT_EQ(pool.recyclePooledObject(kMarks, mark), mark);
  EXPECT_FALSE(mark->activeSelf());
  EXPECT_EQ(mark->transform().parent(), &pool.transform());
}

TEST_F(ObjectPoolTest, AGrenadeTakenOverWhileGoingOffIsResetFirst) {
  // With one grenade in the pool, the second request has to take over the one that is about to
  // blast.
  ObjectPool& pool = makePool(2, 1, 1);
  GameObject* grenade = pool.spawnPooledObject(kGrenades, {0, 5, 0}, {});
  auto* explosive = grenade->getComponent<ExplosiveObject>();
  explosive->applyDamage(10);
  ASSERT_TRUE(explosive->detonated);
  ASSERT_TRUE(explosive->isRoutineRunning("Detonate"));

  GameObject* again = pool.spawnPooledObject(kGrenades, {0, 8, 0}, {});
  ASSERT_EQ(again, grenade);
  EXPECT_FALSE(explosive->detonated);
  EXPECT_FALSE(explosive->audioPlayed);
  EXPECT_FLOAT_EQ(explosive->hitPoints, explosive->initialHitPoints);
  // Clearing the flags is not enough. A routine left running would set off the blast at the
  // grenade's new place.
  EXPECT_FALSE(explosive->isRoutineRunning("Detonate"));
  runFor(0.5f);  // the old blast never comes
  EXPECT_FALSE(explosive->audioPlayed);
  // Going off a second time shows that the reset left no state that blocks a new trigger.
  explosive->applyDamage(10);  // and it can go off again
  EXPECT_TRUE(explosive->detonated);
}

TEST_F(ObjectPoolTest, AMarkDestroyedWithItsWallIsMadeAgain) {
  ObjectPool& pool = makePool(1, 0, 2);
  GameObject& wall = box("Wall", {0, 1, 5}, {4, 2, 0.2f});
  GameObject* mark = pool.spawnPooledObject(kMarks, {0, 1, 4.9f}, {});
  // Hanging the mark under the wall makes it die with the wall, which leaves a dead reference in
  // the pool.
  mark->transform().setParent(&wall.transform());
  engine::destroy(&wall);
  frames(2);
  for (const auto& copy : pool.objRegistry[kMarks].pooledObjs) EXPECT_TRUE(copy);
  // Four requests go round the two slots twice, so the slot that lost its copy is handed out as
  // well.
  for (int i = 0; i < 4; ++i) {
    GameObject* handed = pool.spawnPooledObject(kMarks, {}, {});
    ASSERT_NE(handed, nullptr);
    EXPECT_TRUE(handed->activeSelf());
  }
  for (const auto& copy : pool.objRegistry[kMarks].pooledObjs) EXPECT_TRUE(copy);
}

TEST_F(ObjectPoolTest, AOneShotSoundPlaysFromAnEmitterThatGoesBackWhenDone) {
  ObjectPool& pool = makePool(2, 0, 0);
  auto clip = rt.system<engine::AudioSystem>().clip("ui_click");
  ASSERT_TRUE(clip);
  // The volume of 0.6 and the minimum distance of 3 must arrive on the borrowed emitter, whatever
  // its last user left there.
  engine::AudioSource* source = PlayAudioAtPos::playClipAt(rt, clip, {3, 1, 2}, 0.6f, 1, 1, 3, 500);
  ASSERT_NE(source, nullptr);
  GameObject& emitter = source->gameObject();
  EXPECT_EQ(pool.entryOf(&emitter), kEmitters);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume, 0.6f);
  EXPECT_FLOAT_EQ(source->minDistance, 3);
  EXPECT_NEAR(Vector3::distance(emitter.transform().position(), {3, 1, 2}), 0, 1e-5f);
  // The emitter goes back once the clip has run its length. The extra 0.1 s leaves room for the
  // frame in which that is noticed.
  runFor(clip->length() + 0.1f);
  EXPECT_FALSE(emitter.activeSelf());
  // Without a clip there is nothing to play, and the caller gets null instead of a source.
  EXPECT_EQ(PlayAudioAtPos::playClipAt(rt, nullptr, {}, 1), nullptr);
}

}  // namespace
}  // namespace kestrel::test
