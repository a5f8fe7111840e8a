/*
 * Fires rays, sweeps and overlap checks at scenes whose distances can be worked out by hand. A
 * shared fixture names its four colliders and tables hold the cases, so a failure reports names
 * instead of ids. Together the tests fix the common rules: masks and the trigger option select
 * colliders, casts leave out what their start already overlaps, and unusable input gives no hit.
 * The last test changes the world, mostly without stepping it, and expects the next query to see
 * each change.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/physics/physics_world.h"
#include "tests/physics/physics_test_util.h"

namespace engine {
namespace {

using namespace physics_test;

constexpr int kCharacters = 13;
const QueryTriggers kCollide = QueryTriggers::Collide;
const QueryTriggers kIgnore = QueryTriggers::Ignore;
// Clears only bit 13, so the crate drops out and a cast down the lane reaches the zone behind it.
const LayerMask kNotCharacters = kAllLayers & ~layerBit(kCharacters);

// A shooting range along +z from the origin at eye height 1:
// crate (layer 13) front face at z = 4.5, a trigger zone whose front is at
// z = 9, a wall (layer 1) at z = 14.5, all over a floor whose top is y = 0.
class Range : public ::testing::Test {
 protected:
  Range() {
    // Creation order matters: the ids follow it, and the overlap table expects "floor crate" in id
    // order.
    named["floor"] = floor(world);
    named["crate"] = staticBox(world, {0, 1, 5}, {1, 1, 1}, kCharacters);
    named["zone"] = staticSphere(world, {0, 1, 10}, 1, 0, /*trigger=*/true);
    named["wall"] = staticBox(world, {0, 1, 15}, {4, 4, 1}, 1);
  }

  std::string nameOf(ColliderId id) const {
    // The map is keyed by name, so finding an id means walking it. An id outside the fixture gives
    // "?" and not a failure.
    for (const auto& [name, c] : named)
      if (c == id) return name;
    return "?";
  }

  std::string names(const std::vector<QueryHit>& hits) const {
    // Keeps the order of the query's result, so comparing the joined string checks the order as
    // well as the set. No hits give an empty string.
    std::string out;
    for (const auto& h : hits) out += (out.empty() ? "" : " ") + nameOf(h.collider);
    return out;
  }

  std::string names(const std::vector<ColliderId>& ids) const {
    std::string out;
    for (const auto& id : ids) out += (out.empty() ? "" : " ") + nameOf(id);
    return out;
  }

  PhysicsWorld world;
  std::map<std::string, ColliderId> named;
};

struct CastCase {
  const char* what;
  Vector3 origin;
  Vector3 direction;
  float maxDistance;
  LayerMask mask;
  QueryTriggers triggers;
  const char* want;  // nullptr: no hit
  float distance;
};

