/*
 * Steps small physics worlds and checks which events and collisions come out of them. The event
 * tests turn what happened to one pair of colliders in a step into a letter, string the letters
 * together and compare, so a missing, repeated or late event shows as a wrong letter. The
 * filtering tests mostly let a box drop and judge by its height whether the floor held it. Events
 * have to be read after the step that made them and before the next one, which replaces them.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/physics_world.h"
#include "tests/physics/physics_test_util.h"

namespace engine {
namespace {

using namespace physics_test;

// One letter per step: '.' nothing, 'b' begin, 's' stay, 'e' end, for one pair.
template <typename Event>
char phase(std::span<const Event> begin, std::span<const Event> stay, std::span<const Event> end,
           auto&& isPair) {
  // Counting instead of stopping at the first match also exposes duplicates: a pair listed twice
  // in begin gives b = 2 and returns '!', like a pair found in both begin and stay.
  int b = 0, s = 0, e = 0;
  for (const auto& ev : begin) b += isPair(ev);
  for (const auto& ev : stay) s += isPair(ev);
  for (const auto& ev : end) e += isPair(ev);
  if (b + s + e > 1) return '!';  // a pair is in one state per step
  return b ? 'b' : (s ? 's' : (e ? 'e' : '.'));
}

// Runs of the same letter collapse: "..bsssse.." -> ".bse.".
std::string squeeze(const std::string& s) {
  // Step counts drop out but the order stays. A pair that ends on the step after it began gives
  // ".be.", so an expected ".bse." still demands at least one stay.
  std::string out;
  for (char c : s)
    if (out.empty() || out.back() != c) out += c;
  return out;
}

// The pair is unordered, so callers may name the colliders either way round, whichever of them the
// event lists first.
bool samePair(ColliderId a, ColliderId b, ColliderId x, ColliderId y) {
  return (a == x && b == y) || (a == y && b == x);
}

char contactPhase(const PhysicsWorld& w, ColliderId x, ColliderId y) {
  const auto ev = w.contactEvents();
  return phase(ev.begin, ev.stay, ev.end,
               [&](const ContactEvent& e) { return samePair(e.colliderA, e.colliderB, x, y); });
}

char triggerPhase(const PhysicsWorld& w, ColliderId x, ColliderId y) {
  const auto ev = w.triggerEvents();
  return phase(ev.begin, ev.stay, ev.end,
               [&](const TriggerEvent& e) { return samePair(e.trigger, e.other, x, y); });
}

TEST(PhysicsEvents, ContactSequenceOfABallThatLandsAndIsThrownUp) {
  PhysicsWorld world;
  const ColliderId ground = floor(world);
  // The ball's underside starts 1 m above the floor and needs about 0.45 s, some 23 steps of 0.02
  // s, to land. By step 50 it has had half a second to settle.
  const auto ball = body(world, {0, 1.25f, 0}, ShapeDef::sphere(0.25f));
  std::string seen;
  bool checkedBegin = false, checkedStay = false;
  for (int i = 0; i < 100; ++i) {
    // Set before the step so that this step already lifts the ball. At 6 m/s it would take about
    // 1.2 s to come back, and the 40 steps left last 0.8 s, so there is no second landing.
    if (i == 60) world.setLinearVelocity(ball.body, {0, 6, 0});
    world.step();
    seen += contactPhase(world, ground, ball.collider);
    const auto ev = world.contactEvents();
    if (seen.back() == 'b' && !checkedBegin) {
      checkedBegin = true;
      ASSERT_EQ(ev.begin.size(), 1u);
      const ContactEvent& e = ev.begin[0];
      EXPECT_EQ(e.colliderA, ground) << "lower id first";
      EXPECT_EQ(e.bodyB, ball.body);
      EXPECT_TRUE(e.bodyA.isNull());
      // Floor minus ball: the ball was falling at about sqrt(2 g h) = 4.4 m/s.
      EXPECT_NEAR(e.relativeVelocity.y, 4.4f, 0.3f);
      EXPECT_GT(e.pointCount, 0);
    }
    if (i == 50) {  // at rest
      // A failed ASSERT leaves the test at once, which keeps stay[0] below from indexing an empty
      // list.
      ASSERT_EQ(seen.back(), 's');
      checkedStay = true;
      const ContactEvent& e = ev.stay[0];
      ASSERT_GT(e.pointCount, 0);
      for (int k = 0; k < e.pointCount; ++k) {
        const ContactPoint& p = e.points[static_cast<std::size_t>(k)];
        expectNear(p.normal, {0, -1, 0}, 1e-3f, "from the ball (B) toward the floor (A)");
        EXPECT_NEAR(p.point.y, 0, 0.02f);
        EXPECT_LE(p.separation, 0.01f);
      }
    }
  }
  EXPECT_TRUE(checkedBegin && checkedStay);
  EXPECT_EQ(squeeze(seen), ".bse.");
}

TEST(PhysicsEvents, TriggerSequenceOfABodyPassingThrough) {
  PhysicsWorld world;
  // The gate spans x = 4 to 6 and the runner's radius is 0.5, so its centre is at 3.5 at first
  // touch and at 6.5 when they part.
  const ColliderId gate = staticBox(world, {5, 0, 0}, {2, 2, 2}, 0, /*trigger=*/true);
  BodyDef def = weightless();
  def.linearVelocity = {5, 0, 0};
  const auto runner = body(world, {0, 0, 0}, ShapeDef::sphere(0.5f), def);
  std::string seen;
  for (int i = 0; i < 100; ++i) {
    const float x = world.bodyPosition(runner.body).x;
    world.step();
    seen += triggerPhase(world, gate, runner.collider);
    // The overlap test runs before the step moves the body.
    if (seen.back() == 'b') {
      // The tolerance is the distance covered in one step, 0.1 m, since the meeting point can fall
      // anywhere between two steps.
      EXPECT_NEAR(x, 3.5f, 5 * 0.02f) << "begins where the shapes meet";
    }
    if (seen.back() == 'e') {
      EXPECT_NEAR(x, 6.5f, 5 * 0.02f) << "ends where they part";
    }
  }
  EXPECT_EQ(squeeze(seen), ".bse.");
  EXPECT_NEAR(world.bodyPosition(runner.body).x, 10, 1e-3f) << "triggers do not block";
  ASSERT_TRUE(world.triggerEvents().begin.empty());
}

