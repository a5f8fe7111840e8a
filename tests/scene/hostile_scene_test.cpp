// Scene and template files a hostile tester would write: each load fails with
// a message naming the file (and the object, component and field where there
// is one), nothing is left behind, and nothing crashes or hangs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

// Has one field for each kind of number whose limits the loader checks: 32-bit, 64-bit and 8-bit
// integers, a float and a layer mask.
class Meter : public Component {
  KESTREL_COMPONENT(Meter)

 public:
  int count = 0;
  std::int64_t total = 0;
  std::uint8_t small = 0;
  float reading = 0;
  LayerMask mask = 0;

  static void reflect(TypeBuilder& t) {
    t.field("count", &Meter::count)
        .field("total", &Meter::total)
        .field("small", &Meter::small)
        .field("reading", &Meter::reading)
        .field("mask", &Meter::mask);
  }
};

class HostileSceneTest : public ::testing::Test {
 protected:
  HostileSceneTest() {
    // Scenes name the component as "Meter", so the type must be registered before the first load.
    TypeRegistry::global().ensure<Meter>();
    // write() opens files but makes no folders, so the one for templates has to exist first.
    std::filesystem::create_directories(data.path() / "templates");
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(data / name) << text;
  }
  // The error of a scene that must fail; the scene must be left empty.
  std::string failure(const std::string& json) {
    // The scene is built apart from the active one, so a test can call this many times and each
    // input starts from zero objects.
    auto scene = rt.makeScene("bad", 0);
    const BuildResult r = buildSceneFromText(*scene, json, "bad.json");
    // Some inputs run to hundreds of thousands of characters; the message shows just the first
    // 200.
    EXPECT_FALSE(r.ok) << json.substr(0, 200);
    EXPECT_EQ(scene->objectCount(), 0u) << "a failed build leaves nothing behind";
    return r.error;
  }
  static std::string meter(const std::string& fields) {
    // The text goes between the braces as it stands, so callers pass raw JSON such as "count": 1.5
    // with its key.
    return R"({"objects": [{"name": "M", "components": [{"type": "Meter", "fields": {)" + fields +
           "}}]}]}";
  }

  Runtime rt;
  test_support::TempDir data;
  // Built from data's path, so data has to be declared before it.
  test_support::ScopedEnv dataDir{"KESTREL_DATA_DIR", data.path().string()};
};

TEST_F(HostileSceneTest, DeepNestingIsRefusedNotRecursedInto) {
  const int levels = 200000;  // deep enough to overflow any stack, one recursion per level
  // The first 128 brackets are within the limit; the 129th, at column 129, is the one refused.
  EXPECT_NE(
      failure(std::string(levels, '[') + std::string(levels, ']'))
          .find("bad.json: line 1, column 129: lists and objects nest deeper than 128 levels"),
      std::string::npos);

  // Objects under objects, each only two JSON levels deeper than its parent.
  std::string deep;
  // Each object adds two levels, itself and its children list: 70 of them plus the outer object
  // and list make 142, past the limit of 128.
  for (int i = 0; i < 70; ++i) deep += R"({"name": "n", "children": [)";
  for (int i = 0; i < 70; ++i) deep += "]}";
  const std::string error = failure(R"({"objects": [)" + deep + "]}");
  EXPECT_NE(error.find(": lists and objects nest deeper than 128"), std::string::npos) << error;

  // Templates each 40 levels deep, the innermost placing the next template.
  for (int t = 0; t < 4; ++t) {
    // Each file alone passes the parser: the outer object, 40 pairs of object and list, and the
    // innermost object make 82 JSON levels. The objects add up across files, though, to 40, 80 and
    // then 120, so the separate limit of 100 nested objects must stop the third one.
    std::string chain;
    for (int i = 0; i < 40; ++i) chain += R"({"name": "n", "children": [)";
    chain += R"({"template": "templates/chain)" + std::to_string(t + 1) + R"(.json"})";
    for (int i = 0; i < 40; ++i) chain += "]}";
    write("templates/chain" + std::to_string(t) + ".json", R"({"object": )" + chain + "}");
  }
  // Gives the last link a real target, so that depth is the only thing wrong with the chain.
  write("templates/chain4.json", R"({"object": {"name": "end"}})");
  const std::string chained = failure(R"({"objects": [{"template": "templates/chain0.json"}]})");
  EXPECT_NE(chained.find("objects nest deeper than 100 levels"), std::string::npos) << chained;
}

