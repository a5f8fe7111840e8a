/*
 * Tests physics as game objects see it, through Rigidbody and collider components in a scene that
 * a Runtime steps. The fixture gives each test a new Runtime and helpers that build boxes and run
 * frames of 0.02 s. Tests build or load objects, run frames, then check transforms, query results
 * and the reports that Recorder collected. Edits to transforms, shapes and layers have to show in
 * queries at once, whereas a simulated body moves its object only when a frame runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/scene_file.h"
#include "tests/physics/physics_test_util.h"

namespace engine {
namespace {

using physics_test::expectNear;

// Writes down what physics tells its object, as "kind:other".
class Recorder : public Component {
  KESTREL_COMPONENT(Recorder)

 public:
  // Entries in the order in which they arrived; a contact that lasts adds another stay entry each
  // time it is reported.
  std::vector<std::string> seen;
  // Full copies of the reports, so that normals, velocities and references can be checked after
  // the callback has returned.
  std::vector<Collision> enters;
  bool destroyOtherOnEnter = false;

  void onCollisionEnter(const Collision& c) override {
    // Name and report are saved before the other object may be destroyed below.
    note("enter", c.gameObject.get());
    enters.push_back(c);
    if (destroyOtherOnEnter) destroy(c.gameObject.get());
  }
  void onCollisionStay(const Collision& c) override { note("stay", c.gameObject.get()); }
  void onCollisionExit(const Collision& c) override { note("exit", c.gameObject.get()); }
  void onTriggerEnter(Collider& c) override { note("tenter", &c.gameObject()); }
  void onTriggerStay(Collider& c) override { note("tstay", &c.gameObject()); }
  void onTriggerExit(Collider& c) override { note("texit", &c.gameObject()); }

  // Runs of the same entry collapse: "enter:Floor stay:Floor".
  std::string squeezed() const {
    std::string out;
    std::string last;
    // Only neighbouring repeats collapse. "enter:A stay:A stay:A" becomes "enter:A stay:A", while
    // a contact lost and found again still shows its second enter.
    for (const auto& s : seen) {
      if (s == last) continue;
      out += (out.empty() ? "" : " ") + s;
      last = s;
    }
    return out;
  }

 private:
  void note(const char* kind, GameObject* other) {
    // The collision callbacks pass whatever the report's reference yields, which may be null; the
    // trigger callbacks pass the address of a real object.
    seen.push_back(std::string(kind) + ":" + (other ? other->name() : "gone"));
  }
};

// Fixture with a Runtime of its own for each test, so that layer rules, exclusions and clock
// settings changed by one test can't reach the next.
class PhysicsScene : public ::testing::Test {
 protected:
  // Scene files name components by type, so the types are registered before any test builds from
  // text. The Runtime member already exists when this body runs.
  PhysicsScene() { registerPhysicsTypes(); }

  Scene& scene() { return rt.activeScene(); }
  // A new Physics for each call is enough: an exclusion made through one is seen through the next,
  // so that state doesn't live in this object.
  Physics physics() { return Physics(rt); }
  // Each frame is as long as the default fixed step, so n frames make n physics steps until a test
  // changes the clock.
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(0.02f);
  }

  // The position is set before any component is added, so body and collider start in place and
  // need no teleport. Without a body the box is static.
  GameObject& box(const std::string& name, Vector3 at, Vector3 size, bool body = false) {
    GameObject& o = scene().createObject(name);
    o.transform().setPosition(at);
    if (body) o.addComponent<Rigidbody>();
    o.addComponent<BoxCollider>().setSize(size);
    return o;
  }
  // One metre thick and centred at y = -0.5, so its top is at y = 0 and resting heights can be
  // read directly.
  GameObject& floor() { return box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

  Runtime rt;
};

TEST_F(PhysicsScene, SceneFileSetsTheFieldsOfBodiesAndColliders) {
  const char* kScene = R"({"objects": [
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields":
      {"size": [40, 1, 40], "material": {"staticFriction": 0.9, "dynamicFriction": 0.7,
                                         "frictionCombine": "Maximum"}}}]},
    {"name": "Player", "layer": 11, "position": [0, 0.05, 0], "components": [
      {"type": "Rigidbody", "fields": {"mass": 80, "freezeRotation": true, "drag": 0.5}},
      {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 2, "centre": [0, 1, 0]}}]},
    {"name": "Zone", "position": [5, 1, 0], "components": [
      {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 1.5}}]},
    {"name": "Ramp", "position": [0, 0, 10], "scale": [4, 1, 4], "components": [
      {"type": "MeshCollider", "fields": {"primitive": "Ramp"}}]},
    {"name": "Pole", "position": [-5, 0, 0], "components": [
      {"type": "CapsuleCollider", "fields": {"direction": "X", "height": 3, "radius": 0.25}}]}
  ]})";
  // The scene is built apart from the active one and replaces it only once the text has been
  // accepted.
  auto built = rt.makeScene("Yard", 1);
  const BuildResult r = buildSceneFromText(*built, kScene, "yard.json");
  ASSERT_TRUE(r.ok) << r.error;
  rt.replaceActiveScene(std::move(built));
  // Two seconds, in which the player drops the 0.05 m to the floor and settles.
  frames(100);

  GameObject* player = rt.find("Player");
  ASSERT_TRUE(player);
  auto* body = player->getComponent<Rigidbody>();
  auto* capsule = player->getComponent<CapsuleCollider>();
  EXPECT_EQ(body->mass(), 80);
  EXPECT_TRUE(body->freezeRotation());
  EXPECT_EQ(capsule->height(), 2);
  EXPECT_NEAR(player->transform().position().y, 0, 0.02f) << "standing on the floor";
  // The centre is 1 m above the feet and half the height is 1 m, which puts the top 2 m above the
  // object's position.
  EXPECT_NEAR(capsule->bounds().max.y, player->transform().position().y + 2, 0.01f);
  EXPECT_EQ(capsule->attachedRigidbody(), body);

  auto* floorCollider = rt.find("Floor")->getComponent<BoxCollider>();
  EXPECT_FLOAT_EQ(floorCollider->material().staticFriction, 0.9f);
  EXPECT_EQ(floorCollider->material().frictionCombine, CombineMode::Maximum);
  EXPECT_FLOAT_EQ(floorCollider->material().bounciness, 0) << "keys left out keep defaults";

  const auto onPlayer = physics().raycast({0, 1, -5}, {0, 0, 1}, 10, layerBit(11));
  ASSERT_TRUE(onPlayer);
  EXPECT_EQ(onPlayer->collider.get(), capsule) << "the object's layer is the collider's";
  // A ray with default arguments hits triggers too, so the zone answers it.
  EXPECT_TRUE(physics().raycast({5, 1, -5}, {0, 0, 1})->collider->isTrigger());
  // The unit ramp (rising from y -0.5 to 0.5 along z) stretched 4 times along z.
  const auto onRamp = physics().raycast({0, 5, 11}, {0, -1, 0});
  ASSERT_TRUE(onRamp);
  EXPECT_EQ(onRamp->gameObject.get(), rt.find("Ramp"));
  // z = 11 is (11 - 10) / 4 = 0.25 in the mesh's own units, and on this slope the height equals
  // that z.
  EXPECT_NEAR(onRamp->point.y, 0.25f, 1e-3f);
  // A capsule lying along x, 3 m end to end: its cap starts 1.25 m from the centre.
  EXPECT_NEAR(physics().raycast({-6.2f, 5, 0}, {0, -1, 0})->point.y, 0.25f, 1e-3f);
  // The pole ends at x = -5 - 1.5 = -6.5, so this ray passes beside it. The length of 4.9 m ends
  // the ray at y = 0.1, before it could hit the floor instead.
  EXPECT_FALSE(physics().raycast({-6.6f, 5, 0}, {0, -1, 0}, 4.9f));
}

TEST_F(PhysicsScene, BadFieldsNameWhatIsWrong) {
  struct Case {
    const char* components;
    const char* mentions;
  };
  const Case cases[] = {
      {R"([{"type": "BoxCollider", "fields": {"material": {"grip": 1}}}])", "unknown key 'grip'"},
      {R"([{"type": "BoxCollider", "fields": {"material": {"bounceCombine": "Most"}}}])",
       "unknown combine rule 'Most'"},
      {R"([{"type": "CapsuleCollider", "fields": {"direction": "W"}}])", "unknown axis 'W'"},
      {R"([{"type": "Rigidbody", "fields": {"freezeRotation": [true]}}])",
       "field 'freezeRotation'"},
      {R"([{"type": "SphereCollider", "fields": {"radius": "big"}}])", "field 'radius'"},
  };
  // Each row has one wrong key or value, and the error has to quote it. The failed scene is
  // dropped at the end of the turn and never becomes the active one.
  for (const auto& c : cases) {
    auto built = rt.makeScene("Bad", 1);
    const std::string json =
        std::string(R"({"objects": [{"name": "Thing", "components": )") + c.components + "}]}";
    const BuildResult r = buildSceneFromText(*built, json, "bad.json");
    EXPECT_FALSE(r.ok) << c.components;
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
  }
}

TEST_F(PhysicsScene, BadGeometryIsLoggedWithTheObjectAndLeavesNoCollider) {
  // Has to exist before the components are added, because the messages are logged while they are
  // being added or given their mesh.
  LogCapture log;
  GameObject& body = scene().createObject("Crate");
  body.addComponent<Rigidbody>();
  auto& mesh = body.addComponent<MeshCollider>();
  EXPECT_TRUE(mesh.colliderId().isNull());
  EXPECT_TRUE(log.contains("MeshCollider on 'Crate'")) << "static level geometry only";
  GameObject& level = scene().createObject("Level");
  GameObject& odd = scene().createObject("Odd", &level.transform());
  // A mesh without vertices or indices. The object is a child here, so the message has to give its
  // path and not just its name.
  odd.addComponent<MeshCollider>().setMesh(std::make_shared<TriangleMesh>());
  EXPECT_TRUE(log.contains("MeshCollider on 'Level/Odd'"));
  // Steps on with components that have no collider in the world, which must do no harm.
  frames(2);
}

TEST_F(PhysicsScene, TransformsAndBodiesStayInStep) {
  floor();
  GameObject& post = box("Post", {0, 1, 3}, {1, 1, 1});
  // Moved by its transform: queries see it at once.
  post.transform().setPosition({0, 1, 6});
  // No frame has run since the move. The front face is at 6 - 0.5 = 5.5, and after the stretch to
  // a depth of 3 it is at 6 - 1.5 = 4.5.
  EXPECT_NEAR(physics().raycast({0, 1, 0}, {0, 0, 1})->distance, 5.5f, 1e-3f);
  post.transform().setLocalScale({1, 1, 3});
  EXPECT_NEAR(physics().raycast({0, 1, 0}, {0, 0, 1})->distance, 4.5f, 1e-3f) << "scaled";

  // A body falls and its object follows; a child collider rides along.
  GameObject& crate = box("Crate", {5, 5, 0}, {1, 1, 1}, /*body=*/true);
  GameObject& lid = scene().createObject("Lid", &crate.transform());
  lid.transform().setLocalPosition({0, 1, 0});
  lid.addComponent<SphereCollider>().setRadius(0.25f);
  EXPECT_EQ(lid.getComponent<SphereCollider>()->attachedRigidbody(),
            crate.getComponent<Rigidbody>());
  frames(10);
  // Ten steps drop the crate by 9.81 * 0.0004 * 55 = 0.216 m, to about 4.78. The lid's top is 1 +
  // 0.25 m above the crate's centre.
  const float y = crate.transform().position().y;
  EXPECT_LT(y, 4.9f);
  EXPECT_NEAR(physics().raycast({5, 10, 0}, {0, -1, 0})->point.y, y + 1.25f, 1e-3f)
      << "the lid is where the object is";

  // Writing the transform teleports the body, keeping its motion.
  const float fallSpeed = crate.getComponent<Rigidbody>()->velocity().y;
  crate.transform().setPosition({5, 20, 0});
  frames(1);
  // One step adds gravity to the kept speed first and then moves the body: from about -1.96 to
  // -2.16 m/s, so 0.043 m down. Had the teleport cleared the speed, the drop would be only 0.004
  // m.
  EXPECT_NEAR(crate.transform().position().y, 20 + (fallSpeed - 9.81f * 0.02f) * 0.02f, 1e-3f);
  // Four seconds: the fall of 19.5 m takes about two, and the rest is for settling.
  frames(200);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f) << "came to rest on the floor";
}

