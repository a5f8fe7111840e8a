// The render components and the frame the render system builds from them,
// headless; and one windowed frame when a GL context can be made.

#include "engine/render/render_system.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <map>
#include <string>

#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"
#include "engine/scene/scene_file.h"

namespace engine {
namespace {

// Each test gets a new fixture and with it a new Runtime, so objects and settings never carry
// over. The runtime has no window unless a test opens one.
class RenderSystemTest : public ::testing::Test {
 protected:
  // The scene files in these tests name the render components by type, so the types are registered
  // before any test body runs.
  void SetUp() override { registerRenderTypes(); }

  // The default tag keeps a camera from becoming the main one, so a test that needs a main camera
  // passes "MainCamera".
  Camera& camera(const std::string& name, Vector3 position, std::string tag = "Untagged") {
    GameObject& o = rt.activeScene().createObject(name);
    o.setTag(std::move(tag));
    o.transform().setPosition(position);
    return o.addComponent<Camera>();
  }
  MeshRenderer& mesh(const std::string& name, Vector3 position, int layer = 0) {
    GameObject& o = rt.activeScene().createObject(name);
    o.setLayer(layer);
    o.transform().setPosition(position);
    return o.addComponent<MeshRenderer>();
  }
  RenderSystem& rs() { return rt.system<RenderSystem>(); }

