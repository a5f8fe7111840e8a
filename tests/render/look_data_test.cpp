// The look's data and switches, headless: the material file and its errors,
// materials named in scene files, the graphics setting, and a blast's flash
// and jolt in the frames the render system builds.

#include <gtest/gtest.h>

#include <set>

#include "engine/core/runtime.h"
#include "engine/render/burst_flash.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_system.h"
#include "engine/render/surface_material.h"
#include "engine/scene/scene_file.h"

namespace engine {
namespace {

// Each bad entry follows one good entry. Entries are counted from 0, so the messages speak of
// material 1.
TEST(MaterialLibrary, BadEntriesAreNamedAndLeftOutTheRestLoad) {
  struct Case {
    const char* entry;
    const char* error;  // part of the message
  };
  const Case cases[] = {
      {R"({"pattern": "Brick"})", "material 1: no 'name'"},
      {R"({"name": "x", "pattern": "Bricks"})", "material 1: 'pattern': expected one of"},
      {R"({"name": "x", "color": "blue"})", "material 1: 'color'"},
      {R"({"name": "x", "scale": 0})", "material 1: 'scale': expected a number above 0"},
      {R"({"name": "x", "shine": 1})", "material 1: 'shine': unknown key"},
      {R"({"name": "brick"})", "material 1: 'brick' is named twice"},
      {R"(7)", "material 1: expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    std::vector<std::string> errors;
    // The text is left open after the comma; the case's entry and the closing brackets complete
    // it.
    const std::string json = std::string(R"({"materials": [{"name": "brick", "pattern": "Brick",
        "color": "#904030", "secondary": "#b0a890", "scale": 2}, )") +
                             c.entry + "]}";
    const MaterialLibrary lib = MaterialLibrary::parse(json, "mats.json", errors);
    // One fault gives one message, with no follow-up errors from the same entry. The check also
    // guards the index below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(std::string("mats.json: ") + c.error), std::string::npos) << errors[0];
    ASSERT_EQ(lib.all().size(), 1u) << "the good entry stays";
    // Safe to dereference after the size check. In the case of the repeated name, the pattern and
    // the scale of 2 show that the first entry was kept, as the second has neither.
    EXPECT_EQ(lib.find("brick")->pattern, SurfacePattern::Brick);
    EXPECT_FLOAT_EQ(lib.find("brick")->scale, 2.0f);
  }
  std::vector<std::string> errors;
  // Here the outer shape is wrong, not an entry, so the message tells what the file should look
  // like.
  MaterialLibrary::parse(R"({"stuff": []})", "mats.json", errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("expected {\"materials\""), std::string::npos);
}

TEST(MaterialLibrary, TheGamesFileLoadsWholeAndUsesEveryPattern) {
  const MaterialLibrary& lib = MaterialLibrary::shared();
  std::set<SurfacePattern> used;
  for (const SurfaceMaterial& m : lib.all()) used.insert(m.pattern);
  EXPECT_GE(lib.all().size(), 20u);
  // The set keeps each pattern once however many materials share it. A new pattern raises the
  // expected size, so this fails until some material in the file uses it.
  EXPECT_EQ(used.size(), static_cast<size_t>(kSurfacePatternCount - 1)) << "all but Flat";
}

TEST(MaterialLibrary, SceneFilesNameMaterialsAndAnUnknownOneFailsTheLoad) {
  registerRenderTypes();
  Runtime rt;
  auto scene = rt.makeScene("Walls", 0);
  // A misspelt name fails the build instead of falling back to a plain look, and the message leads
  // to the object, the component and the field.
  const BuildResult bad = buildSceneFromText(*scene, R"({"objects": [{"name": "Wall",
      "components": [{"type": "MeshRenderer", "fields": {"material": "brik"}}]}]})",
                                             "walls.json");
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("object 'Wall' component 'MeshRenderer' field 'material'"),
            std::string::npos)
      << bad.error;
  EXPECT_NE(bad.error.find("no material named \"brik\""), std::string::npos) << bad.error;

  const BuildResult good = buildSceneFromText(*scene, R"({"objects": [{"name": "Wall",
      "components": [{"type": "MeshRenderer", "fields": {"material": "brick", "color": [1, 1, 1, 0.5]}}]}]})",
                                              "walls.json");
  ASSERT_TRUE(good.ok) << good.error;
  // The scene was built on the side; rt.find() sees its objects once it is the active one.
  rt.replaceActiveScene(std::move(scene));
  GameObject* wall = rt.find("Wall");
  ASSERT_NE(wall, nullptr);
  const MeshDraw d = wall->getComponent<MeshRenderer>()->draw();
  const SurfaceMaterial& brick = *MaterialLibrary::shared().find("brick");
  EXPECT_EQ(d.pattern, SurfacePattern::Brick);
  // The tint multiplies, so white leaves the material's colour as it is, and the alpha of 0.5
  // carries through.
  EXPECT_FLOAT_EQ(d.color.r, brick.color.r) << "a white renderer shows the material's colours";
  EXPECT_FLOAT_EQ(d.color.a, 0.5f)
      << "the renderer's colour tints: a fading mark stays see-through";
  EXPECT_FLOAT_EQ(d.secondary.g, brick.secondary.g);
}