TEST_F(PhysicsScene, KinematicMovesPushAndTheObjectFollowsAfterTheStep) {
  floor();
  GameObject& crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, true);
  GameObject& paddle = box("Paddle", {-2, 0.5f, 0}, {1, 1, 1}, true);
  auto* rb = paddle.getComponent<Rigidbody>();
  rb->setKinematic(true);
  frames(10);
  for (int i = 1; i <= 50; ++i) {
    // Only sets the target for the next step. Until the frame has run, the transform still shows
    // the place of the move before, hence i - 1 below.
    rb->movePosition({-2 + 0.05f * i, 0.5f, 0});
    EXPECT_NEAR(paddle.transform().position().x, -2 + 0.05f * (i - 1), 1e-4f)
        << "the object moves with the step";
    frames(1);
  }
  EXPECT_NEAR(paddle.transform().position().x, 0.5f, 1e-4f);
  EXPECT_GT(crate.transform().position().x, 1.0f);
  rb->setKinematic(false);
  // Writing the transform places the body, which is dynamic now, 2.5 m above its resting height.
  // That fall takes about 0.7 s of the one second that follows.
  paddle.transform().setPosition({-5, 3, 0});
  frames(50);
  EXPECT_NEAR(paddle.transform().position().y, 0.5f, 0.02f) << "dynamic again: it fell";
}