  Runtime rt;
};

TEST_F(RenderSystemTest, MainCameraIsTheEnabledOneTaggedMainCamera) {
  EXPECT_EQ(Camera::main(rt), nullptr);
  // An untagged camera is not taken as a stopgap, even when it is the only one.
  Camera& other = camera("Other", {});
  EXPECT_EQ(Camera::main(rt), nullptr);
  Camera& main = camera("Eyes", {}, "MainCamera");
  EXPECT_EQ(Camera::main(rt), &main);
  // Switching off the component and switching off its object are tried separately, and either one
  // must rule the camera out.
  main.setEnabled(false);
  EXPECT_EQ(Camera::main(rt), nullptr);
  main.setEnabled(true);
  main.gameObject().setActive(false);
  EXPECT_EQ(Camera::main(rt), nullptr);
  // The first camera is still inactive here, so the newly tagged one is the only candidate.
  other.gameObject().setTag("MainCamera");
  EXPECT_EQ(Camera::main(rt), &other);
}

TEST_F(RenderSystemTest, CameraProjectsAgainstTheScreenOrItsTarget) {
  Camera& c = camera("Eyes", {0, 1.7f, 0}, "MainCamera");
  c.fieldOfView = 90;
  // Headless screens are 1280x720: at 90 degrees a point 10 m ahead and 10 m
  // up sits on the top edge.
  EXPECT_NEAR(c.worldToScreenPoint({0, 11.7f, 10}).y, 720.0f, 0.05f);
  // A point at the camera's own height and straight ahead falls in the middle of the viewport,
  // whatever the field of view.
  EXPECT_NEAR(c.worldToViewportPoint({0, 1.7f, 10}).x, 0.5f, 1e-5f);
  EXPECT_NEAR(c.aspect(), 16.0f / 9.0f, 1e-5f);
  c.transform().setRotation(Quaternion::euler(0, 90, 0));
  // The middle of a 1280x720 screen, so the ray is the camera's forward direction, which the 90
  // degree turn has moved from +z to +x.
  const CameraRay ray = c.screenPointToRay({640, 360});
  EXPECT_NEAR(ray.direction.x, 1.0f, 1e-5f);
  EXPECT_NEAR(ray.origin.y, 1.7f, 1e-5f);

  rs().setHeadlessScreenSize({640, 640});
  EXPECT_NEAR(c.aspect(), 1.0f, 1e-5f);
  // From here on the target's 256x128 counts instead of the screen's size.
  c.targetTexture = rs().createRenderTarget(256, 128);
  ASSERT_TRUE(c.targetTexture);
  EXPECT_EQ(c.pixelWidth(), 256);
  EXPECT_EQ(c.pixelHeight(), 128);
  // The camera now faces +x, so this point is straight ahead and lands in the middle of the
  // target: 256 / 2 = 128.
  EXPECT_NEAR(c.worldToScreenPoint({10, 1.7f, 0}).x, 128.0f, 0.05f);
}

TEST_F(RenderSystemTest, FrameHoldsWhatEachCameraSees) {
  Camera& world = camera("Eyes", {0, 1.7f, 0}, "MainCamera");
  // All layers but 9 here, and only layer 9 for the weapon camera, so a mesh is drawn by one of
  // the two and never by both.
  world.cullingMask = kAllLayers & ~(1u << 9);
  Camera& weapon = camera("WeaponCamera", {0, 1.7f, 0});
  // The greater depth, together with clearing only the depth buffer, makes this camera the overlay
  // on top of the world.
  weapon.depth = 1;
  weapon.clearFlags = CameraClear::DepthOnly;
  weapon.cullingMask = 1u << 9;
  weapon.fieldOfView = 40;
  Camera& map = camera("MapCamera", {0, 50, 0});
  map.depth = -1;
  map.orthographic = true;
  // A camera with a target does not go to the screen. It becomes one of the frame's texture
  // passes.
  map.targetTexture = rs().createRenderTarget(128, 128);

  MeshRenderer& box = mesh("Crate", {1, 2, 3});
  box.gameObject().transform().setLocalScale({2, 2, 2});
  box.center = {0, 0.5f, 0};
  box.size = {1, 0.5f, 1};
  box.color = Color::red().withAlpha(0.5f);
  MeshRenderer& gun = mesh("Gun", {0, 1.5f, 0.5f}, 9);
  gun.mesh = PrimitiveMesh::Cylinder;
  // Neither a disabled component nor an inactive object may reach any of the lists checked below.
  MeshRenderer& hidden = mesh("Hidden", {});
  hidden.setEnabled(false);
  mesh("Gone", {}).gameObject().setActive(false);

  const FrameDescription f = rs().buildFrame();
  ASSERT_EQ(f.world.meshes.size(), 1u);
  const MeshDraw& d = f.world.meshes[0];
  EXPECT_EQ(d.color, Color::red().withAlpha(0.5f));
  // Object scale 2 over the mesh's own centre and size.
  const Vector3 top = d.model.multiplyPoint3x4({0, 0.5f, 0});
  // The mesh's centre at 0.5 plus half its height of 0.5 puts its top at 0.75. Scaled by 2 and
  // raised by the object's 2 that is 3.5.
  EXPECT_NEAR(top.y, 2 + 2 * (0.5f + 0.25f), 1e-5f);
  // Half the width of 1, scaled by 2, is added to the object's x of 1.
  EXPECT_NEAR(d.model.multiplyPoint3x4({0.5f, 0, 0}).x, 2.0f, 1e-5f);

  ASSERT_TRUE(f.hasOverlay);
  ASSERT_EQ(f.overlay.meshes.size(), 1u);
  EXPECT_EQ(f.overlay.meshes[0].mesh, PrimitiveMesh::Cylinder);
  EXPECT_EQ(f.overlay.camera.fieldOfView, 40.0f);
  ASSERT_EQ(f.texturePasses.size(), 1u);
  EXPECT_EQ(f.texturePasses[0].target, map.targetTexture);
  // The map camera's mask was left alone, so it sees the crate and the gun on layer 9 alike.
  EXPECT_EQ(f.texturePasses[0].scene.meshes.size(), 2u);
  EXPECT_FALSE(f.texturePasses[0].scene.fog);
}

TEST_F(RenderSystemTest, LightsAndSceneSettings) {
  camera("Eyes", {}, "MainCamera");
  EXPECT_EQ(rs().buildFrame().sun.intensity, 0.0f) << "no sun: ambient only";
  GameObject& sunObj = rt.activeScene().createObject("Sun");
  // A pitch of 90 degrees turns forward straight down.
  sunObj.transform().setRotation(Quaternion::euler(90, 0, 0));
  // The type is left at its default, and such a light counts as the sun. The other one has to be
  // made a point light explicitly.
  Light& sun = sunObj.addComponent<Light>();
  sun.intensity = 0.8f;
  GameObject& flash = rt.activeScene().createObject("MuzzleLight");
  flash.transform().setPosition({0, 1, 2});
  Light& point = flash.addComponent<Light>();
  point.type = LightType::Point;
  point.range = 3;
  RenderSettings& settings = rt.activeScene().createObject("Env").addComponent<RenderSettings>();
  settings.fog = true;
  settings.fogEndDistance = 80;
  settings.skyColor = Color::blue();

  // The frame is gathered from the components as they are now, with no step needed first.
  FrameDescription f = rs().buildFrame();
  EXPECT_NEAR(f.sun.direction.y, -1.0f, 1e-5f);  // shines along its forward: down
  EXPECT_EQ(f.sun.intensity, 0.8f);
  ASSERT_EQ(f.pointLights.size(), 1u);
  EXPECT_EQ(f.pointLights[0].position, Vector3(0, 1, 2));
  EXPECT_EQ(f.pointLights[0].range, 3.0f);
  EXPECT_TRUE(f.fog.enabled);
  EXPECT_EQ(f.fog.endDistance, 80.0f);
  EXPECT_EQ(f.skyColor, Color::blue());
  // A disabled light is gone from the very next frame built, so a short flash can be made by
  // toggling the component.
  point.setEnabled(false);  // muzzle flash over
  EXPECT_TRUE(rs().buildFrame().pointLights.empty());
}

// Levels carry their own sky and sun inside them and are switched on and off
// whole; while one is on its look outranks the scene's.
TEST_F(RenderSystemTest, ALevelsSkyAndSunWinWhileItIsOn) {
  auto scene = rt.makeScene("Missions", 0);
  const char* json = R"({"name": "Missions", "objects": [
    {"name": "Eyes", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {"skyColor": "#0000ff"}}]},
    {"name": "Sun", "components": [{"type": "Light", "fields": {"intensity": 1.0}}]},
    {"name": "Dusk", "children": [
      {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {
        "priority": 1, "skyColor": "#ff0000", "fog": true, "fogColor": "#ffffff",
        "horizon": true, "horizonColor": "#ff8000"}}]},
      {"name": "Sun", "components": [{"type": "Light", "fields": {"priority": 1, "intensity": 0.5}}]},
      {"name": "Lamp", "components": [{"type": "Light", "fields": {"type": "Point", "priority": 5}}]}]},
    {"name": "Noon", "children": [
      {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {"priority": 1, "skyColor": "#00ff00"}}]},
      {"name": "Sun", "components": [{"type": "Light", "fields": {"priority": 1, "intensity": 2.0}}]}]},
    {"name": "Cellar", "children": [
      {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {"priority": 1, "skyColor": "#000000"}}]}]}
  ]})";
  const BuildResult r = buildSceneFromText(*scene, json, "missions.json");
  ASSERT_TRUE(r.ok) << r.error;
  rt.replaceActiveScene(std::move(scene));
  // The levels are looked up once and kept, so the steps below can switch them without searching
  // by name again.
  std::map<std::string, GameObject*> levels;
  for (const char* name : {"Dusk", "Noon", "Cellar"}) {
    levels[name] = rt.find(name);
    ASSERT_NE(levels[name], nullptr) << name;
    levels[name]->setActive(false);  // as the mission controller starts
  }
  // at() throws on a misspelt level, where [] would add a null pointer and then follow it.
  auto level = [&levels](const char* name, bool on) { levels.at(name)->setActive(on); };

  // The steps build on each other: a level stays on until a later step turns it off. A null level
  // changes nothing and checks the starting state.
  struct Step {
    const char* what;
    const char* level;
    bool on;
    Color sky;
    float sun;  // intensity of the sun that counts
  };
  // Dusk and Noon have the same priority, so the one switched on last wins: with both on, the sky
  // is green and the sun 2.0, and once Noon goes off, Dusk's red and 0.5 return. Cellar has
  // settings but no light, which shows that sky and sun are chosen separately: its black sky goes
  // with the scene's sun of 1.0.
  const Step steps[] = {
      {"scene-wide only", nullptr, false, Color::blue(), 1.0f},
      {"a level on", "Dusk", true, Color::red(), 0.5f},
      {"the level off again", "Dusk", false, Color::blue(), 1.0f},
      {"two levels: the latest", "Dusk", true, Color::red(), 0.5f},
      {"two levels: the latest", "Noon", true, Color::green(), 2.0f},
      {"the latest off: the other", "Noon", false, Color::red(), 0.5f},
      {"a level without a sun keeps the scene's", "Dusk", false, Color::blue(), 1.0f},
      {"a level without a sun keeps the scene's", "Cellar", true, Color::black(), 1.0f},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.level) level(s.level, s.on);
    const FrameDescription f = rs().buildFrame();
    EXPECT_EQ(f.skyColor, s.sky);
    EXPECT_EQ(f.sun.intensity, s.sun);
  }

  level("Cellar", false);
  level("Dusk", true);
  const FrameDescription dusk = rs().buildFrame();
  ASSERT_TRUE(dusk.skyHorizon);
  // The hex value 80 is 128, hence 128/255 for green.
  EXPECT_EQ(*dusk.skyHorizon, Color(1, 128 / 255.0f, 0));
  // Dusk's file asks for white fog, so this passes only if the horizon colour replaces it.
  EXPECT_EQ(dusk.fog.color, *dusk.skyHorizon) << "the fog follows the horizon";
  // The lamp's priority of 5 beats the suns' 1, yet being a point light it must stay out of that
  // contest.
  EXPECT_EQ(dusk.pointLights.size(), 1u) << "a lamp is no sun, whatever its priority";
  level("Dusk", false);
  EXPECT_FALSE(rs().buildFrame().skyHorizon) << "the scene's own sky has no horizon colour";
}

