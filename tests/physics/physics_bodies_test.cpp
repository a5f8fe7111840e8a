/*
 * Drives PhysicsWorld directly, without scene objects, and compares its state with values worked
 * out by hand from mass, step length and geometry. Every test builds its own world, adds bodies
 * and colliders through the shared helpers, pushes or edits them, steps, and reads back by id.
 * Table-driven tests run one block of code over rows of input and expected result. Some checks
 * read the state before any step on purpose, because setters and impulses have to take effect at
 * once. The last test compares two whole simulations bit by bit, so it depends on the order in
 * which things are created.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/physics_world.h"
#include "tests/physics/physics_test_util.h"

namespace engine {
namespace {

using namespace physics_test;

// Has to match the world's default gravity, since the falls are predicted from it in worlds whose
// gravity is never set.
constexpr float kG = 9.81f;
// Has to match the world's default fixed step: the one-step expectations multiply by it, while
// step() takes no time argument.
constexpr float kDt = 0.02f;

// Unit box of 3 kg: each principal moment is 3 * (1 + 1) / 12 = 0.5 kg m^2.
constexpr float kBoxMass = 3.0f;
constexpr float kBoxInertia = 0.5f;

// Takes def by value and overwrites its mass and spin limit, so a mass set by the caller is lost.
// The limit of 100 is far above the default of 7 rad/s and keeps the clamp out of the spin
// results.
BodyWithCollider unitBox(PhysicsWorld& w, Vector3 at, BodyDef def = weightless()) {
  def.mass = kBoxMass;
  def.maxAngularVelocity = 100;
  return body(w, at, ShapeDef::box({1, 1, 1}), def);
}

// The capsule starts 0.05 m above the floor and gets 3 s to settle. Rotation is frozen on all
// three axes, so it can't tip over and its angle has to stay at zero.
TEST(PhysicsBodies, CapsuleComesToRestOnTheFloor) {
  PhysicsWorld world;
  floor(world);
  BodyDef def;
  def.mass = 80;
  def.freezeRotation = {true, true, true};
  // Feet at the body's origin, like the player's body.
  const auto player =
      body(world, {0, 0.05f, 0}, ShapeDef::capsule(0.4f, 2, {0, 1, 0}), def, /*layer=*/11);
  stepFor(world, 3);
  EXPECT_NEAR(world.bodyPosition(player.body).y, 0, 0.02f);
  EXPECT_LT(world.linearVelocity(player.body).magnitude(), 0.01f);
  EXPECT_NEAR(Quaternion::angle(world.bodyRotation(player.body), Quaternion::identity()), 0, 0.01f);
  expectNear(world.centreOfMass(player.body), world.bodyPosition(player.body) + Vector3{0, 1, 0},
             kTol, "mass centre at the capsule's centre");
}