TEST_F(HostileSceneTest, NumbersOutOfTheirFieldsRangeNameTheField) {
  struct Case {
    const char* fields;
    const char* expected;
  };
  // Most values sit just past a limit: -2147483649 is one below the lowest 32-bit integer, 256 and
  // -1 are one step outside a byte, 4294967296 is 2^32, 9.3e18 exceeds the 64-bit maximum of about
  // 9.22e18, and 1e39 exceeds the float maximum of about 3.4e38.
  const Case cases[] = {
      {R"("count": 3e9)", "field 'count': 3000000000 is outside the range -2147483648..2147483647"},
      {R"("count": -2147483649)", "field 'count': -2147483649 is outside the range"},
      {R"("total": 9.3e18)", "field 'total': 9.3e+18 is outside the range"},
      {R"("total": 1e300)", "field 'total': 1e+300 is outside the range"},
      {R"("small": 256)", "field 'small': 256 is outside the range 0..255"},
      {R"("small": -1)", "field 'small': -1 is outside the range 0..255"},
      {R"("count": 1.5)", "field 'count': expected a whole number"},
      {R"("reading": 1e39)", "field 'reading': 1e+39 is outside the range of a 32-bit float"},
      {R"("mask": 4294967296)", "field 'mask': 4294967296 is outside the range 0..4294967295"},
  };
  for (const Case& c : cases) {
    const std::string error = failure(meter(c.fields));
    EXPECT_NE(error.find("bad.json: object 'M' component 'Meter' " + std::string(c.expected)),
              std::string::npos)
        << error;
  }
  // A position the transform would ignore with a warning fails the load instead.
  const std::string error = failure(R"({"objects": [{"name": "Far", "position": [0, 1e39, 0]}]})");
  EXPECT_NE(error.find("bad.json: object 'Far' position: 1e+39 is outside the range of a 32-bit"),
            std::string::npos)
      << error;

  auto scene = rt.makeScene("edge", 0);
  // The other side of the limits: the lowest int and the highest byte exactly, and values just
  // inside the 64-bit and float ranges, must all load.
  const BuildResult ok = buildSceneFromText(
      *scene, meter(R"("count": -2147483648, "total": -9.2e18, "small": 255, "reading": 3e38)"),
      "edge.json");
  ASSERT_TRUE(ok.ok) << ok.error;
}

TEST_F(HostileSceneTest, LayerMasksReadLayerNamesAndNumbers) {
  auto scene = rt.makeScene("masks", 0);
  const BuildResult r = buildSceneFromText(
      *scene,
      R"({"objects": [{"name": "M", "layer": "firstpersonweapon", "components": [{"type": "Meter",
          "fields": {"mask": ["World", "characters", 9, "Water"]}}]},
          {"name": "N", "components": [{"type": "Meter", "fields": {"mask": 270339}}]}]})",
      "masks.json");
  ASSERT_TRUE(r.ok) << r.error;
  rt.replaceActiveScene(std::move(scene));
  EXPECT_EQ(rt.find("M")->layer(), 31);
  // Inside a list a number is a layer's index, so 9 sets bit 9. A bare number is the whole mask:
  // 270339 is stored unchanged and has bits 0, 1, 13 and 18 set.
  EXPECT_EQ(rt.find("M")->getComponent<Meter>()->mask,
            (1u << 0) | (1u << 13) | (1u << 9) | (1u << 18));
  EXPECT_EQ(rt.find("N")->getComponent<Meter>()->mask, 270339u);

  struct Case {
    const char* fields;
    const char* expected;
  };
  // The last case uses a valid layer name, but a mask accepts names only inside a list.
  const Case cases[] = {
      {R"("mask": ["World", "Lava"])",
       "field 'mask': unknown layer 'Lava' (layers: World Breakable"},
      {R"("mask": [32])", "field 'mask': a layer in a mask is a name or a number 0..31"},
      {R"("mask": "World")",
       "field 'mask': expected a layer mask (a number or a list of layer names), got text"},
  };
  for (const Case& c : cases) {
    const std::string error = failure(meter(c.fields));
    EXPECT_NE(error.find("bad.json: object 'M' component 'Meter' " + std::string(c.expected)),
              std::string::npos)
        << error;
  }
  EXPECT_NE(failure(R"({"objects": [{"name": "A", "layer": "Lava"}]})")
                .find("object 'A': \"layer\" must be a whole number 0..31 or a layer name"),
            std::string::npos);
}