TEST_F(RenderSystemTest, ParticleSystemsStepWithScaledTime) {
  camera("Eyes", {}, "MainCamera");
  GameObject& o = rt.activeScene().createObject("Sparks");
  o.transform().setPosition({5, 0, 0});
  ParticleSystem& ps = o.addComponent<ParticleSystem>();
  // A long life and no speed keep all the particles at the emitter, so counts and positions are
  // exact.
  ps.startLifetime = 100;
  ps.startSpeed = 0;
  ps.simulationSpace = SimulationSpace::World;
  // 50 steps of 0.02 s are one second of game time.
  for (int i = 0; i < 50; ++i) rt.step(0.02f);
  EXPECT_EQ(ps.particleCount(), 10);  // 10 per second for one second
  EXPECT_TRUE(ps.isAlive());
  EXPECT_EQ(rs().lastFrame().world.billboards.size(), 10u);
  EXPECT_NEAR(rs().lastFrame().world.billboards[0].position.x, 5.0f, 1e-5f);

  // The same fifty steps at scale 0 pass no game time, so the count must stay at 10.
  rt.time().setTimeScale(0);
  for (int i = 0; i < 50; ++i) rt.step(0.02f);
  EXPECT_EQ(ps.particleCount(), 10) << "a paused game emits nothing";
  rt.time().setTimeScale(1);

  // Bursts by name, as effects code and ObjectMessages reach them.
  ps.stop();
  // A stopped system adds nothing by itself but still obeys a burst: 10 + 5 = 15.
  EXPECT_TRUE(ps.invoke("Emit", 5));
  EXPECT_EQ(ps.particleCount(), 15);
  // The field belongs to the component, and the test looks for its effect after the next step,
  // when the count falls from 15 to 12.
  ps.maxParticles = 12;
  rt.step(0.02f);
  EXPECT_EQ(ps.particleCount(), 12);
  ps.invoke("Clear");
  EXPECT_FALSE(ps.isAlive());

  GameObject& quiet = rt.activeScene().createObject("Quiet");
  // The object is off while the component is added, so playOnAwake is already false when it is
  // first activated.
  quiet.setActive(false);
  ParticleSystem& burst = quiet.addComponent<ParticleSystem>();
  burst.playOnAwake = false;
  quiet.setActive(true);
  // Half a second at the default 10 per second would have left 5 particles if the system had
  // started.
  rt.step(0.5f);
  EXPECT_EQ(burst.particleCount(), 0);
  EXPECT_FALSE(burst.isPlaying());
}

