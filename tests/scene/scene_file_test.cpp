/*
 * Builds object trees from JSON scene text and template files, then checks what was set, what woke
 * and what the error texts say. The probe component Gate lists in reflect the keys the JSON may
 * use, and its awake writes to the shared g_awakes list, which SetUp empties before each test.
 * Template files go into a temporary folder that the fixture also makes the data folder. A scene
 * from makeScene sleeps until replaceActiveScene takes it, while other tests build straight into
 * the active scene. The SceneManager test steps the runtime, because a requested load takes effect
 * only during a step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/binding.h"
#include "engine/core/component.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

// Object names in the order their Gates woke. It is a global that outlives a test, so names left
// over from one would spoil the order check of the next.
std::vector<std::string> g_awakes;

class Gate : public Component {
  KESTREL_COMPONENT(Gate)

 public:
  // The defaults differ from the values in the JSON texts, so a field the build failed to set
  // shows up as a mismatch.
  float speed = 1;
  int hits = 0;
  std::vector<Vector3> stops;
  Ref<GameObject> partner;
  Ref<Gate> other;
  OperationBinding onOpen;
  // Captured inside awake, since a check after the build could not tell a reference set before
  // waking from one set later. Like `opened`, it is not listed in reflect, so scene files cannot
  // set it.
  bool partnerSetAtAwake = false;
  int opened = 0;

  static void reflect(TypeBuilder& t) {
    // These strings are the names the JSON texts use under "fields" and "operation", and they
    // reappear in the expected error messages. Renaming one here means changing those texts too.
    t.field("speed", &Gate::speed)
        .field("hits", &Gate::hits)
        .field("stops", &Gate::stops)
        .field("partner", &Gate::partner)
        .field("other", &Gate::other)
        .field("onOpen", &Gate::onOpen)
        .operation("open", &Gate::open);
  }
  // Adds instead of assigning, so a binding that fired twice with 3 would leave 6 and fail the
  // check.
  void open(int times) { opened += times; }

 protected:
  void awake() override {
    g_awakes.push_back(name());
    partnerSetAtAwake = static_cast<bool>(partner);
  }
};

// A fresh folder with a templates/ subfolder and a way to write files into it.
class TempDir {
 public:
  // An ofstream does not create missing folders, so without this a write to "templates/x.json"
  // would fail silently.
  TempDir() { std::filesystem::create_directories(dir_.path() / "templates"); }
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. An existing file of that name is replaced.
    std::ofstream(dir_.path() / name) << text;
    return dir_.path() / name;
  }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  // Qualified because the plain name would mean the enclosing class.
  test_support::TempDir dir_;
};

class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_awakes.clear();
    // The JSON names component types by text, so Gate has to be in the registry before any build.
    // The registry is global and this runs for every test, so the call has to bear repeating.
    TypeRegistry::global().ensure<Gate>();
  }
  Runtime rt;
  // Must stay declared before dataDir, whose initializer reads this path; members are built in
  // declaration order and destroyed in reverse.
  TempDir dir;
  // Scenes and templates are read only from inside the data folder.
  test_support::ScopedEnv dataDir{"KESTREL_DATA_DIR", dir.path().string()};
};

// A refers to "b" before the text reaches it, so references can only be resolved once all objects
// exist. The same {"ref": "b"} form fills a GameObject reference in `partner` and a component
// reference in `other`.
constexpr const char* kScene = R"({
  "name": "Yard",
  "objects": [
    {"id": "a", "name": "A", "tag": "Player", "layer": 11, "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Gate", "fields": {"speed": 2.5, "stops": [[0,0,0],[1,0,0]],
                     "partner": {"ref": "b"}, "other": {"ref": "b"},
                     "onOpen": {"target": {"ref": "b"}, "component": "Gate", "operation": "open", "arg": 3}}}],
     "children": [{"name": "Hidden", "active": false, "components": [{"type": "Gate"}]}]},
    {"id": "b", "name": "B", "components": [{"type": "Gate", "enabled": false}]}
  ]
})";

TEST_F(SceneFileTest, BuildsObjectsFieldsReferencesAndBindings) {
  auto scene = rt.makeScene("Yard", 0);
  const BuildResult r = buildSceneFromText(*scene, kScene, "yard.json");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(g_awakes.empty()) << "nothing wakes before the scene is live";
  // Ownership moves to the runtime and the local pointer is empty from here on, so the objects are
  // looked up through rt.
  rt.replaceActiveScene(std::move(scene));
  // B's Gate has "enabled": false and still wakes; what keeps a component asleep here is an
  // inactive object, as with Hidden.
  EXPECT_EQ(g_awakes, (std::vector<std::string>{"A", "B"})) << "inactive children do not wake";

  GameObject* a = rt.find("A");
  GameObject* b = rt.find("B");
  ASSERT_TRUE(a && b);
  Gate* ga = a->getComponent<Gate>();
  EXPECT_EQ(ga->speed, 2.5f);
  EXPECT_EQ(ga->stops.size(), 2u);
  EXPECT_TRUE(ga->partnerSetAtAwake) << "references are set before any awake";
  EXPECT_EQ(ga->other.get(), b->getComponent<Gate>());
  EXPECT_EQ(a->layer(), 11);
  EXPECT_TRUE(a->compareTag("Player"));
  // A yaw of 90 degrees turns forward onto +x. The tolerance absorbs the rounding of the rotation.
  EXPECT_NEAR(a->transform().forward().x, 1, 1e-4f);
  EXPECT_FALSE(b->getComponent<Gate>()->enabled());
  // The binding runs `open` with 3 on B's Gate, taking `opened` from 0 to 3, although that
  // component is disabled.
  EXPECT_TRUE(ga->onOpen.call());
  EXPECT_EQ(b->getComponent<Gate>()->opened, 3);
  // Null does not mean Hidden was left out of the build: an inactive object is not found this way.
  // The derivation test below reaches one through transform().find instead.
  EXPECT_EQ(rt.find("A/Hidden"), nullptr);
}

TEST_F(SceneFileTest, ErrorsNameTheFileObjectComponentAndFieldAndBuildNothing) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // Each text holds one mistake. The expected strings are fragments, some starting at the file
  // name and some only the tail, and nested objects are named by path, as in 'A/B' for child B of
  // A.
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Gate", "fields": {"sped": 1}}]}]})",
       "bad.json: object 'A' component 'Gate': unknown field 'sped'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Gate", "fields": {"speed": "fast"}}]}]})",
       "bad.json: object 'A' component 'Gate' field 'speed': expected a number, got text"},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})",
       "bad.json: object 'A/B': unknown component type 'Nope'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Gate", "fields": {"partner": {"ref": "zz"}}}]}]})",
       "field 'partner': no object with id 'zz'"},
      {R"({"objects": [{"id": "x", "name": "A", "components": [{"type": "Gate",
          "fields": {"onOpen": {"target": {"ref": "x"}, "operation": "shut"}}}]}]})",
       "has no component with an operation 'shut'"},
      {R"({"objects": [{"name": "A", "colour": 1}]})", "unknown key 'colour'"},
      {R"({"objects": [{"name": "A", "layer": 40}]})", "\"layer\" must be a whole number 0..31"},
      {R"({"objects": [ {"name": "A"} )", "bad.json: [json.exception.parse_error"},
  };
  for (const Case& c : cases) {
    // A new scene for each case, so the object count below starts at zero and cannot be hidden by
    // an earlier case.
    auto scene = rt.makeScene("bad", 0);
    const BuildResult r = buildSceneFromText(*scene, c.json, "bad.json");
    EXPECT_FALSE(r.ok) << c.json;
    // A substring search, because the full message carries more, such as the JSON parser's own
    // position details after the fragment.
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << "got: " << r.error;
    EXPECT_EQ(scene->objectCount(), 0u) << "a failed build leaves nothing behind";
  }
}

TEST_F(SceneFileTest, TemplatesInstantiateWithOverridesAndLocalIds) {
  // The root refers to its own id "self". Two instances of this file therefore carry the same id,
  // which is what the partner checks on G1 and G2 are about.
  dir.write("templates/guard.json", R"({"object": {"id": "self", "name": "Guard", "layer": 13,
      "components": [{"type": "Gate", "fields": {"speed": 4, "partner": {"ref": "self"}}}],
      "children": [{"name": "Head", "tag": "EnemyHead", "components": [{"type": "Gate", "fields": {"hits": 1}}]}]}})");
  // G1 changes its Head through an override path relative to the instance's root, while G2 changes
  // only its name and so shows the template's own values.
  const std::string scene = R"({"objects": [
      {"id": "post", "name": "Post"},
      {"template": ")" + (dir.path() / "templates/guard.json").string() +
                            R"(", "name": "G1", "position": [5, 0, 0],
       "overrides": [{"path": "Head", "component": "Gate", "fields": {"hits": 7, "partner": {"ref": "post"}}}]},
      {"template": ")" + (dir.path() / "templates/guard.json").string() +
                            R"(", "name": "G2"}]})";
  // Building into the active scene needs no replaceActiveScene; the objects can be found as soon
  // as the call returns.
  const BuildResult r = buildSceneFromText(rt.activeScene(), scene, "s.json");
  ASSERT_TRUE(r.ok) << r.error;
  GameObject* g1 = rt.find("G1");
  GameObject* g2 = rt.find("G2");
  ASSERT_TRUE(g1 && g2);
  // The placing entry gives no layer, so 13 comes from the template, while the position comes from
  // the entry.
  EXPECT_EQ(g1->layer(), 13);
  EXPECT_EQ(g1->transform().position().x, 5);
  EXPECT_EQ(g1->getComponent<Gate>()->partner.get(), g1)
      << "ids inside a template name that instance";
  EXPECT_EQ(g2->getComponent<Gate>()->partner.get(), g2);
  // The override's "post" is an id of the scene text, not of the template, so references in an
  // override resolve among the ids of the file that wrote it. Hits goes from 1 to 7 here and stays
  // 1 on G2's Head.
  Gate* head1 = rt.find("G1/Head")->getComponent<Gate>();
  EXPECT_EQ(head1->hits, 7);
  EXPECT_EQ(head1->partner.get(), rt.find("Post"));
  EXPECT_EQ(rt.find("G2/Head")->getComponent<Gate>()->hits, 1);

  // The same template placed from code. It states no position, so z = 9 can only come from the
  // argument, and the new object is returned in `root`.
  const BuildResult made =
      instantiateTemplate(rt.activeScene(), dir.path() / "templates/guard.json", Vector3{0, 0, 9},
                          Quaternion::identity());
  ASSERT_TRUE(made.ok) << made.error;
  EXPECT_EQ(made.root->transform().position().z, 9);
  EXPECT_TRUE(made.root->activeInHierarchy());
}

// A data folder given relative to the working directory: a path already made by dataPath
// is not put under the folder a second time (health bars and dead bodies went missing).
TEST_F(SceneFileTest, ARelativeDataFolderFindsTemplatesThroughDataPath) {
  dir.write("templates/mark.json", R"({"object": {"name": "Mark"}})");
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end; otherwise later tests would run from the temporary folder's parent.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path().parent_path());
  {
    // Hides the fixture's absolute setting for this block only. From the parent folder, the bare
    // folder name is a valid relative path.
    test_support::ScopedEnv relative{"KESTREL_DATA_DIR", dir.path().filename().string()};
    const BuildResult made = instantiateTemplate(rt.activeScene(), dataPath("templates/mark.json"));
    // EXPECT and not ASSERT: a failed ASSERT would leave the test at once and skip restoring the
    // working directory.
    EXPECT_TRUE(made.ok) << made.error;
    // With a data folder "tmp", both sides must be tmp/templates/mark.json, and not
    // tmp/tmp/templates/mark.json on the left.
    EXPECT_EQ(dataPath(dataPath("templates/mark.json").string()), dataPath("templates/mark.json"));
  }
  std::filesystem::current_path(before);
}

TEST_F(SceneFileTest, OverridesAddChildrenUnderATemplatesObjects) {
  dir.write("templates/rig.json", R"({"object": {"name": "Rig", "children": [
      {"name": "Eyes", "children": [{"name": "Holder"}]}]}})");
  dir.write("templates/gun.json",
            R"({"object": {"name": "Gun", "components": [{"type": "Gate"}]}})");
  // The added child is itself a template with overrides of its own. Its override has no "path", so
  // it applies to the gun's root, and "door" is found in the scene text although it is used two
  // templates deep.
  const std::string scene = R"({"objects": [
      {"id": "door", "name": "Door"},
      {"template": ")" + (dir.path() / "templates/rig.json").string() +
                            R"(", "name": "Player",
       "overrides": [{"path": "Eyes/Holder", "children": [
         {"template": ")" + (dir.path() / "templates/gun.json").string() +
                            R"(", "name": "Pistol",
          "overrides": [{"component": "Gate", "fields": {"partner": {"ref": "door"}}}]}]}]}]})";
  const BuildResult r = buildSceneFromText(rt.activeScene(), scene, "s.json");
  ASSERT_TRUE(r.ok) << r.error;
  GameObject* gun = rt.find("Player/Eyes/Holder/Pistol");
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->getComponent<Gate>()->partner.get(), rt.find("Door"));

  // The children list is empty, so the error must come from the path lookup alone and not from
  // adding something.
  const BuildResult bad = buildSceneFromText(
      rt.activeScene(),
      R"({"objects": [{"template": ")" + (dir.path() / "templates/rig.json").string() +
          R"(", "overrides": [{"path": "Eyes/Nowhere", "children": []}]}]})",
      "bad.json");
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("override path 'Eyes/Nowhere' names no child"), std::string::npos)
      << bad.error;
}

TEST_F(SceneFileTest, TemplatesDeriveFromABaseAndStateOnlyWhatDiffers) {
  // The root's `partner` names a grandchild by id. That link has to survive two derivations, in
  // files that never mention "flash".
  dir.write("templates/gun.json", R"({"object": {"name": "Gun", "layer": 31,
      "components": [{"type": "Gate", "fields": {"speed": 2, "hits": 1, "partner": {"ref": "flash"}}}],
      "children": [{"name": "Model", "children": [
        {"id": "flash", "name": "Flash", "active": false, "position": [0, 0, 0.5]}]}]}})");
  // Overrides on one object may be split: Flash is moved and switched on by its path, while Scope
  // goes in under Model, placed ahead of Flash by "before".
  dir.write("templates/carbine.json",
            R"({"object": {"template": "templates/gun.json", "name": "Carbine",
      "overrides": [{"component": "Gate", "fields": {"speed": 3}},
                    {"path": "Model/Flash", "position": [0, 0.1, 0.4], "active": true},
                    {"path": "Model", "before": "Flash",
                     "children": [{"name": "Scope", "components": [{"type": "Gate"}]}]}]}})");
  dir.write("templates/short_carbine.json", R"({"object": {"template": "templates/carbine.json",
      "name": "Short", "overrides": [{"component": "Gate", "fields": {"hits": 5}}]}})");
  // Values are applied from the base outwards. Speed goes 2, then 3 in carbine; hits goes 1, then
  // 5 in short_carbine, then 9 in this text. The plain gun beside it shows whether deriving
  // altered the base.
  const BuildResult r = buildSceneFromText(rt.activeScene(), R"({"objects": [
      {"template": "templates/short_carbine.json", "position": [1, 0, 0],
       "overrides": [{"component": "Gate", "fields": {"hits": 9}}]},
      {"template": "templates/gun.json"}]})",
                                           "s.json");
  ASSERT_TRUE(r.ok) << r.error;
  GameObject* shortGun = rt.find("Short");
  ASSERT_NE(shortGun, nullptr);
  const Gate* gate = shortGun->getComponent<Gate>();
  EXPECT_EQ(gate->speed, 3) << "the derived template's override";
  EXPECT_EQ(gate->hits, 9) << "the placing file has the last word";
  EXPECT_EQ(gate->partner.get(), rt.find("Short/Model/Flash")) << "the base's ids reach the base";
  // Stated only in gun.json and carried unchanged through both derived templates.
  EXPECT_EQ(shortGun->layer(), 31);
  EXPECT_EQ(shortGun->transform().position().x, 1);
  GameObject* flash = rt.find("Short/Model/Flash");
  EXPECT_TRUE(flash->activeSelf());
  // Local, because the weapon itself stands at x = 1 and the override's position is relative to
  // Model.
  EXPECT_FLOAT_EQ(flash->transform().localPosition().y, 0.1f);
  ASSERT_NE(rt.find("Short/Model/Scope"), nullptr);
  EXPECT_EQ(rt.find("Short/Model/Scope")->transform().siblingIndex(), 0) << "in front of Flash";
  const GameObject* plain = rt.find("Gun");
  EXPECT_EQ(plain->getComponent<Gate>()->speed, 2) << "the base itself is unchanged";
  // Flash is inactive in the base, so it is reached through its parent's transform rather than
  // rt.find.
  EXPECT_FALSE(plain->transform().find("Model/Flash")->gameObject().activeSelf());
  EXPECT_EQ(rt.find("Gun/Model/Scope"), nullptr);

  // 1e39 fits a double but not a float, whose largest value is about 3.4e38, so it must be refused
  // rather than become infinity. The expected error is about this override, the first of the two
  // bad ones.
  dir.write("templates/bad_carbine.json", R"({"object": {"template": "templates/gun.json",
      "overrides": [{"path": "Model/Flash", "position": [0, 1e39, 0]},
                    {"component": "Gate", "fields": {"speed": "fast"}}]}})");
  dir.write("templates/bad_field.json", R"({"object": {"template": "templates/gun.json",
      "overrides": [{"component": "Gate", "fields": {"speed": "fast"}}]}})");
  dir.write("templates/self.json", R"({"object": {"template": "templates/self.json"}})");
  dir.write("templates/bad_before.json", R"({"object": {"template": "templates/gun.json",
      "overrides": [{"path": "Model", "before": "Nowhere", "children": [{"name": "X"}]}]}})");
  struct Case {
    const char* templatePath;
    std::string expected;
  };
  // The message names the template at fault, not bad.json that places it. 'Gun' is the name
  // inherited from the base, and override '' stands for the root. A cycle is shown as the chain of
  // files, so a template deriving from itself appears twice.
  const Case cases[] = {
      {"templates/bad_field.json", (dir.path() / "templates/bad_field.json").string() +
                                       ": object 'Gun' override '' component 'Gate' field 'speed': "
                                       "expected a number, got text"},
      {"templates/bad_carbine.json",
       (dir.path() / "templates/bad_carbine.json").string() +
           ": object 'Gun' override 'Model/Flash' position: 1e+39 is outside the range"},
      {"templates/self.json",
       "templates form a cycle: " + (dir.path() / "templates/self.json").string() + " -> " +
           (dir.path() / "templates/self.json").string()},
  };
  for (const Case& c : cases) {
    auto scene = rt.makeScene("bad", 0);
    const BuildResult bad = buildSceneFromText(
        *scene, std::string(R"({"objects": [{"template": ")") + c.templatePath + R"("}]})",
        "bad.json");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find(c.expected), std::string::npos) << bad.error;
  }
}

// What a reader of a template's figures gets is what building it sets: along
// the derivation, on the root's first component of the type.
TEST_F(SceneFileTest, ATemplatesResolvedFieldsAreTheOnesABuildSets) {
  // Model carries a Gate too, with speed 7. A reader that searched children would mix up the two.
  dir.write("templates/gun.json", R"({"object": {"name": "Gun",
      "components": [{"type": "Gate", "fields": {"speed": 2, "hits": 1}}],
      "children": [{"name": "Model", "components": [{"type": "Gate", "fields": {"speed": 7}}]}]}})");
  // The second override changes hits on Model's Gate only, so the root's must stay 1.
  dir.write("templates/carbine.json", R"({"object": {"template": "templates/gun.json",
      "overrides": [{"component": "Gate", "fields": {"speed": 3}},
                    {"path": "Model", "component": "Gate", "fields": {"hits": 8}}]}})");
  // Adds a second Gate to the root, with speed 40. The first one still comes from gun.json, so the
  // resolved figures are speed 3 and hits 5.
  dir.write("templates/short.json", R"({"object": {"template": "templates/carbine.json",
      "components": [{"type": "Gate", "fields": {"speed": 40}}],
      "overrides": [{"path": "", "component": "Gate", "fields": {"hits": 5}}]}})");
  for (const char* file :
       {"templates/gun.json", "templates/carbine.json", "templates/short.json"}) {
    SCOPED_TRACE(file);
    const TemplateFields t = resolvedTemplateFields(file, "Gate");
    ASSERT_TRUE(t.ok) << t.error;
    ASSERT_TRUE(t.found);
    const BuildResult built = instantiateTemplate(rt.activeScene(), file);
    ASSERT_TRUE(built.ok) << built.error;
    // Read from this build's own root: every round leaves its object in the active scene, and all
    // of them are named Gun.
    const Gate* gate = built.root->getComponent<Gate>();
    EXPECT_EQ(t.fields.at("speed").asNumber(), gate->speed);
    EXPECT_EQ(t.fields.at("hits").asNumber(), gate->hits);
  }
  // The loop only compares reader and build with each other; this fixed number catches both being
  // wrong in the same way.
  EXPECT_EQ(resolvedTemplateFields("templates/short.json", "Gate").fields.at("hits").asNumber(), 5);

  dir.write("templates/plain.json", R"({"object": {"name": "Plain"}})");
  dir.write("templates/loop.json", R"({"object": {"template": "templates/loop.json"}})");
  // A template without the component is a valid answer, ok but not found, and must stay distinct
  // from a file that could not be resolved.
  const TemplateFields none = resolvedTemplateFields("templates/plain.json", "Gate");
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.found);
  // Three ways to fail: a cycle, a file that was not written, and a path leaving the data folder.
  // Each error has to contain at least the bare file name.
  for (const char* bad : {"templates/loop.json", "templates/missing.json", "../outside.json"}) {
    const TemplateFields t = resolvedTemplateFields(bad, "Gate");
    EXPECT_FALSE(t.ok) << bad;
    EXPECT_NE(t.error.find(std::filesystem::path(bad).filename().string()), std::string::npos)
        << t.error;
  }
}

TEST_F(SceneFileTest, BuildListLoadsByNameCaseInsensitivelyAndAsynchronously) {
  dir.write("boot.json", R"({"name": "Boot", "objects": [{"name": "BootThing"}]})");
  dir.write(
      "menu.json",
      R"({"name": "MainMenu", "objects": [{"name": "Menu", "components": [{"type": "Gate"}]}]})");
  dir.write("play.json", R"({"name": "Gameplay", "objects": [{"name": "Level"}]})");
  dir.write("broken.json",
            R"({"name": "Broken", "objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
  SceneManager& sm = rt.system<SceneManager>();
  // Scenes are looked up by the "name" inside each file, not by file name: play.json is found as
  // Gameplay. Its place in this list is its index, here 2.
  sm.setBuildList({dir.path() / "boot.json", dir.path() / "menu.json", dir.path() / "play.json",
                   dir.path() / "broken.json"});
  // Loads at once and returns the error text, so an empty string means success.
  ASSERT_EQ(sm.loadSceneNow(0), "");
  EXPECT_EQ(sm.indexOf("GamePlay"), 2);

  // The reference turns false once its object is destroyed, which shows exactly when the old scene
  // goes.
  Ref<GameObject> boot(rt.find("BootThing"));
  ASSERT_TRUE(sm.loadScene("mainmenu"));
  EXPECT_TRUE(boot) << "loads happen at the end of the frame";
  rt.step(0.02f);
  EXPECT_FALSE(boot);
  EXPECT_EQ(rt.activeScene().name(), "MainMenu");

  auto op = sm.loadSceneAsync("Gameplay");
  ASSERT_TRUE(op);
  // Set before the first step, since otherwise the scene could switch as soon as it is loaded.
  // While held, progress stops at 0.9 and isDone stays false however many frames pass; after
  // release one step completes it.
  op->allowSceneActivation = false;
  for (int i = 0; i < 5; ++i) rt.step(0.02f);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_NE(rt.find("Menu"), nullptr) << "the old scene runs on while activation is held";
  op->allowSceneActivation = true;
  rt.step(0.02f);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_NE(rt.find("Level"), nullptr);

  // Has to exist before the step that logs the error. loadScene returns true because the name is
  // in the list; the file's fault appears only in the log when the load runs. An unknown name is
  // refused at once with false.
  LogCapture log;
  ASSERT_TRUE(sm.loadScene("Broken"));
  rt.step(0.02f);
  EXPECT_TRUE(log.contains("unknown component type 'Nope'"));
  EXPECT_NE(rt.find("Level"), nullptr) << "a broken scene file leaves the current scene running";
  EXPECT_FALSE(sm.loadScene("Nowhere"));
}

TEST_F(SceneFileTest, SceneLoadRestoresThePhysicsStep) {
  // The fixed step is held by the runtime's clock, not by a scene, so without a reset this value
  // would carry over into the next scene.
  rt.time().setFixedDeltaTime(0.002f);
  rt.replaceActiveScene(rt.makeScene("next", 1));
  EXPECT_FLOAT_EQ(rt.time().fixedDeltaTime(), 0.02f);
}

}  // namespace
}  // namespace engine