TEST(PhysicsBodies, KinematicSwitchedToDynamicFallsWithItsMassAndInertia) {
  PhysicsWorld world;
  // Created kinematic but with a mass of 3 kg, which has to be remembered for the switch to
  // dynamic below.
  const auto box = unitBox(world, {0, 5, 0}, kinematic());
  stepFor(world, 1);
  EXPECT_EQ(world.bodyPosition(box.body), (Vector3{0, 5, 0})) << "gravity leaves it alone";
  // On a dynamic 3 kg body this impulse would give 33 m/s. The velocity check after the fall would
  // also catch an impulse that was stored and applied after the switch.
  world.addForce(box.body, {0, 100, 0}, ForceMode::Impulse);
  EXPECT_EQ(world.linearVelocity(box.body), Vector3::zero()) << "forces leave it alone";

  world.setKinematic(box.body, false);
  EXPECT_EQ(world.mass(box.body), kBoxMass);
  // An impulse of 1 over a moment of 0.5 gives 2 rad/s, read without a step in between, so mass
  // and inertia must both be back as soon as setKinematic returns.
  world.addTorque(box.body, {1, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(world.angularVelocity(box.body).x, 1 / kBoxInertia, kTol) << "inertia restored";
  world.setAngularVelocity(box.body, Vector3::zero());

  const int steps = 25;
  for (int i = 0; i < steps; ++i) world.step();
  // Semi-implicit Euler: the drop after n steps is g dt^2 n (n + 1) / 2.
  const float drop = kG * kDt * kDt * steps * (steps + 1) / 2;
  // For 25 steps the drop is 9.81 * 0.0004 * 25 * 26 / 2 = 1.275 m. The continuous formula g t^2 /
  // 2 gives 1.226 m, so the tolerance of 1 mm tells the two apart.
  EXPECT_NEAR(world.bodyPosition(box.body).y, 5 - drop, 1e-3f);
  EXPECT_NEAR(world.linearVelocity(box.body).y, -kG * kDt * steps, 1e-3f);
}

// The mode decides two things: whether the push is divided by the mass, and whether it is
// multiplied by the step. For a push of 2 on 3 kg the rows come to 0.0133, 0.04, 0.667 and 2 m/s.
TEST(PhysicsBodies, ForceModes) {
  struct Case {
    ForceMode mode;
    float wantVelocity;  // after one step of a push of 2 on a 3 kg body
  };
  const Case cases[] = {
      {ForceMode::Force, 2 / kBoxMass * kDt},
      {ForceMode::Acceleration, 2 * kDt},
      {ForceMode::Impulse, 2 / kBoxMass},
      {ForceMode::VelocityChange, 2},
  };
  for (const auto& c : cases) {
    PhysicsWorld world;
    const auto box = unitBox(world, {});
    world.addForce(box.body, {2, 0, 0}, c.mode);
    world.step();
    expectNear(world.linearVelocity(box.body), {c.wantVelocity, 0, 0}, 1e-4f);
    // The push acts through the mass centre, so no spin at all may appear, hence the exact
    // comparison.
    EXPECT_EQ(world.angularVelocity(box.body), Vector3::zero());
  }
}

// The same two choices as for forces, with the moment of 0.5 in place of the mass: 0.04, 0.02, 2
// and 1 rad/s. Acceleration and VelocityChange ignore the inertia.
TEST(PhysicsBodies, TorqueModes) {
  struct Case {
    ForceMode mode;
    float wantSpin;  // rad/s after one step of a torque of 1
  };
  const Case cases[] = {
      {ForceMode::Force, 1 / kBoxInertia * kDt},
      {ForceMode::Acceleration, kDt},
      {ForceMode::Impulse, 1 / kBoxInertia},
      {ForceMode::VelocityChange, 1},
  };
  for (const auto& c : cases) {
    PhysicsWorld world;
    const auto box = unitBox(world, {});
    world.addTorque(box.body, {0, 1, 0}, c.mode);
    world.step();
    expectNear(world.angularVelocity(box.body), {0, c.wantSpin, 0}, 1e-4f);
  }
}

TEST(PhysicsBodies, RelativeTorqueTurnsWithTheBody) {
  PhysicsWorld world;
  const auto box = unitBox(world, {});
  // A quarter turn about y lays the body's x axis along the world's z axis, so a torque wrongly
  // taken in world axes would spin the box about the wrong axis.
  const Quaternion turned = Quaternion::euler(0, 90, 0);
  world.setBodyPose(box.body, {}, turned);
  world.addRelativeTorque(box.body, {1, 0, 0}, ForceMode::VelocityChange);
  expectNear(world.angularVelocity(box.body), turned * Vector3{1, 0, 0}, 1e-5f);
}

TEST(PhysicsBodies, ForceAtAPointAlsoSpins) {
  PhysicsWorld world;
  const auto box = unitBox(world, {0, 2, 0});
  // Half a metre above the centre, pushed along +x: torque r x J = (0, 0, -0.5).
  world.addForceAtPosition(box.body, {1, 0, 0}, {0, 2.5f, 0}, ForceMode::Impulse);
  // The linear part is the same as for a push through the centre, 1/3 m/s. The offset only adds
  // spin: -0.5 / 0.5 = -1 rad/s about z.
  expectNear(world.linearVelocity(box.body), {1 / kBoxMass, 0, 0}, 1e-5f);
  expectNear(world.angularVelocity(box.body), {0, 0, -0.5f / kBoxInertia}, 1e-4f);
}

TEST(PhysicsBodies, SpinLimitAndFrozenAxes) {
  PhysicsWorld world;
  BodyDef def = weightless();
  // Built with body() and not unitBox(), which would raise the limit to 100 and hide the default.
  const auto box = body(world, {}, ShapeDef::box({1, 1, 1}), def);
  EXPECT_EQ(world.maxAngularVelocity(box.body), 7) << "default";
  // The clamp has to act in the setter already, as the speed is read back before any step.
  world.setAngularVelocity(box.body, {50, 0, 0});
  EXPECT_NEAR(world.angularVelocity(box.body).magnitude(), 7, 1e-4f);
  for (int i = 0; i < 10; ++i) {
    // Pushes about z while the body already spins about x. The limit holds for the length of the
    // whole vector; a limit per axis would let it reach sqrt(49 + 49) = 9.9.
    world.addTorque(box.body, {0, 0, 100}, ForceMode::Impulse);
    world.step();
    EXPECT_LE(world.angularVelocity(box.body).magnitude(), 7 + 1e-3f);
  }
  world.setMaxAngularVelocity(box.body, 100);
  world.setAngularVelocity(box.body, {50, 0, 0});
  EXPECT_NEAR(world.angularVelocity(box.body).x, 50, 1e-3f);

  world.setAngularVelocity(box.body, Vector3::zero());
  // The flags stand for x, y and z. Only y stays free, so an equal torque on all three axes leaves
  // a spin of 1 about y alone.
  world.setFreezeRotation(box.body, {true, false, true});
  world.addTorque(box.body, {1, 1, 1}, ForceMode::VelocityChange);
  world.step();
  expectNear(world.angularVelocity(box.body), {0, 1, 0}, 1e-4f);
}

// Damping divides by 1 + rate * dt: 10 / 1.04 = 9.615 and 4 / 1.1 = 3.636. Multiplying by 1 - rate
// * dt would give 9.6 and 3.6, which the tolerance rejects.
TEST(PhysicsBodies, DragSlowsByItsRatePerStep) {
  PhysicsWorld world;
  BodyDef def = weightless();
  def.drag = 2;
  def.angularDrag = 5;
  def.linearVelocity = {10, 0, 0};
  def.angularVelocity = {0, 4, 0};
  const auto box = body(world, {}, ShapeDef::box({1, 1, 1}), def);
  world.step();
  EXPECT_NEAR(world.linearVelocity(box.body).x, 10 / (1 + 2 * kDt), 1e-4f);
  EXPECT_NEAR(world.angularVelocity(box.body).y, 4 / (1 + 5 * kDt), 1e-4f);
}

TEST(PhysicsBodies, GravityPerBodyPerWorldAndTheFixedStep) {
  PhysicsWorld world;
  const auto floating = body(world, {0, 5, 0}, ShapeDef::sphere(0.5f), weightless());
  const auto falling = body(world, {3, 5, 0}, ShapeDef::sphere(0.5f));
  EXPECT_FLOAT_EQ(world.fixedTimeStep(), 0.02f);
  // Half the step has to halve the speed gained in one step: 9.81 * 0.01 = 0.0981 m/s.
  world.setFixedTimeStep(0.01f);
  world.step();
  EXPECT_EQ(world.linearVelocity(floating.body), Vector3::zero());
  EXPECT_NEAR(world.linearVelocity(falling.body).y, -kG * 0.01f, 1e-5f);

  // Both bodies exist already, so the new gravity has to reach them and not just bodies created
  // later. The falling one loses its old speed first, so both must end at 2 * 0.01 = 0.02 m/s.
  world.setGravity({2, 0, 0});
  world.setUseGravity(floating.body, true);
  world.setLinearVelocity(falling.body, Vector3::zero());
  world.step();
  expectNear(world.linearVelocity(floating.body), {0.02f, 0, 0}, 1e-5f);
  expectNear(world.linearVelocity(falling.body), {0.02f, 0, 0}, 1e-5f);
}

TEST(PhysicsBodies, TeleportGivesNoVelocityButAKinematicMovePushes) {
  PhysicsWorld world;
  floor(world);
  const auto crate = body(world, {0, 0.5f, 0}, ShapeDef::box({1, 1, 1}));
  const auto paddle = body(world, {-2, 0.5f, 0}, ShapeDef::box({1, 1, 1}), kinematic());
  stepFor(world, 0.5f);

  // If speed were derived from the change of pose, this jump would read as 10 / 0.02 = 500 m/s.
  world.setBodyPose(crate.body, {0, 0.5f, 10}, Quaternion::identity());
  world.step();
  EXPECT_LT(world.linearVelocity(crate.body).magnitude(), 1e-3f) << "a 10 m jump is no speed";
  world.setBodyPose(crate.body, {0, 0.5f, 0}, Quaternion::identity());

  // Fifty moves of 0.05 m, one per step, take the paddle from x = -2 to 0.5 at 2.5 m/s. Its front
  // face ends at x = 1, so a crate that was pushed has its centre at about 1.5 or further.
  for (int i = 1; i <= 50; ++i) {
    world.moveKinematic(paddle.body, {-2 + 0.05f * i, 0.5f, 0}, Quaternion::identity());
    world.step();
  }
  EXPECT_NEAR(world.linearVelocity(paddle.body).x, 0.05f / kDt, 1e-3f);
  EXPECT_NEAR(world.bodyPosition(paddle.body).x, 0.5f, 1e-4f);
  EXPECT_GT(world.bodyPosition(crate.body).x, 1.0f) << "pushed out of the paddle's way";
}

// The push is force * (1 - distance / radius), directed away from the centre. The distance runs to
// the body's centre: 2 m gives 10 * (1 - 2 / 5) = 6, while the near surface of a 0.3 m sphere
// would give 6.6.
TEST(PhysicsBodies, ExplosionPushesOutwardWithLinearFallOff) {
  PhysicsWorld world;
  const Vector3 centre{0, 1, 0};
  const float force = 10, radius = 5;
  struct Target {
    const char* what;
    Vector3 at;
    bool kinematic;
    float wantSpeed;  // for a 1 kg body
  };
  // The offset of the below-west row is (-1.2, -1.6, 0), which is 2 m long, so three directions
  // share one expected speed.
  const Target targets[] = {
      {"near, east", {2, 1, 0}, false, force * (1 - 2 / radius)},
      {"near, north", {0, 1, 2}, false, force * (1 - 2 / radius)},
      {"near, below-west", {-1.2f, -0.6f, 0}, false, force * (1 - 2 / radius)},
      {"far", {0, 1, -4}, false, force * (1 - 4 / radius)},
      {"outside the radius", {6, 1, 0}, false, 0},
      {"kinematic", {0, 1, 3}, true, 0},
  };
  // Kept in the order of the table, since the checks below pair ids[i] with targets[i].
  std::vector<BodyId> ids;
  for (const auto& t : targets) {
    BodyDef def = weightless();
    def.kinematic = t.kinematic;
    ids.push_back(body(world, t.at, ShapeDef::sphere(0.3f), def).body);
  }
  for (BodyId id : ids) world.addExplosionForce(id, force, centre, radius, 0, ForceMode::Impulse);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Vector3 v = world.linearVelocity(ids[i]);
    EXPECT_NEAR(v.magnitude(), targets[i].wantSpeed, 1e-4f) << targets[i].what;
    // A body that got no push has no direction to compare.
    if (targets[i].wantSpeed > 0)
      expectNear(v.normalized(), (targets[i].at - centre).normalized(), 1e-4f, targets[i].what);
  }

  // The upward modifier lowers the apparent centre: level bodies are lifted.
  PhysicsWorld lifted;
  const BodyId side = body(lifted, {2, 1, 0}, ShapeDef::sphere(0.3f), weightless()).body;
  // The modifier of 2 moves the apparent centre from y = 1 to y = -1, so the direction to the body
  // at (2, 1, 0) becomes (2, 2, 0).
  lifted.addExplosionForce(side, force, centre, radius, 2, ForceMode::Impulse);
  expectNear(lifted.linearVelocity(side).normalized(), Vector3{2, 2, 0}.normalized(), 1e-4f);
  // Radius 0: no fall-off at any distance.
  const BodyId distant = body(lifted, {50, 1, 0}, ShapeDef::sphere(0.3f), weightless()).body;
  lifted.addExplosionForce(distant, force, centre, 0, 0, ForceMode::Impulse);
  EXPECT_NEAR(lifted.linearVelocity(distant).magnitude(), force, 1e-4f);
}

TEST(PhysicsBodies, MassCentreFollowsTheColliders) {
  PhysicsWorld world;
  // The body starts without colliders; its mass centre has to be worked out again as each one is
  // added.
  const BodyId b = world.createBody(weightless());
  ColliderDef big;
  big.shape = ShapeDef::box({2, 2, 2});  // 8 m^3 at x = -1
  big.position = {-1, 0, 0};
  ColliderDef small;
  small.shape = ShapeDef::box({1, 1, 1});  // 1 m^3 at x = 3.5
  small.position = {3.5f, 0, 0};
  world.createCollider(b, big);
  const ColliderId s = world.createCollider(b, small);
  // Colliders weigh in by volume: (8 * -1 + 1 * 3.5) / 9 = -0.5.
  EXPECT_NEAR(world.centreOfMass(b).x, (8 * -1 + 1 * 3.5f) / 9, 1e-4f);
  // The body's origin circles the still mass centre.
  const Vector3 com = world.centreOfMass(b);
  world.setAngularVelocity(b, {0, 2, 0});
  stepFor(world, 1);
  expectNear(world.centreOfMass(b), com, 1e-4f);
  EXPECT_NEAR(Vector3::distance(world.bodyPosition(b), com), std::fabs(com.x), 1e-4f);
  // Makes sure that the origin did move. At about 2 rad around a circle of radius 0.5 it ends
  // roughly 0.84 m from where it began.
  EXPECT_GT(Vector3::distance(world.bodyPosition(b), Vector3::zero()), 0.1f);
  // Dropping a collider moves the centre back, not the body.
  const Vector3 before = world.bodyPosition(b);
  // Only the big box counts now, and its centre lies 1 m from the origin. The body has turned
  // meanwhile, so the test checks the distance and not a coordinate.
  world.setColliderEnabled(s, false);
  expectNear(world.bodyPosition(b), before, 1e-4f);
  EXPECT_NEAR(Vector3::distance(world.centreOfMass(b), before), 1, 1e-4f);
}

TEST(PhysicsBodies, CapsuleResizedAtRunTimeKeepsItsFeetAndVelocity) {
  PhysicsWorld world;
  floor(world);
  BodyDef def;
  def.freezeRotation = {true, true, true};
  const auto player = body(world, {0, 0, 0}, ShapeDef::capsule(0.4f, 2, {0, 1, 0}), def);
  stepFor(world, 1);
  // Crouch: shorter, with its centre lowered so that the feet stay put.
  ASSERT_TRUE(world.setShape(player.collider, ShapeDef::capsule(0.4f, 1.25f, {0, 0.625f, 0})));
  EXPECT_NEAR(world.colliderBounds(player.collider).max.y, 1.25f, 0.03f);
  // Bounds and rays have to see the new shape before the next step; this ray passes 0.25 m above
  // the lowered top.
  EXPECT_FALSE(world.raycast({0, 1.5f, -3}, {0, 0, 1})) << "no longer at head height";
  stepFor(world, 1);
  EXPECT_NEAR(world.bodyPosition(player.body).y, 0, 0.02f);
  EXPECT_NEAR(world.shape(player.collider).height, 1.25f, 1e-6f);

  // No step runs between setting the speed and reading it, so only setShape could have changed it.
  world.setLinearVelocity(player.body, {1, 0, 0});
  world.setShape(player.collider, ShapeDef::capsule(0.3f, 1.25f, {0, 0.625f, 0}));
  EXPECT_NEAR(world.linearVelocity(player.body).x, 1, 1e-5f);
}

TEST(PhysicsBodies, StaleHandlesAndBadDefinitions) {
  PhysicsWorld world;
  const auto first = body(world, {0, 2, 0}, ShapeDef::box({1, 1, 1}));
  world.destroyBody(first.body);
  EXPECT_FALSE(world.isValid(first.body));
  EXPECT_TRUE(world.isValid(first.collider)) << "colliders outlive their body";
  EXPECT_TRUE(world.colliderBody(first.collider).isNull());
  // The box's top is at 2 + 0.5 = 2.5, which is 2.5 m below the start of the ray.
  EXPECT_NEAR(world.raycast({0, 5, 0}, {0, -1, 0})->distance, 2.5f, kTol) << "static where it was";

  const BodyId second = world.createBody({});
  // The new body gets the old index but a different id, which is how calls through the old id can
  // be told apart and ignored.
  EXPECT_EQ(second.index1, first.body.index1) << "slot reused";
  EXPECT_NE(second, first.body);
  world.setLinearVelocity(first.body, {1, 0, 0});
  EXPECT_EQ(world.linearVelocity(second), Vector3::zero()) << "a stale id reaches nothing";
  // Destroying through the stale id must not take away the body that now holds the slot.
  world.destroyBody(first.body);
  EXPECT_TRUE(world.isValid(second));

  auto badMesh = std::make_shared<TriangleMesh>();
  badMesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // Three vertices allow the indices 0 to 2. The 3 stands at position 2 of this list, and the
  // matching row below looks for "index 2" in the error.
  badMesh->indices = {0, 1, 3};
  struct Case {
    const char* what;
    BodyId body;
    ColliderDef def;
    const char* errorMentions;
  };
  auto def = [](ShapeDef s, int layer = 0) {
    ColliderDef d;
    d.shape = std::move(s);
    d.layer = layer;
    return d;
  };
  // An empty body id is accepted, as the mended box below shows, so those rows fail for the reason
  // they name. The mesh on a body has a bad index as well, yet its error has to mention the static
  // rule.
  const Case cases[] = {
      {"mesh on a body", second, def(ShapeDef::triangleMesh(badMesh)), "static"},
      {"layer past 31", {}, def(ShapeDef::box({1, 1, 1}), 32), "layer 32"},
      {"negative layer", {}, def(ShapeDef::box({1, 1, 1}), -1), "layer -1"},
      {"destroyed body", first.body, def(ShapeDef::box({1, 1, 1})), "body"},
      {"mesh index past the vertices", {}, def(ShapeDef::triangleMesh(badMesh)), "index 2"},
      {"no mesh", {}, def(ShapeDef::triangleMesh(nullptr)), "mesh"},
  };
  for (const auto& c : cases) {
    // The error is read right after the call that caused it, since all the rows share one world.
    EXPECT_TRUE(world.createCollider(c.body, c.def).isNull()) << c.what;
    EXPECT_NE(world.lastError().find(c.errorMentions), std::string::npos)
        << c.what << ": " << world.lastError();
  }
  // Mended, not refused: sizes are made positive.
  const ColliderId odd = world.createCollider({}, def(ShapeDef::box({-2, 0, 2})));
  ASSERT_FALSE(odd.isNull());
  EXPECT_NEAR(world.colliderBounds(odd).size().x, 2, kTol);
}

// Without friction, 3 m/s for 1.5 s covers 4.5 m. A coefficient of 1 stops the box after 9 / (2 *
// 9.81) = 0.46 m, and 0.02 still lets it travel about 4.3 m. The limits of 3 m and 1 m leave a
// wide gap between the two outcomes.
TEST(PhysicsBodies, FrictionUsesTheCombinedStaticOrSlidingCoefficient) {
  struct Case {
    const char* what;
    PhysicMaterial floorMat, boxMat;
    bool slides;
  };
  auto mat = [](float stat, float dyn, CombineMode mode = CombineMode::Average) {
    PhysicMaterial m;
    m.staticFriction = stat;
    m.dynamicFriction = dyn;
    m.frictionCombine = mode;
    return m;
  };
  // The rows on combine rules mix materials whose rules would disagree. In the fourth, the maximum
  // gives 1 and stops the box, where the minimum would give 0.01 and let it slide.
  const Case cases[] = {
      {"no friction", mat(0, 0), mat(0, 0), true},
      {"high friction", mat(1, 1), mat(1, 1), false},
      {"average of 0 and 0.02", mat(0, 0), mat(0.04f, 0.04f), true},
      {"the higher rule wins: maximum", mat(1, 1, CombineMode::Maximum),
       mat(0.01f, 0.01f, CombineMode::Minimum), false},
      {"minimum beats average (a walking player)", mat(0.6f, 0.6f),
       mat(0.01f, 0.01f, CombineMode::Minimum), true},
      {"sliding uses the dynamic coefficient", mat(1, 0), mat(1, 0), true},
  };
  for (const auto& c : cases) {
    PhysicsWorld world;
    const ColliderId ground = floor(world);
    world.setMaterial(ground, c.floorMat);
    const auto box = body(world, {0, 0.5f, 0}, ShapeDef::box({1, 1, 1}));
    world.setMaterial(box.collider, c.boxMat);
    // Lets the box settle on the floor before it is launched.
    stepFor(world, 0.2f);
    world.setLinearVelocity(box.body, {3, 0, 0});
    stepFor(world, 1.5f);
    const float travelled = world.bodyPosition(box.body).x;
    if (c.slides) {
      EXPECT_GT(travelled, 3.0f) << c.what;
    } else {
      EXPECT_LT(travelled, 1.0f) << c.what;
    }
  }

  // At rest the static coefficient holds against a push smaller than mu m g.
  for (float staticMu : {1.0f, 0.1f}) {
    PhysicsWorld world;
    world.setMaterial(floor(world), mat(staticMu, 0));
    const auto box = body(world, {0, 0.5f, 0}, ShapeDef::box({1, 1, 1}));
    world.setMaterial(box.collider, mat(staticMu, 0));
    stepFor(world, 0.2f);
    for (int i = 0; i < 25; ++i) {
      world.addForce(box.body, {5, 0, 0});
      world.step();
    }
    if (staticMu == 1.0f) {
      EXPECT_LT(std::fabs(world.bodyPosition(box.body).x), 0.01f) << "held";
    } else {
      EXPECT_GT(world.bodyPosition(box.body).x, 0.05f) << "pushed along";
    }
  }
}

TEST(PhysicsBodies, BouncinessCombines) {
  struct Case {
    const char* what;
    float floorBounce, ballBounce;
    CombineMode ballMode;
    bool bounces;
  };
  const Case cases[] = {
      {"neither bounces", 0, 0, CombineMode::Average, false},
      {"maximum of 0 and 1", 0, 1, CombineMode::Maximum, true},
      {"minimum of 0 and 1", 0, 1, CombineMode::Minimum, false},
  };
  for (const auto& c : cases) {
    PhysicsWorld world;
    PhysicMaterial floorMat;
    floorMat.bounciness = c.floorBounce;
    world.setMaterial(floor(world), floorMat);
    const auto ball = body(world, {0, 2, 0}, ShapeDef::sphere(0.25f));
    PhysicMaterial ballMat;
    ballMat.bounciness = c.ballBounce;
    ballMat.bounceCombine = c.ballMode;
    world.setMaterial(ball.collider, ballMat);
    // The ball starts at 2 m, above the mark of 1 m, so heights count only after the first clear
    // upward motion. A ball that never rises faster than 0.5 m/s keeps the 0 and counts as not
    // bouncing.
    float highestAfterLanding = 0;
    bool landed = false;
    // The fall of 1.75 m takes about 0.6 s, or 30 of these 100 steps, which leaves time for the
    // rebound to reach its top.
    for (int i = 0; i < 100; ++i) {
      world.step();
      const float v = world.linearVelocity(ball.body).y;
      if (v > 0.5f) landed = true;
      if (landed)
        highestAfterLanding = std::max(highestAfterLanding, world.bodyPosition(ball.body).y);
    }
    EXPECT_EQ(highestAfterLanding > 1.0f, c.bounces) << c.what;
  }
}

// Boxes dropped in a loose pile: what each step did, to the bit, with the
// colliders of each new contact by slot.
std::vector<float> pileTrace(PhysicsWorld& world) {
  // Expects an empty world. The trace holds slot numbers, so leftover colliders would change it
  // even where the motion stayed the same, and the floor and boxes have to be created in this
  // fixed order.
  floor(world);
  std::vector<BodyId> boxes;
  for (int i = 0; i < 6; ++i)
    boxes.push_back(
        unitBox(world, {0.3f * static_cast<float>(i % 3), 1 + 1.1f * i, 0.2f * i}, BodyDef{}).body);
  std::vector<float> trace;
  for (int step = 0; step < 90; ++step) {
    world.step();
    // A contact that is missing, extra or in another order shifts the rest of the trace, so the
    // comparison also covers the order of events.
    for (const ContactEvent& e : world.contactEvents().begin) {
      trace.push_back(static_cast<float>(e.colliderA.index1));
      trace.push_back(static_cast<float>(e.colliderB.index1));
    }
    for (BodyId b : boxes) {
      const Vector3 p = world.bodyPosition(b);
      trace.insert(trace.end(), {p.x, p.y, p.z});
    }
  }
  return trace;
}

TEST(PhysicsBodies, AWorldEmptiedByAnUnloadRunsTheNextSceneAsANewWorldWould) {
  PhysicsWorld fresh;
  const std::vector<float> expected = pileTrace(fresh);

  PhysicsWorld used;
  // Differs from the default, so that the checks after the restart can tell settings that were
  // kept from settings that were reset.
  used.setGravity({0, -9.81f, 0.5f});
  used.setLayerCollision(3, 4, false);
  std::vector<ColliderId> statics;
  std::vector<BodyWithCollider> bodies;
  for (int i = 0; i < 12; ++i) {
    statics.push_back(staticBox(used, {2.0f * i, 0, 0}, {1, 1, 1}));
    bodies.push_back(unitBox(used, {2.0f * i, 2, 0}, BodyDef{}));
  }
  stepFor(used, 1);
  for (const BodyWithCollider& b : bodies) {
    // The collider has to be destroyed as well as the body, because it outlives its body and would
    // keep the world from being empty.
    used.destroyCollider(b.collider);
    used.destroyBody(b.body);
  }
  // Starts at 1 to leave a single collider, which is enough for the restart to be refused and must
  // survive the refusal.
  for (std::size_t i = 1; i < statics.size(); ++i) used.destroyCollider(statics[i]);
  EXPECT_FALSE(used.restartIfEmpty()) << "a collider is still there";
  EXPECT_TRUE(used.isValid(statics[0]));
  used.destroyCollider(statics[0]);
  ASSERT_TRUE(used.restartIfEmpty());
  EXPECT_EQ(used.gravity(), (Vector3{0, -9.81f, 0.5f})) << "settings carry on";
  EXPECT_FALSE(used.layersCollide(3, 4));
  // Slots have to be handed out from the beginning again for the traces to match, yet ids from
  // before the restart must not become valid through that.
  EXPECT_FALSE(used.isValid(bodies[0].collider)) << "old ids stay stale";

  // Back to the settings of a new world; otherwise the traces would differ for a reason that has
  // nothing to do with the restart.
  used.setGravity({0, -9.81f, 0});
  used.setLayerCollision(3, 4, true);
  // Compared exactly, with no tolerance: anything left behind that changes slots, the order of
  // work or the rounding makes the traces differ.
  EXPECT_EQ(pileTrace(used), expected);
}

}  // namespace
}  // namespace engine