TEST_F(RenderSystemTest, LineRenderersInWorldOrObjectSpace) {
  camera("Eyes", {}, "MainCamera");
  GameObject& o = rt.activeScene().createObject("Tracer");
  o.transform().setPosition({0, 0, 10});
  LineRenderer& line = o.addComponent<LineRenderer>();
  line.setPositionCount(2);
  line.setPosition(0, {0, 0, 0});
  line.setPosition(1, {0, 0, 5});
  line.setPosition(7, {9, 9, 9});  // out of range: ignored
  // at(0) throws if the line is absent from the frame, where [0] would read past the end.
  EXPECT_EQ(rs().buildFrame().world.lines.at(0).points[1], Vector3(0, 0, 5));
  // The points now count from the object at z = 10, so 5 becomes 15.
  line.useWorldSpace = false;
  EXPECT_EQ(rs().buildFrame().world.lines.at(0).points[1], Vector3(0, 0, 15));
  // A single point makes no segment, so the line is left out of the frame.
  line.setPositionCount(1);
  EXPECT_TRUE(rs().buildFrame().world.lines.empty());
}

TEST_F(RenderSystemTest, SceneFilesSetFieldsByName) {
  auto scene = rt.makeScene("Yard", 0);
  const char* json = R"({"name": "Yard", "objects": [
    {"name": "Eyes", "tag": "MainCamera", "components": [{"type": "Camera", "fields":
      {"fieldOfView": 70, "clearFlags": "SolidColor", "backgroundColor": "#102030", "rect": [0, 0, 0.5, 1]}}]},
    {"name": "Wall", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Ramp", "color": [1, 0, 0, 0.5]}}]},
    {"name": "Lamp", "components": [{"type": "Light", "fields": {"type": "Point", "range": 4}}]},
    {"name": "Smoke", "components": [{"type": "ParticleSystem", "fields": {"simulationSpace": "World", "emissionRate": 3}}]}
  ]})";
  const BuildResult r = buildSceneFromText(*scene, json, "yard.json");
  ASSERT_TRUE(r.ok) << r.error;
  // The scene is moved into the runtime, so the objects are found through rt from here on and not
  // through the local pointer.
  rt.replaceActiveScene(std::move(scene));
  Camera* cam = Camera::main(rt);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->fieldOfView, 70.0f);
  EXPECT_EQ(cam->clearFlags, CameraClear::SolidColor);
  EXPECT_EQ(cam->rect.width, 0.5f);
  EXPECT_EQ(rt.find("Wall")->getComponent<MeshRenderer>()->mesh, PrimitiveMesh::Ramp);
  EXPECT_EQ(rt.find("Lamp")->getComponent<Light>()->type, LightType::Point);
  EXPECT_EQ(rt.find("Smoke")->getComponent<ParticleSystem>()->simulationSpace,
            SimulationSpace::World);

  // A bad name is an error that says what would have been right.
  auto bad = rt.makeScene("Bad", 1);
  const BuildResult e = buildSceneFromText(
      *bad,
      R"({"name": "Bad", "objects": [{"name": "Wall", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Cube"}}]}]})",
      "bad.json");
  EXPECT_FALSE(e.ok);
  // The message has to give the file, the field, an accepted name and the rejected one, so that
  // the scene file can be mended from the message alone.
  EXPECT_NE(e.error.find("bad.json"), std::string::npos) << e.error;
  EXPECT_NE(e.error.find("mesh"), std::string::npos) << e.error;
  EXPECT_NE(e.error.find("\"Box\""), std::string::npos) << e.error;
  EXPECT_NE(e.error.find("\"Cube\""), std::string::npos) << e.error;
}