TEST_F(PhysicsScene, CollisionReportsGoToBothSidesAndToTheBodysObject) {
  GameObject& ground = floor();
  auto& floorLog = ground.addComponent<Recorder>();
  GameObject& ball = scene().createObject("Ball");
  ball.transform().setPosition({0, 1, 0});
  ball.addComponent<Rigidbody>();
  auto& ballLog = ball.addComponent<Recorder>();
  // The ball's collider sits on a child; the body's object still hears it.
  GameObject& shell = scene().createObject("Shell", &ball.transform());
  shell.addComponent<SphereCollider>().setRadius(0.25f);
  auto& shellLog = shell.addComponent<Recorder>();
  frames(60);
  // The floor hears about Shell, the object that carries the collider, although the body belongs
  // to Ball.
  EXPECT_EQ(floorLog.squeezed(), "enter:Shell stay:Shell");
  EXPECT_EQ(ballLog.squeezed(), "enter:Floor stay:Floor");
  EXPECT_EQ(shellLog.squeezed(), "enter:Floor stay:Floor");

  ASSERT_EQ(ballLog.enters.size(), 1u);
  const Collision& hit = ballLog.enters[0];
  EXPECT_EQ(hit.gameObject.get(), &ground);
  EXPECT_EQ(hit.collider.get(), ground.getComponent<BoxCollider>());
  EXPECT_FALSE(hit.rigidbody);
  EXPECT_EQ(hit.thisCollider.get(), shell.getComponent<SphereCollider>());
  // A fall of 0.75 m ends at about sqrt(2 * 9.81 * 0.75) = 3.8 m/s. The value is negative as seen
  // from the ball's side.
  EXPECT_LT(hit.relativeVelocity.y, -3) << "the ball was coming down";
  ASSERT_GT(hit.contactCount, 0);
  expectNear(hit.contacts[0].normal, {0, 1, 0}, 1e-3f, "from the floor toward the ball");
  // Each side gets the same contact with the normal pointing toward itself, so the two reports
  // have opposite signs.
  expectNear(floorLog.enters[0].contacts[0].normal, {0, -1, 0}, 1e-3f, "from the ball down");
  EXPECT_EQ(floorLog.enters[0].rigidbody.get(), ball.getComponent<Rigidbody>());

  // Switched off while the contact still lasts. The jump then ends the contact, so the exit is the
  // first report that the ball's recorder has to miss.
  ballLog.setEnabled(false);
  ball.getComponent<Rigidbody>()->setVelocity({0, 5, 0});
  frames(5);
  EXPECT_EQ(floorLog.seen.back(), "exit:Shell");
  EXPECT_NE(ballLog.seen.back(), "exit:Floor") << "a disabled component hears nothing";
}