TEST_F(HostileSceneTest, TemplateFanOutIsBoundedByTheObjectsOneLoadMayCreate) {
  // Each level places the next ten times: 10^8 objects if nothing stopped it.
  for (int level = 0; level < 8; ++level) {
    std::string children;
    for (int i = 0; i < 10; ++i)
      children += std::string(i ? "," : "") + R"({"template": "templates/t)" +
                  std::to_string(level + 1) + R"(.json"})";
    // The files are tiny, form no cycle and nest only nine objects deep, so neither the depth
    // limits nor the cycle check would end this load; the object count has to.
    write("templates/t" + std::to_string(level) + ".json",
          R"({"object": {"name": "T", "children": [)" + children + "]}}");
  }
  write("templates/t8.json", R"({"object": {"name": "Leaf"}})");
  // One file alone may list too many (and its 100001 siblings parse in linear time).
  std::string many = R"({"objects": [{})";
  // One object is already in the list, so 100000 more go one past the limit.
  for (int i = 0; i < 100000; ++i) many += ",{}";
  EXPECT_NE(failure(many + "]}").find("bad.json: the load would create more than 100000 objects"),
            std::string::npos);

  const std::string error = failure(R"({"objects": [{"template": "templates/t0.json"}]})");
  EXPECT_NE(error.find("bad.json: the load would create more than 100000 objects"),
            std::string::npos)
      << error;

  // Started from the program instead of from a scene file, the same failure names the template by
  // its full path. It builds into the active scene, which must be left just as empty.
  const BuildResult r = instantiateTemplate(rt.activeScene(), "templates/t0.json");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find((data / "templates/t0.json").string() + ": the load would create more"),
            std::string::npos)
      << r.error;
  EXPECT_EQ(rt.activeScene().objectCount(), 0u);
}

TEST_F(HostileSceneTest, TemplatesAreRegularFilesInsideTheDataFolder) {
  // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never reaches
  // an end, so a loader that simply opened and read its file would hang here.
  ASSERT_EQ(mkfifo((data / "templates/fifo.json").c_str(), 0600), 0);
  std::filesystem::create_directories(data / "templates/folder.json");
  test_support::TempDir outside;
  // A valid template, so its location is the only reason to refuse it, by relative or by absolute
  // path.
  std::ofstream(outside / "t.json") << R"({"object": {"name": "Outside"}})";
  // 17 MiB of name puts the file just over the 16 MiB limit.
  std::ofstream(data / "templates/huge.json")
      << R"({"object": {"name": ")" << std::string(17u << 20, 'x') << R"("}})";
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"templates/fifo.json", "is not a regular file"},
      {"/dev/zero", "is outside the data folder"},
      {"templates/folder.json", "is a folder, not a file"},
      {"templates/huge.json", "is larger than 16 MiB"},
      {"../" + outside.path().filename().string() + "/t.json", "is outside the data folder"},
      {(outside / "t.json").string(), "is outside the data folder"},
      {"templates/missing.json", "No such file or directory"},
  };
  for (const Case& c : cases) {
    // The placing object has no name of its own, so the message has to locate it by its parent,
    // 'A'.
    const std::string error =
        failure(R"({"objects": [{"name": "A", "children": [{"template": ")" + c.path + R"("}]}]})");
    EXPECT_NE(error.find("bad.json: object under 'A': template '" + c.path + "' " + c.expected),
              std::string::npos)
        << error;
  }
  // A path the program itself names may lie anywhere, but is still only a regular file.
  const BuildResult r = instantiateTemplate(rt.activeScene(), "/dev/zero");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("template '/dev/zero' is not a regular file"), std::string::npos)
      << r.error;
}