TEST_F(RenderSystemTest, HeadlessDrawsNothingAndSaysSo) {
  camera("Eyes", {}, "MainCamera");
  // The starting text does not contain the expected words, so a callback that never runs fails the
  // test as well.
  std::string result = "not called";
  rs().requestScreenshot("/tmp/never.png", [&](const std::string& e) { result = e; });
  rt.step(0.02f);
  EXPECT_NE(result.find("no window"), std::string::npos) << result;
  EXPECT_EQ(rs().window(), nullptr);
}

TEST_F(RenderSystemTest, WindowedFrameIsDrawnAndCaptured) {
  WindowSettings s;
  s.vsync = false;
  // A driver set in the environment is respected, and otherwise the offscreen one is used.
  if (!std::getenv("SDL_VIDEODRIVER")) s.videoDriver = "offscreen";
  std::string error;
  if (!rs().openWindow(s, error)) GTEST_SKIP() << "no GL context can be made here: " << error;
  Camera& c = camera("Eyes", {0, 1.7f, 0}, "MainCamera");
  // A solid black background and an unlit box leave no sky or light in the colours, so the pixels
  // can be compared exactly.
  c.clearFlags = CameraClear::SolidColor;
  c.backgroundColor = Color::black();
  MeshRenderer& box = mesh("Box", {0, 1.7f, 4});
  box.lit = false;
  box.color = Color::green();
  // The command sets only a size and a colour. With its position left at the default, the square
  // has to appear in the bottom left corner.
  rs().setUiSource([](std::vector<UiDrawCommand>& out) {
    UiDrawCommand corner;
    corner.size = {50, 50};
    corner.color = Color::red();
    out.push_back(corner);
  });
  const std::string path = ::testing::TempDir() + "render_system_shot.png";
  std::string shotError = "not called";
  // The request is made before the step, because it is the frame drawn by that step that gets
  // saved.
  rs().requestScreenshot(path, [&](const std::string& e) { shotError = e; });
  rt.step(0.02f);
  EXPECT_EQ(shotError, "");
  EXPECT_EQ(rs().screenSize(), Vector2(1280, 720));
  // The screenshot is the frame before it was shown.
  int w = 0, h = 0, n = 0;
  // The last argument asks for four channels whatever the file holds, which is why the offsets
  // below multiply by 4. n only receives the file's own count.
  unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  // The decoded rows run from the top down, while the UI is placed from the bottom. Pixel (10,
  // 710) is at (710 * 1280 + 10) * 4 and lies 10 rows above the lower edge, inside the 50 pixel
  // square.
  auto rgb = [&](int x, int yFromTop) {
    const unsigned char* p = png + (static_cast<size_t>(yFromTop) * w + x) * 4;
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
  };
  EXPECT_EQ(rgb(640, 360), Color::green());
  EXPECT_EQ(rgb(10, 710), Color::red());  // bottom-left corner on screen
  EXPECT_EQ(rgb(1200, 20), Color::black());
  // The pixels were allocated by stb_image and have to be freed by it, after the last call to
  // rgb(), which reads them.
  stbi_image_free(png);
  std::remove(path.c_str());
  rs().closeWindow();
  // With the window closed the size comes from the headless default again.
  EXPECT_EQ(rs().screenSize(), Vector2(1280, 720));
}

}  // namespace
}  // namespace engine