TEST(PhysicsEvents, TriggerOverlapIsExactNotBoundingBoxes) {
  PhysicsWorld world;
  const ColliderId zone = staticSphere(world, {0, 0, 0}, 1, 0, /*trigger=*/true);
  // Boxes overlap, spheres do not: centres 1.27 apart, radii sum 1.2.
  const auto probe = body(world, {0.9f, 0.9f, 0}, ShapeDef::sphere(0.2f), weightless());
  std::string seen;
  for (int i = 0; i < 5; ++i) {
    world.step();
    seen += triggerPhase(world, zone, probe.collider);
  }
  // The centres are now 0.99 apart, less than 1.2, so the next step has to begin the pair.
  world.setBodyPose(probe.body, {0.7f, 0.7f, 0}, Quaternion::identity());
  for (int i = 0; i < 3; ++i) {
    world.step();
    seen += triggerPhase(world, zone, probe.collider);
  }
  EXPECT_EQ(seen, ".....bss");
}

TEST(PhysicsEvents, WhichPairsReport) {
  enum Kind { Static, StaticTrigger, Kinematic, KinematicTrigger, Dynamic };
  struct Case {
    const char* what;
    Kind a, b;
    int contacts, triggers;
  };
  // In these rows a contact needs a dynamic body, while a trigger event needs a trigger and at
  // least one collider that is not static. Two triggers together give one event, not one each.
  const Case cases[] = {
      {"static trigger, static solid", StaticTrigger, Static, 0, 0},
      {"static trigger, kinematic solid", StaticTrigger, Kinematic, 0, 1},
      {"kinematic trigger, static solid", KinematicTrigger, Static, 0, 1},
      {"two triggers, one on a body", KinematicTrigger, StaticTrigger, 0, 1},
      {"static solid, kinematic solid", Static, Kinematic, 0, 0},
      {"kinematic, kinematic", Kinematic, Kinematic, 0, 0},
      {"kinematic, dynamic", Kinematic, Dynamic, 1, 0},
      {"static, dynamic", Static, Dynamic, 1, 0},
  };
  for (const auto& c : cases) {
    PhysicsWorld world;
    auto make = [&world](Kind k, Vector3 at) {
      const ShapeDef box = ShapeDef::box({1, 1, 1});
      switch (k) {
        case Static:
          return staticBox(world, at, {1, 1, 1});
        case StaticTrigger:
          return staticBox(world, at, {1, 1, 1}, 0, true);
        case Kinematic:
          return body(world, at, box, kinematic()).collider;
        case KinematicTrigger:
          return body(world, at, box, kinematic(), 0, true).collider;
        case Dynamic:
          return body(world, at, box, weightless()).collider;
      }
      return ColliderId{};
    };
    make(c.a, {0, 0, 0});
    // Unit boxes with centres 0.5 apart overlap from the start, so one step is enough and only
    // begin has to be counted.
    make(c.b, {0.5f, 0, 0});
    world.step();
    EXPECT_EQ(world.contactEvents().begin.size(), static_cast<std::size_t>(c.contacts)) << c.what;
    EXPECT_EQ(world.triggerEvents().begin.size(), static_cast<std::size_t>(c.triggers)) << c.what;
  }
}