TEST_F(PhysicsScene, TriggerReportsAndChangesMadeFromInsideThem) {
  GameObject& zone = scene().createObject("Zone");
  zone.transform().setPosition({5, 0, 0});
  zone.addComponent<BoxCollider>().setSize({2, 2, 2});
  zone.getComponent<BoxCollider>()->setTrigger(true);
  auto& zoneLog = zone.addComponent<Recorder>();
  GameObject& runner = scene().createObject("Runner");
  auto& rb = runner.addComponent<Rigidbody>();
  rb.setUseGravity(false);
  runner.addComponent<SphereCollider>();
  auto& runnerLog = runner.addComponent<Recorder>();
  rb.setVelocity({5, 0, 0});
  // At 5 m/s the runner covers 10 m in these 2 s and goes right through the zone, which spans x =
  // 4 to 6, so enter, stay and exit all occur.
  frames(100);
  EXPECT_EQ(zoneLog.squeezed(), "tenter:Runner tstay:Runner texit:Runner");
  EXPECT_EQ(runnerLog.squeezed(), "tenter:Zone tstay:Zone texit:Zone");

  // A report may destroy what it was told about; the world is not mid-step.
  GameObject& ground = floor();
  ground.addComponent<Recorder>().destroyOtherOnEnter = true;
  GameObject& rock = box("Rock", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, true);
  // The plain reference must not be used once the rock has been destroyed; the Ref can still be
  // asked and then reads as empty.
  const Ref<GameObject> rockRef(&rock);
  frames(60);
  EXPECT_FALSE(rockRef) << "destroyed at the end of its landing frame";
  // The rock's collider has to be gone with it, so that this ray reaches the ground below.
  EXPECT_TRUE(physics().raycast({0, 5, 0}, {0, -1, 0})->gameObject.get() == &ground);
}