TEST_F(Range, RaycastRules) {
  const float nan = std::nanf("");
  // From z = 5, inside the crate, the ray skips the crate and reports the zone's front at z = 9, 4
  // m away. A ray of zero length gives no hit even when it starts exactly on the crate's face.
  const CastCase cases[] = {
      {"nearest collider", {0, 1, 0}, {0, 0, 1}, 100, kAllLayers, kCollide, "crate", 4.5f},
      {"direction need not be unit",
       {0, 1, 0},
       {0, 0, 10},
       100,
       kAllLayers,
       kCollide,
       "crate",
       4.5f},
      {"infinite distance",
       {0, 1, 0},
       {0, 0, 1},
       math::kInfinity,
       kAllLayers,
       kCollide,
       "crate",
       4.5f},
      {"mask skips the crate's layer",
       {0, 1, 0},
       {0, 0, 1},
       100,
       kNotCharacters,
       kCollide,
       "zone",
       9},
      {"triggers ignored", {0, 1, 0}, {0, 0, 1}, 100, kNotCharacters, kIgnore, "wall", 14.5f},
      {"origin inside the crate", {0, 1, 5}, {0, 0, 1}, 100, kAllLayers, kCollide, "zone", 4},
      {"origin inside the trigger", {0, 1, 10}, {0, 0, 1}, 100, kAllLayers, kCollide, "wall", 4.5f},
      {"down onto the floor", {3, 2, 0}, {0, -1, 0}, 100, kAllLayers, kCollide, "floor", 2},
      {"too short", {0, 1, 0}, {0, 0, 1}, 4.4f, kAllLayers, kCollide, nullptr, 0},
      {"zero direction", {0, 1, 0}, {0, 0, 0}, 100, kAllLayers, kCollide, nullptr, 0},
      {"zero distance", {0, 1, 4.5f}, {0, 0, 1}, 0, kAllLayers, kCollide, nullptr, 0},
      {"negative distance", {0, 1, 0}, {0, 0, 1}, -5, kAllLayers, kCollide, nullptr, 0},
      {"NaN origin", {nan, 1, 0}, {0, 0, 1}, 100, kAllLayers, kCollide, nullptr, 0},
      {"NaN distance", {0, 1, 0}, {0, 0, 1}, nan, kAllLayers, kCollide, nullptr, 0},
      {"empty mask", {0, 1, 0}, {0, 0, 1}, 100, 0, kCollide, nullptr, 0},
  };
  for (const auto& c : cases) {
    const auto hit = world.raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers);
    if (c.want == nullptr) {
      // The streamed text is evaluated only when the check fails, so an empty hit is not
      // dereferenced in the passing case.
      EXPECT_FALSE(hit) << c.what << ": hit " << nameOf(hit->collider);
      continue;
    }
    ASSERT_TRUE(hit) << c.what;
    EXPECT_EQ(nameOf(hit->collider), c.want) << c.what;
    EXPECT_NEAR(hit->distance, c.distance, kTol) << c.what;
    // The direction is normalized because distances count in world units: for {0, 0, 10} the point
    // is still 4.5 m out, not 45.
    expectNear(hit->point, c.origin + c.direction.normalized() * c.distance, kTol, c.what);
    EXPECT_EQ(hit->isTrigger, std::string(c.want) == "zone") << c.what;
  }
}

TEST_F(Range, RaycastNormalsFaceTheRay) {
  const auto front = world.raycast({0, 1, 0}, {0, 0, 1});
  ASSERT_TRUE(front);
  expectNear(front->normal, {0, 0, -1}, kTol);
  const auto ground = world.raycast({3, 2, 0}, {0, -1, 0});
  ASSERT_TRUE(ground);
  expectNear(ground->normal, {0, 1, 0}, kTol);
  // The mask takes out the crate, so the ray meets the zone, a sphere, at its foremost point,
  // where the normal runs straight back along the ray.
  const auto zone = world.raycast({0, 1, 0}, {0, 0, 1}, 100, kNotCharacters);
  ASSERT_TRUE(zone);
  expectNear(zone->normal, {0, 0, -1}, kTol);
}

TEST_F(Range, WorldSettingDecidesTriggersWhenTheQueryLeavesItOpen) {
  EXPECT_EQ(nameOf(world.raycast({0, 1, 0}, {0, 0, 1}, 100, kNotCharacters)->collider), "zone");
  // Only calls that leave out the trigger argument follow this setting; the explicit kCollide
  // below overrides it.
  world.setQueriesHitTriggers(false);
  EXPECT_EQ(nameOf(world.raycast({0, 1, 0}, {0, 0, 1}, 100, kNotCharacters)->collider), "wall");
  EXPECT_EQ(nameOf(world.raycast({0, 1, 0}, {0, 0, 1}, 100, kNotCharacters, kCollide)->collider),
            "zone");
}