TEST(PhysicsEvents, LeavingTheSimulationEndsItsPairs) {
  PhysicsWorld world;
  const ColliderId zone = staticBox(world, {0, 0, 0}, {4, 4, 4}, 0, /*trigger=*/true);
  const auto guest = body(world, {0, 0, 0}, ShapeDef::sphere(0.5f), weightless());
  std::string seen;
  auto run = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      world.step();
      seen += triggerPhase(world, zone, guest.collider);
    }
    seen += '|';
  };
  run(2);
  // The guest stays inside the zone throughout. Switching it off must give one end on the next
  // step and silence after that; switching it on again gives a begin, not a stay.
  world.setColliderEnabled(guest.collider, false);
  run(2);
  world.setColliderEnabled(guest.collider, true);
  run(2);
  world.setBodyEnabled(guest.body, false);
  run(2);
  world.setBodyEnabled(guest.body, true);
  run(2);
  // The end event still has to name the destroyed collider, because triggerPhase finds the pair by
  // the old id.
  world.destroyCollider(guest.collider);
  run(2);
  EXPECT_EQ(seen, "bs|e.|bs|e.|bs|e.|");
  EXPECT_TRUE(world.triggerEvents().end.empty());
}

TEST(PhysicsEvents, EventsStayReadableUntilTheNextStep) {
  PhysicsWorld world;
  const ColliderId zone = staticBox(world, {0, 0, 0}, {4, 4, 4}, 0, true);
  const auto guest = body(world, {0, 0, 0}, ShapeDef::sphere(0.5f), weightless());
  world.step();
  ASSERT_EQ(world.triggerEvents().begin.size(), 1u);
  const TriggerEvent e = world.triggerEvents().begin[0];
  EXPECT_EQ(e.trigger, zone);
  EXPECT_EQ(e.other, guest.collider);
  EXPECT_EQ(e.otherBody, guest.body);
  world.raycast({0, 5, 0}, {0, -1, 0});
  world.setLinearVelocity(guest.body, {1, 0, 0});
  EXPECT_EQ(world.triggerEvents().begin.size(), 1u) << "only a step replaces them";
  world.step();
  EXPECT_TRUE(world.triggerEvents().begin.empty());
  EXPECT_EQ(world.triggerEvents().stay.size(), 1u);
}

// --- Layers and exclusions ---------------------------------------------------

float heightAfterDrop(PhysicsWorld& world, BodyId b) {
  // Each call advances the world, so calls in a row continue from where the last one ended. Free
  // fall covers about 11 m in 1.5 s, which sets a box that drops through the floor clearly apart
  // from one resting with its centre at 0.5.
  stepFor(world, 1.5f);
  return world.bodyPosition(b).y;
}