TEST_F(PhysicsScene, TriggerExitIsReportedWhenTheOtherColliderIsDisabled) {
  GameObject& site = scene().createObject("Site");
  site.addComponent<SphereCollider>().setRadius(3);
  site.getComponent<SphereCollider>()->setTrigger(true);
  auto& siteLog = site.addComponent<Recorder>();
  GameObject& bomb = box("Bomb", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
  bomb.getComponent<Rigidbody>()->setUseGravity(false);
  frames(3);
  // The bomb stays at the centre of the site, so the exit has to come from the disabling and not
  // from any movement.
  bomb.getComponent<BoxCollider>()->setEnabled(false);
  frames(3);
  EXPECT_EQ(siteLog.squeezed(), "tenter:Bomb tstay:Bomb texit:Bomb");
}

TEST_F(PhysicsScene, BodiesAddedAndRemovedAroundExistingColliders) {
  floor();
  // Built without a body, so the collider exists first and has to be taken over by the body added
  // later.
  GameObject& crate = box("Crate", {0, 3, 0}, {1, 1, 1});
  frames(10);
  EXPECT_NEAR(crate.transform().position().y, 3, 1e-6f) << "static so far";
  auto& rb = crate.addComponent<Rigidbody>();
  EXPECT_EQ(crate.getComponent<BoxCollider>()->attachedRigidbody(), &rb);
  frames(10);
  const float y = crate.transform().position().y;
  EXPECT_LT(y, 2.9f) << "the new body took the collider along";
  destroy(&rb);
  frames(20);
  // The tolerance leaves room for one more step of falling before the destroy takes effect: about
  // 2.16 * 0.02 = 0.043 m.
  EXPECT_NEAR(crate.transform().position().y, y, 0.05f) << "left static where it was";
  EXPECT_NEAR(physics().raycast({0, 10, 0}, {0, -1, 0})->point.y,
              crate.transform().position().y + 0.5f, 1e-3f);
  EXPECT_FALSE(crate.getComponent<BoxCollider>()->attachedRigidbody());

  // A collider whose object is moved under a body rides with it, and stays
  // behind when taken out again.
  GameObject& cart = box("Cart", {10, 3, 0}, {1, 1, 1}, true);
  GameObject& plank = box("Plank", {10, 3, 2}, {1, 0.2f, 1});
  plank.transform().setParent(&cart.transform());
  // The change of parent was made outside a step; one frame is allowed for the collider to join
  // the cart's body.
  frames(1);
  EXPECT_EQ(plank.getComponent<BoxCollider>()->attachedRigidbody(), cart.getComponent<Rigidbody>());
  frames(10);
  EXPECT_LT(plank.transform().position().y, 2.9f);
  plank.transform().setParent(nullptr);
  // Read right after the release. Ten frames later the plank's top, 0.1 m above its centre, still
  // has to be at this height.
  const float plankY = plank.transform().position().y;
  frames(10);
  EXPECT_FALSE(plank.getComponent<BoxCollider>()->attachedRigidbody());
  EXPECT_NEAR(physics().raycast({10, 10, 2}, {0, -1, 0})->point.y, plankY + 0.1f, 1e-3f);
}

TEST_F(PhysicsScene, ExclusionsSurviveDeactivationAndLayersFollowTheObject) {
  GameObject& ground = floor();
  GameObject& pooled = box("Pooled", {0, 0.5f, 0}, {1, 1, 1}, true);
  physics().ignoreCollision(*pooled.getComponent<Collider>(), *ground.getComponent<Collider>());
  // Off and on again with no frame in between. The exclusion belongs to the pair of components and
  // has to last through it.
  pooled.setActive(false);
  pooled.setActive(true);
  frames(60);
  // In 1.2 s an unhindered fall covers about 7 m, so any support from the floor would show
  // clearly.
  EXPECT_LT(pooled.transform().position().y, -1) << "still passes through the floor";

  // Excluded before it was ever active.
  GameObject& later = scene().createObject("Later");
  // Made inactive before its components are added, so the exclusion is set on a collider that has
  // never taken part in the world.
  later.setActive(false);
  later.transform().setPosition({3, 0.5f, 0});
  later.addComponent<Rigidbody>();
  auto& laterBox = later.addComponent<BoxCollider>();
  physics().ignoreCollision(laterBox, *ground.getComponent<Collider>());
  EXPECT_TRUE(physics().getIgnoreCollision(laterBox, *ground.getComponent<Collider>()));
  later.setActive(true);
  frames(60);
  EXPECT_LT(later.transform().position().y, -1);

  GameObject& wall = box("Wall", {0, 1, 5}, {2, 2, 1});
  EXPECT_TRUE(physics().raycast({0, 1, 0}, {0, 0, 1}, 10, layerBit(0)));
  // The move to another layer has to reach queries without a frame, and both the old and the new
  // mask are checked.
  wall.setLayer(13);
  EXPECT_FALSE(physics().raycast({0, 1, 0}, {0, 0, 1}, 10, layerBit(0)));
  EXPECT_EQ(physics().raycast({0, 1, 0}, {0, 0, 1}, 10, layerBit(13))->gameObject.get(), &wall);
  EXPECT_TRUE(physics().raycast({0, 1, 0}, {0, 0, 1}, 10)) << "default layers";
  wall.setLayer(2);
  EXPECT_FALSE(physics().raycast({0, 1, 0}, {0, 0, 1}, 10)) << "layer 2 is not a default layer";

  physics().ignoreLayerCollision(0, 13);
  // Asked in the reverse order, since the rule belongs to the pair of layers whichever comes
  // first.
  EXPECT_TRUE(physics().getIgnoreLayerCollision(13, 0));
  GameObject& guard = box("Guard", {6, 1, 0}, {1, 1, 1}, true);
  // Changed before the first frame, so the guard never gets to rest on the floor as a layer 0
  // object.
  guard.setLayer(13);
  frames(60);
  EXPECT_LT(guard.transform().position().y, -1) << "layer 13 passes through layer 0";
}

TEST_F(PhysicsScene, QueriesReturnComponents) {
  floor();
  GameObject& crate = box("Crate", {0, 0.5f, 4}, {1, 1, 1}, true);
  GameObject& head = scene().createObject("Head", &crate.transform());
  head.transform().setLocalPosition({0, 1, -0.5f});  // sticks out toward the origin
  head.addComponent<SphereCollider>().setRadius(0.3f);
  const auto hit = physics().raycast({0, 1.5f, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject.get(), &head);
  EXPECT_EQ(hit->rigidbody.get(), crate.getComponent<Rigidbody>());
  // The head's centre is at z = 4 - 0.5 = 3.5, and with a radius of 0.3 its front is at 3.2, ahead
  // of the crate's face at 3.5.
  EXPECT_NEAR(hit->distance, 3.2f, 1e-3f);
  // At a height of 0.5 the ray passes below the head, whose lowest point is at 1.2, and above the
  // floor, which leaves the crate alone.
  const auto all = physics().raycastAll({0, 0.5f, 0}, {0, 0, 1}, 10);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].collider.get(), crate.getComponent<BoxCollider>());
  const auto near = physics().overlapSphere({0, 1, 4}, 1.2f);
  EXPECT_EQ(near.size(), 3u) << "floor, crate and head, each once";
  // The capsule's axis is at z = 3 and the crate's face at 3.5, so a radius of 0.6 overlaps it by
  // 0.1.
  EXPECT_TRUE(physics().checkCapsule({0, 0.5f, 3}, {0, 1.5f, 3}, 0.6f));
  // The sphere spans heights from 0.1 to 0.9: it clears the floor and passes under the head.
  const auto swept = physics().sphereCast({0, 0.5f, 0}, 0.4f, {0, 0, 1});
  ASSERT_TRUE(swept);
  EXPECT_EQ(swept->gameObject.get(), &crate);
  EXPECT_EQ(physics().capsuleCast({0, 0.3f, 0}, {0, 1.7f, 0}, 0.2f, {0, 0, 1})->gameObject.get(),
            &head)
      << "the head is nearer";
}

TEST_F(PhysicsScene, StepsFollowTheRuntimeClock) {
  GameObject& ball = scene().createObject("Ball");
  ball.addComponent<Rigidbody>();
  ball.addComponent<SphereCollider>();
  // Frames still run at scale 0 but no fixed step may happen, so the position has to be exactly
  // unchanged.
  rt.time().setTimeScale(0);
  frames(10);
  EXPECT_EQ(ball.transform().position(), Vector3::zero()) << "no steps at time scale 0";
  rt.time().setTimeScale(1);
  rt.time().setFixedDeltaTime(0.01f);
  // The frame is as long as the new fixed step, so exactly one step runs and the speed is 9.81 *
  // 0.01 = 0.0981 m/s.
  rt.step(0.01f);
  EXPECT_NEAR(ball.getComponent<Rigidbody>()->velocity().y, -9.81f * 0.01f, 1e-5f);
}

}  // namespace
}  // namespace engine