TEST_F(HostileSceneTest, TemplateRootsAndFilesAreCheckedLikeEveryObject) {
  write("templates/odd_root.json", R"({"object": {"name": "Odd", "colour": 3}})");
  write("templates/odd_file.json", R"({"object": {"name": "Odd"}, "extra": 1})");
  // The cycle passes through both ways of placing a template: loop_a places loop_b as a child, and
  // loop_b's root is itself loop_a. The message lists the files in the order they were entered and
  // ends with the repeated one.
  write("templates/loop_a.json",
        R"({"object": {"children": [{"template": "templates/loop_b.json"}]}})");
  write("templates/loop_b.json", R"({"object": {"template": "templates/loop_a.json"}})");
  struct Case {
    const char* templatePath;
    std::string expected;
  };
  const Case cases[] = {
      {"templates/odd_root.json",
       (data / "templates/odd_root.json").string() + ": template object: unknown key 'colour'"},
      {"templates/odd_file.json",
       (data / "templates/odd_file.json").string() + ": a template holds one \"object\""},
      {"templates/loop_a.json",
       "templates form a cycle: " + (data / "templates/loop_a.json").string() + " -> " +
           (data / "templates/loop_b.json").string() + " -> " +
           (data / "templates/loop_a.json").string()},
  };
  for (const Case& c : cases) {
    const std::string error =
        failure(std::string(R"({"objects": [{"template": ")") + c.templatePath + R"("}]})");
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST_F(HostileSceneTest, OneBadBuildListEntryFailsOnlyWhenItsSceneIsLoaded) {
  write("boot.json", R"({"name": "Boot", "objects": [{"name": "BootThing"}]})");
  // The text before the brackets is 28 characters long, and its open object is already level 1.
  // The 128th bracket therefore makes level 129, at column 28 + 128 = 156, the position the error
  // must report.
  write("deep.json", R"({"name": "Deep", "objects": )" + std::string(100000, '[') +
                         std::string(100000, ']') + "}");
  ASSERT_EQ(mkfifo((data / "pipe.json").c_str(), 0600), 0);
  SceneManager& sm = rt.system<SceneManager>();
  // Setting the list must survive all the bad entries: each keeps its place and index, and its
  // error appears only when that index is loaded.
  sm.setBuildList({"boot.json", "deep.json", "pipe.json", "../outside.json"});
  ASSERT_EQ(sm.sceneCount(), 4);
  EXPECT_EQ(sm.nameAt(1), "deep") << "a file that cannot be read is listed by its stem";
  // Loaded first so that BootThing is in the running scene; the last check finds it there after
  // three failed loads.
  EXPECT_EQ(sm.loadSceneNow(0), "");
  const std::string deepError = sm.loadSceneNow(1);
  EXPECT_NE(deepError.find("deep.json: line 1, column 156: lists and objects nest"),
            std::string::npos)
      << deepError;
  EXPECT_NE(sm.loadSceneNow(2).find("pipe.json: is not a regular file"), std::string::npos);
  EXPECT_NE(sm.loadSceneNow(3).find("outside.json: is outside the data folder"), std::string::npos);
  EXPECT_NE(rt.find("BootThing"), nullptr) << "the running scene stays";
}

}  // namespace
}  // namespace engine