TEST_F(Range, RaycastAllIsSortedAndHonoursTheSameRules) {
  struct Case {
    const char* what;
    Vector3 origin;
    LayerMask mask;
    QueryTriggers triggers;
    const char* want;
  };
  // The ray runs level at y = 1, so the floor appears in no row. The mask row admits layers 13 and
  // 1 and so drops the zone, which is on layer 0.
  const Case cases[] = {
      {"everything", {0, 1, 0}, kAllLayers, kCollide, "crate zone wall"},
      {"triggers ignored", {0, 1, 0}, kAllLayers, kIgnore, "crate wall"},
      {"mask", {0, 1, 0}, layerBit(kCharacters) | layerBit(1), kCollide, "crate wall"},
      {"origin inside the crate", {0, 1, 5}, kAllLayers, kCollide, "zone wall"},
      {"past everything", {0, 1, 16}, kAllLayers, kCollide, ""},
  };
  for (const auto& c : cases) {
    const auto hits = world.raycastAll(c.origin, {0, 0, 1}, 100, c.mask, c.triggers);
    EXPECT_EQ(names(hits), c.want) << c.what;
    // Starting at 1 compares neighbours without computing size() - 1, which would wrap round for
    // an empty result.
    for (std::size_t i = 1; i < hits.size(); ++i)
      EXPECT_LT(hits[i - 1].distance, hits[i].distance) << c.what;
  }
  EXPECT_TRUE(world.raycastAll({0, 1, 0}, {0, 0, 0}).empty());
}

TEST_F(Range, LinecastStopsAtItsEnd) {
  EXPECT_EQ(nameOf(world.linecast({0, 1, 0}, {0, 1, 20})->collider), "crate");
  EXPECT_FALSE(world.linecast({0, 1, 0}, {0, 1, 4.4f}));
  EXPECT_FALSE(world.linecast({0, 1, 0}, {0, 1, 0})) << "a line of no length";
  EXPECT_EQ(nameOf(world.linecast({0, 1, 20}, {0, 1, 0})->collider), "wall") << "backwards";
}

TEST_F(Range, SphereCastRules) {
  // The distance is how far the centre travels: 4.5 - 0.5 = 4 to the crate, and to z = 10 - 1 -
  // 0.5 = 8.5 for the zone. A start at z = 4.2 already reaches 0.2 into the crate, so the crate is
  // left out and the zone is 8.5 - 4.2 = 4.3 away. At x = 2 the centre passes 2 m from the zone's
  // centre, more than the radii's sum of 1.5.
  const CastCase cases[] = {
      {"nearest collider", {0, 1, 0}, {0, 0, 1}, 100, kAllLayers, kCollide, "crate", 4},
      {"starts inside the crate", {0, 1, 5}, {0, 0, 1}, 100, kAllLayers, kCollide, "zone", 3.5f},
      {"starts half in the crate",
       {0, 1, 4.2f},
       {0, 0, 1},
       100,
       kAllLayers,
       kCollide,
       "zone",
       4.3f},
      {"triggers ignored", {0, 1, 4.2f}, {0, 0, 1}, 100, kAllLayers, kIgnore, "wall", 9.8f},
      {"mask", {0, 1, 0}, {0, 0, 1}, 100, kNotCharacters, kCollide, "zone", 8.5f},
      {"passes beside the crate and zone",
       {2, 1, 0},
       {0, 0, 1},
       100,
       kAllLayers,
       kCollide,
       "wall",
       14},
      {"too short", {0, 1, 0}, {0, 0, 1}, 3.9f, kAllLayers, kCollide, nullptr, 0},
      {"zero direction", {0, 1, 0}, {0, 0, 0}, 100, kAllLayers, kCollide, nullptr, 0},
  };
  for (const auto& c : cases) {
    const auto hit =
        world.sphereCast(c.origin, 0.5f, c.direction, c.maxDistance, c.mask, c.triggers);
    if (c.want == nullptr) {
      EXPECT_FALSE(hit) << c.what << ": hit " << nameOf(hit->collider);
      continue;
    }
    ASSERT_TRUE(hit) << c.what;
    EXPECT_EQ(nameOf(hit->collider), c.want) << c.what;
    EXPECT_NEAR(hit->distance, c.distance, 2e-3f) << c.what;
  }
  const auto hit = world.sphereCast({0, 1, 0}, 0.5f, {0, 0, 1});
  ASSERT_TRUE(hit);
  // The point lies on the crate's surface, half a metre ahead of the sphere's centre, which stops
  // at z = 4.
  expectNear(hit->point, {0, 1, 4.5f}, 2e-3f, "contact point on the crate face");
  expectNear(hit->normal, {0, 0, -1}, 2e-3f, "normal faces the cast");
  EXPECT_FALSE(world.sphereCast({0, 1, 0}, -1, {0, 0, 1})) << "negative radius";
}