TEST(PhysicsFiltering, LayerMatrixDecidesWhatCollides) {
  struct Case {
    const char* what;
    int floorLayer, boxLayer;
    int offA, offB;  // pair switched off, or -1
    bool falls;
  };
  const Case cases[] = {
      {"all layers collide by default", 0, 11, -1, -1, false},
      {"pair switched off", 12, 11, 11, 12, true},
      {"pair given the other way round", 12, 11, 12, 11, true},
      {"another pair switched off", 0, 11, 11, 12, false},
      {"a layer with itself", 12, 12, 12, 12, true},
  };
  for (const auto& c : cases) {
    PhysicsWorld world;
    floor(world, c.floorLayer);
    if (c.offA >= 0) world.setLayerCollision(c.offA, c.offB, false);
    const auto box = body(world, {0, 1, 0}, ShapeDef::box({1, 1, 1}), {}, c.boxLayer);
    EXPECT_EQ(heightAfterDrop(world, box.body) < -1, c.falls) << c.what;
    EXPECT_EQ(world.layersCollide(c.floorLayer, c.boxLayer), !c.falls) << c.what;
    EXPECT_TRUE(world.raycast({0, 5, 0}, {0, -1, 0})) << c.what << ": queries use masks only";
  }
}

TEST(PhysicsFiltering, ChangesTakeEffectOnBodiesAlreadyAtRest) {
  PhysicsWorld world;
  floor(world, 12);
  const auto box = body(world, {0, 0.5f, 0}, ShapeDef::box({1, 1, 1}), {}, 11);
  EXPECT_GT(heightAfterDrop(world, box.body), 0.4f);
  stepFor(world, 2);
  EXPECT_TRUE(world.isSleeping(box.body));
  // The box is asleep, so this change has to wake it, or it would stay where it came to rest with
  // nothing holding it.
  world.setLayerCollision(11, 12, false);
  EXPECT_LT(heightAfterDrop(world, box.body), -1);

  PhysicsWorld moved;
  const ColliderId ground = floor(moved);
  const auto crate = body(moved, {0, 0.5f, 0}, ShapeDef::box({1, 1, 1}));
  EXPECT_GT(heightAfterDrop(moved, crate.body), 0.4f);
  moved.setColliderLayer(ground, 12);
  // The crate is on layer 0, the default, so it loses the floor only once both calls are made: the
  // floor moved to 12, then the pair 0 and 12 switched off.
  moved.setLayerCollision(0, 12, false);
  EXPECT_LT(heightAfterDrop(moved, crate.body), -1) << "after the floor changed layer";
}

TEST(PhysicsFiltering, ExclusionLastsThroughDisableAndEndsWithTheCollider) {
  PhysicsWorld world;
  ColliderId ground = floor(world);
  const auto box = body(world, {0, 0.5f, 0}, ShapeDef::box({1, 1, 1}));
  EXPECT_GT(heightAfterDrop(world, box.body), 0.4f);

  world.setIgnoreCollision(box.collider, ground);
  EXPECT_TRUE(world.isIgnoringCollision(ground, box.collider)) << "symmetric";
  EXPECT_LT(heightAfterDrop(world, box.body), -1) << "falls through";

  // The last drop left the box far below the floor and moving fast, so pose and velocity are both
  // reset before the next one.
  world.setBodyPose(box.body, {0, 0.5f, 0}, Quaternion::identity());
  world.setLinearVelocity(box.body, Vector3::zero());
  world.setColliderEnabled(box.collider, false);
  world.setColliderEnabled(box.collider, true);
  world.setColliderEnabled(ground, false);
  world.setColliderEnabled(ground, true);
  EXPECT_TRUE(world.isIgnoringCollision(box.collider, ground));
  EXPECT_LT(heightAfterDrop(world, box.body), -1) << "still after disable and enable";

  world.setBodyPose(box.body, {0, 0.5f, 0}, Quaternion::identity());
  world.setLinearVelocity(box.body, Vector3::zero());
  world.setIgnoreCollision(box.collider, ground, false);
  EXPECT_GT(heightAfterDrop(world, box.body), 0.4f) << "lifted";

  world.setIgnoreCollision(box.collider, ground);
  world.destroyCollider(ground);
  // An exclusion stored by slot alone would pass to this new floor; the generation has to tell the
  // two apart.
  ground = floor(world);  // same slot, new generation
  EXPECT_FALSE(world.isIgnoringCollision(box.collider, ground));
  world.setBodyPose(box.body, {0, 0.5f, 0}, Quaternion::identity());
  world.setLinearVelocity(box.body, Vector3::zero());
  EXPECT_GT(heightAfterDrop(world, box.body), 0.4f) << "a new collider is not excluded";
}