TEST(RenderQuality, TheProfileKeyTurnsShadowsAndOcclusionOffAndNothingElse) {
  SettingsStore store = SettingsStore::inMemory();
  EXPECT_EQ(renderFeaturesFrom(store), RenderFeatures{}) << "everything on by default";
  store.setInt(kRenderShadowsKey, 0);
  const RenderFeatures off = renderFeaturesFrom(store);
  EXPECT_FALSE(off.shadows);
  EXPECT_FALSE(off.occlusion);
  EXPECT_TRUE(off.surfaces && off.skyDome);
  // Replaces the number under the same key. The text is not read as 0; a value of the wrong type
  // falls back to the default, which is on.
  store.setString(kRenderShadowsKey, "0");
  EXPECT_EQ(renderFeaturesFrom(store), RenderFeatures{}) << "a text is not the setting";

  registerRenderTypes();
  Runtime rt;
  rt.system<RenderSystem>().setFeatures(off);
  // The features travel with the frame description, so the setting can be checked without a window
  // or anything drawn.
  EXPECT_EQ(rt.system<RenderSystem>().buildFrame().features, off);
}

// The blast sits at the origin. The eye is first about 6.2 away (6 back, 1.7 up) and later about
// 40, so only the distance differs between the two bursts.
TEST(BurstFlashTest, ABurstFlashesALightAndJoltsOnlyANearCamera) {
  registerRenderTypes();
  Runtime rt;
  GameObject& eye = rt.activeScene().createObject("Eye");
  eye.setTag("MainCamera");
  eye.transform().setPosition({0, 1.7f, -6});
  eye.addComponent<Camera>();
  GameObject& blast = rt.activeScene().createObject("Blast");
  ParticleSystem& fire = blast.addComponent<ParticleSystem>();
  // Off, so that no particles come before emit() and the empty check below holds.
  fire.playOnAwake = false;
  BurstFlash& flash = blast.addComponent<BurstFlash>();
  flash.trigger = &fire;
  constexpr float kFrame = 1.0f / 60.0f;
  rt.step(kFrame);
  rt.step(kFrame);
  // Used only until the next step. The later checks ask for lastFrame() again, so they don't
  // depend on what this reference shows afterwards.
  const FrameDescription& f = rt.system<RenderSystem>().lastFrame();
  EXPECT_TRUE(f.pointLights.empty()) << "nothing before the burst";
  EXPECT_EQ(f.world.camera.position, eye.transform().position());

  fire.emit(10);
  rt.step(kFrame);
  rt.step(kFrame);
  ASSERT_EQ(rt.system<RenderSystem>().lastFrame().pointLights.size(), 1u);
  EXPECT_EQ(rt.system<RenderSystem>().lastFrame().pointLights[0].position, Vector3::zero());
  // The jolt is looked for in the frame's camera, because it is added to the view being drawn and
  // not to the object's transform. Moving the transform would leave the player's aim and position
  // changed.
  EXPECT_GT(
      (rt.system<RenderSystem>().lastFrame().world.camera.position - eye.transform().position())
          .magnitude(),
      0.001f)
      << "the view jolts";
  EXPECT_EQ(eye.transform().position(), (Vector3{0, 1.7f, -6})) << "the camera itself stays put";
  while (rt.time().time() < 1.0f) rt.step(kFrame);
  EXPECT_TRUE(rt.system<RenderSystem>().lastFrame().pointLights.empty()) << "the flash is over";

  eye.transform().setPosition({0, 1.7f, -40});  // beyond the shake's reach
  // The same component flashes again on a second burst, so it is not used up by the first.
  fire.emit(10);
  rt.step(kFrame);
  rt.step(kFrame);
  EXPECT_EQ(rt.system<RenderSystem>().lastFrame().pointLights.size(), 1u);
  // Exact equality: out of reach the view gets no jolt at all, not just a weak one, while the
  // light is still there.
  EXPECT_EQ(rt.system<RenderSystem>().lastFrame().world.camera.position,
            eye.transform().position());
}

}  // namespace
}  // namespace engine