TEST_F(Range, CapsuleCastFollowsItsEndPoints) {
  struct Case {
    const char* what;
    Vector3 p1, p2;
    float radius;
    const char* want;
    float distance, tol;
  };
  // In the grazing row the lower centre is 0.1 above the crate's top, so a sharp edge would be met
  // sqrt(0.04 - 0.01) = 0.173 before z = 4.5, at 4.327; the wider tolerance allows for the
  // rounding. In the zone row the heights differ by 0.8 and the radii sum to 1.2, hence sqrt(1.44
  // - 0.64) = 0.8944.
  const Case cases[] = {
      {"upright at eye height", {0, 0.7f, 0}, {0, 1.3f, 0}, 0.2f, "crate", 4.3f, 2e-3f},
      {"lying across the lane", {-1, 1, 0}, {1, 1, 0}, 0.2f, "crate", 4.3f, 2e-3f},
      // A ray along its axis would pass over the crate (top 1.5); its lower end
      // meets the crate's top edge, which sweeps see rounded by a few centimetres.
      {"lower end grazes the crate", {0, 1.6f, 0}, {0, 2.4f, 0}, 0.2f, "crate", 4.33f, 0.02f},
      // The lower end sphere (centre y 1.8) meets the zone (centre y 1, radius 1).
      {"passes over the crate", {0, 1.8f, 0}, {0, 2.6f, 0}, 0.2f, "zone", 10 - 0.8944f, 2e-3f},
      {"starts inside the crate", {0, 0.8f, 5}, {0, 1.2f, 5}, 0.2f, "zone", 3.8f, 2e-3f},
      {"end points equal: a sphere", {0, 1, 0}, {0, 1, 0}, 0.5f, "crate", 4, 2e-3f},
  };
  for (const auto& c : cases) {
    const auto hit = world.capsuleCast(c.p1, c.p2, c.radius, {0, 0, 1});
    ASSERT_TRUE(hit) << c.what;
    EXPECT_EQ(nameOf(hit->collider), c.want) << c.what;
    EXPECT_NEAR(hit->distance, c.distance, c.tol) << c.what;
  }
  EXPECT_FALSE(world.capsuleCast({0, 0.7f, 0}, {0, 1.3f, 0}, 0.2f, {0, 0, 0}));
  // Bits 13, 0 and 1 are all the layers the fixture uses, so nothing is left to hit.
  EXPECT_FALSE(
      world.capsuleCast({0, 0.7f, 0}, {0, 1.3f, 0}, 0.2f, {0, 0, 1}, 100,
                        kAllLayers & ~layerBit(kCharacters) & ~layerBit(0) & ~layerBit(1)));
}