TEST(PhysicsFiltering, ExclusionBetweenBodiesAndBetweenSingleCollidersOfABody) {
  PhysicsWorld world;
  floor(world);
  const auto bottom = body(world, {0, 0.5f, 0}, ShapeDef::box({1, 1, 1}));
  const auto top = body(world, {0, 1.5f, 0}, ShapeDef::box({1, 1, 1}));
  // Stacked, the top box would rest at 1.5. With the exclusion it sinks 1 m to the floor and
  // shares the space of the bottom box.
  world.setIgnoreCollision(top.collider, bottom.collider);
  EXPECT_NEAR(heightAfterDrop(world, top.body), 0.5f, 0.05f) << "through the other body";

  // A two-footed body: one foot excluded from the floor, the other stands.
  PhysicsWorld second;
  const ColliderId ground = floor(second);
  BodyDef def;
  // With support under the right foot only, the body would tip to the left. Frozen rotation keeps
  // it level, so its height shows whether that foot holds.
  def.freezeRotation = {true, true, true};
  def.position = {0, 0.25f, 0};
  const BodyId walker = second.createBody(def);
  ColliderDef foot;
  foot.shape = ShapeDef::box({0.5f, 0.5f, 0.5f});
  foot.position = {-1, 0, 0};
  const ColliderId left = second.createCollider(walker, foot);
  foot.position = {1, 0, 0};
  const ColliderId right = second.createCollider(walker, foot);
  second.setIgnoreCollision(left, ground);
  EXPECT_NEAR(heightAfterDrop(second, walker), 0.25f, 0.03f);
  EXPECT_EQ(contactPhase(second, ground, right), 's');
  EXPECT_EQ(contactPhase(second, ground, left), '.');
}

TEST(PhysicsFiltering, AColliderMovedToAndFromABodyKeepsItsExclusions) {
  PhysicsWorld world;
  const ColliderId ground = floor(world);
  const ColliderId crate = staticBox(world, {0, 2, 0}, {1, 1, 1});
  world.setIgnoreCollision(crate, ground);
  BodyDef def;
  def.position = {0, 2, 0};
  const BodyId b = world.createBody(def);
  ASSERT_TRUE(world.attachCollider(crate, b, {}, Quaternion::identity()));
  EXPECT_EQ(world.colliderBody(crate), b);
  EXPECT_LT(heightAfterDrop(world, b), -1) << "falls, and still through the floor";

  // A null body makes the collider static, and the position then counts in world space: a 1 m
  // crate at y = 3 has its top at 3.5, which the ray from y = 10 meets after 6.5.
  ASSERT_TRUE(world.attachCollider(crate, {}, {0, 3, 0}, Quaternion::identity()));
  EXPECT_TRUE(world.colliderBody(crate).isNull());
  EXPECT_NEAR(world.raycast({0, 10, 0}, {0, -1, 0})->distance, 6.5f, kTol) << "static again";
  EXPECT_TRUE(world.isIgnoringCollision(crate, ground));
  const BodyId gone = world.createBody({});
  world.destroyBody(gone);
  // A destroyed body is refused, not treated like the null id above, which would make the collider
  // static.
  EXPECT_FALSE(world.attachCollider(ground, gone, {}, Quaternion::identity()));
}

}  // namespace
}  // namespace engine