TEST_F(Range, CheckCapsuleRules) {
  struct Case {
    const char* what;
    Vector3 p1, p2;
    float radius;
    LayerMask mask;
    QueryTriggers triggers;
    bool want;
  };
  // Volumes count, not just surfaces: a capsule wholly inside the trigger is an overlap. In the
  // crate row the end at z = 4.4 reaches 4.6, past the face at 4.5. The negative radius is tried
  // where 0.2 does touch the floor, so only the sign can explain the false.
  const Case cases[] = {
      {"end sphere dips into the crate", {0, 1, 4.4f}, {0, 1, 3}, 0.2f, kAllLayers, kCollide, true},
      {"clear air", {0, 1, 3}, {0, 2, 3}, 0.3f, kAllLayers, kCollide, false},
      {"touching the floor", {0, 0.1f, 0}, {0, 1, 0}, 0.2f, kAllLayers, kCollide, true},
      {"floor's layer masked out", {0, 0.1f, 0}, {0, 1, 0}, 0.2f, ~layerBit(0), kCollide, false},
      {"inside the trigger", {0, 1, 10}, {0, 1.2f, 10}, 0.1f, kAllLayers, kCollide, true},
      {"inside the trigger, triggers ignored",
       {0, 1, 10},
       {0, 1.2f, 10},
       0.1f,
       kAllLayers,
       kIgnore,
       false},
      {"negative radius", {0, 0.1f, 0}, {0, 1, 0}, -0.2f, kAllLayers, kCollide, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(world.checkCapsule(c.p1, c.p2, c.radius, c.mask, c.triggers), c.want) << c.what;
}

TEST_F(Range, OverlapSphereRules) {
  struct Case {
    const char* what;
    Vector3 centre;
    float radius;
    LayerMask mask;
    QueryTriggers triggers;
    const char* want;
  };
  // A sphere wholly within the crate touches none of its faces and is still reported. From {0, 0,
  // 5} a radius of 0.6 reaches past the crate's underside at y = 0.5. The gap row ends at z = 4.4,
  // 0.1 short of the crate.
  const Case cases[] = {
      {"wholly inside the crate", {0, 1, 5}, 0.1f, kAllLayers, kCollide, "crate"},
      {"crate and floor, in id order", {0, 0, 5}, 0.6f, kAllLayers, kCollide, "floor crate"},
      {"mask", {0, 0, 5}, 0.6f, layerBit(kCharacters), kCollide, "crate"},
      {"trigger", {0, 1, 10}, 0.5f, kAllLayers, kCollide, "zone"},
      {"trigger ignored", {0, 1, 10}, 0.5f, kAllLayers, kIgnore, ""},
      {"a gap is not an overlap", {0, 1, 3.9f}, 0.5f, kAllLayers, kCollide, ""},
      {"negative radius", {0, 1, 5}, -1, kAllLayers, kCollide, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names(world.overlapSphere(c.centre, c.radius, c.mask, c.triggers)), c.want) << c.what;
}

TEST(PhysicsQueries, BodyCollidersReportTheirBodyAndKeepTheirOwnLayers) {
  PhysicsWorld world;
  BodyDef def = weightless();
  def.position = {0, 1, 0};
  const BodyId body = world.createBody(def);
  ColliderDef torso;
  torso.shape = ShapeDef::box({1, 1, 1});
  torso.layer = kCharacters;
  torso.userData = 7;
  ColliderDef lean;
  lean.shape = ShapeDef::sphere(0.5f);
  // Relative to the body, so this sphere's front is at z = 1.5, 6.5 m from the ray's start at z =
  // -5.
  lean.position = {0, 0, 2};
  lean.layer = 20;
  lean.userData = 8;
  const ColliderId a = world.createCollider(body, torso);
  const ColliderId b = world.createCollider(body, lean);

  const auto all = world.raycastAll({0, 1, -5}, {0, 0, 1});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, a);
  EXPECT_EQ(all[0].body, body);
  EXPECT_EQ(all[0].userData, 7u);
  EXPECT_NEAR(all[0].distance, 4.5f, kTol);
  EXPECT_EQ(all[1].collider, b);
  EXPECT_EQ(all[1].body, body);
  EXPECT_NEAR(all[1].distance, 6.5f, kTol);

  const auto lean_only = world.raycast({0, 1, -5}, {0, 0, 1}, 100, layerBit(20));
  ASSERT_TRUE(lean_only);
  EXPECT_EQ(lean_only->collider, b) << "the torso's layer is masked out";
  EXPECT_EQ(world.overlapSphere({0, 1, 1}, 3, layerBit(kCharacters)), std::vector{a});
  EXPECT_EQ(world.overlapSphere({0, 1, 1}, 3), (std::vector{a, b})) << "each collider once";
}

TEST(PhysicsQueries, MeshCollidersAreHitOnTheirFrontFacesAndListedOnce) {
  PhysicsWorld world;
  // A 10 x 10 m grid of 2 m squares at y = 0, front faces up.
  auto mesh = std::make_shared<TriangleMesh>();
  const int n = 5;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) mesh->vertices.push_back({x * 2.0f - 5, 0, z * 2.0f - 5});
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      // Five squares a side need rows of six vertices. Here i is the square's corner with the
      // lowest x and z, and up is the vertex one row further along z: x = 1, z = 2 gives i = 13
      // and up = 19.
      const auto i = static_cast<std::uint32_t>(z * (n + 1) + x);
      const auto up = i + static_cast<std::uint32_t>(n + 1);
      // The winding decides the front face: the edges from i to up (+z) and from i to i + 1 (+x)
      // have a cross product along +y. Swapping two indices would turn a triangle face down.
      mesh->indices.insert(mesh->indices.end(), {i, up, i + 1, i + 1, up, up + 1});
    }
  }
  ColliderDef def;
  def.shape = ShapeDef::triangleMesh(mesh);
  const ColliderId ground = world.createCollider({}, def);
  ASSERT_FALSE(ground.isNull()) << world.lastError();

  const auto down = world.raycast({1, 3, 1}, {0, -1, 0});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->collider, ground);
  EXPECT_NEAR(down->distance, 3, kTol);
  expectNear(down->normal, {0, 1, 0}, kTol);
  EXPECT_FALSE(world.raycast({1, -3, 1}, {0, 1, 0})) << "back face";
  EXPECT_EQ(world.overlapSphere({0, 0, 0}, 3), std::vector{ground}) << "many triangles, one id";
  EXPECT_TRUE(world.checkCapsule({0, 0.1f, 0}, {0, 1, 0}, 0.2f));
  EXPECT_NEAR(world.sphereCast({1, 3, 1}, 0.5f, {0, -1, 0})->distance, 2.5f, 2e-3f);
}

TEST_F(Range, QueriesSeeChangesMadeSinceTheLastStep) {
  // Created now.
  const ColliderId post = staticBox(world, {0, 1, 2}, {1, 1, 1});
  // No step runs before the ball falls, so each answer has to come from the change just made. The
  // post's front at z = 1.5 now hides the crate.
  EXPECT_EQ(world.raycast({0, 1, 0}, {0, 0, 1})->collider, post);
  EXPECT_EQ(world.overlapSphere({0, 1, 2}, 0.1f), std::vector{post});
  // Moved now.
  world.setColliderPose(post, {0, 1, -3}, Quaternion::identity());
  EXPECT_EQ(nameOf(world.raycast({0, 1, 0}, {0, 0, 1})->collider), "crate");
  EXPECT_EQ(world.raycast({0, 1, 0}, {0, 0, -1})->collider, post);
  // Resized now.
  world.setShape(post, ShapeDef::box({1, 1, 3}));
  // The box grows about its centre at z = -3, which brings its near face from -2.5 to -1.5.
  EXPECT_NEAR(world.raycast({0, 1, 0}, {0, 0, -1})->distance, 1.5f, kTol);
  // Disabled, enabled, destroyed now.
  world.setColliderEnabled(post, false);
  EXPECT_FALSE(world.raycast({0, 1, 0}, {0, 0, -1}, 10));
  world.setColliderEnabled(post, true);
  EXPECT_TRUE(world.raycast({0, 1, 0}, {0, 0, -1}, 10));
  world.destroyCollider(post);
  EXPECT_FALSE(world.raycast({0, 1, 0}, {0, 0, -1}, 10));
  EXPECT_FALSE(world.isValid(post));

  // A body placed now, then moved by the simulation.
  const auto ball = body(world, {6, 5, 0}, ShapeDef::sphere(0.5f));
  // The ray meets the top of the ball, 0.5 above its centre: 10 - 5.5 = 4.5 here and 10 - 3.5 =
  // 6.5 after the move.
  EXPECT_NEAR(world.raycast({6, 10, 0}, {0, -1, 0})->distance, 4.5f, kTol);
  world.setBodyPose(ball.body, {6, 3, 0}, Quaternion::identity());
  EXPECT_NEAR(world.raycast({6, 10, 0}, {0, -1, 0})->distance, 6.5f, kTol);
  stepFor(world, 0.5f);
  // Half a second of falling is about 1.2 m, which puts the top near 2.3. Comparing the ray with
  // the body's own position shows that queries follow the simulation and not the last pose set by
  // hand.
  const float top = world.bodyPosition(ball.body).y + 0.5f;
  EXPECT_LT(top, 3.0f) << "it fell";
  EXPECT_NEAR(world.raycast({6, 10, 0}, {0, -1, 0})->distance, 10 - top, kTol);
  world.setBodyEnabled(ball.body, false);
  EXPECT_EQ(nameOf(world.raycast({6, 10, 0}, {0, -1, 0})->collider), "floor");
}

}  // namespace
}  // namespace engine
