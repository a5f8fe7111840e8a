// A small scene file whose components use routines, DelayedCalls and
// messages, stepped through a time-scale change 1 -> 0 -> 1 mid-wait.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"

namespace engine {
namespace {

std::vector<std::string> g_log;

// Waits `delay` seconds of game time, then one real second, then messages its target.
class Beacon : public Component {
  KESTREL_COMPONENT(Beacon)

 public:
  float delay = 1;  // s
  Ref<GameObject> target;

  static void reflect(TypeBuilder& t) {
    t.field("delay", &Beacon::delay)
        .field("target", &Beacon::target)
        .operation("ring", &Beacon::ring);
  }
  void ring() {
    g_log.push_back("ring@" + std::to_string(time().frameCount()));
    if (target) target->sendMessage("Hear", std::string("ring"));
  }

 protected:
  void start() override {
    startRoutine("signal", signal());
    callLater("ring", delay);
  }
  TimedRoutine signal() {
    co_await waitSeconds(delay);
    g_log.push_back("scaled@" + std::to_string(time().frameCount()));
    co_await waitRealSeconds(1);
    g_log.push_back("real@" + std::to_string(time().frameCount()));
    if (target) target->sendMessage("Hear", std::string("signal"));
  }
};

class Ear : public Component {
  KESTREL_COMPONENT(Ear)

 public:
  static void reflect(TypeBuilder& t) { t.operation("Hear", &Ear::hear); }
  void hear(std::string what) { g_log.push_back(name() + " heard " + what); }
};

constexpr const char* kScene = R"({"name": "Signals", "objects": [
  {"name": "Tower", "components": [{"type": "Beacon", "fields": {"delay": 0.5, "target": {"ref": "post"}}}]},
  {"id": "post", "name": "Post", "components": [{"type": "Ear"}]}
]})";

TEST(Scenario, TimeScaleZeroFreezesScaledWaitsAndCallsOfASceneFile) {
  g_log.clear();
  TypeRegistry::global().ensure<Beacon>();
  TypeRegistry::global().ensure<Ear>();
  Runtime rt;
  auto scene = rt.makeScene("Signals", 0);
  const BuildResult built = buildSceneFromText(*scene, kScene, "signals.json");
  ASSERT_TRUE(built.ok) << built.error;
  rt.replaceActiveScene(std::move(scene));

  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) rt.step(0.02f);
  };
  frames(10);  // 0.2 s of the 0.5 s wait
  rt.time().setTimeScale(0);
  frames(100);  // 2 s of real time, none of game time
  EXPECT_TRUE(g_log.empty()) << "nothing scaled fires while time stands still";
  rt.time().setTimeScale(1);
  // Started in frame 1; a 0.02f frame is a hair under 0.02 s, so 0.5 s of
  // game time has passed after 26 frames of game time: frame 127.
  frames(16);
  EXPECT_TRUE(g_log.empty());
  frames(1);
  ASSERT_EQ(g_log.size(), 3u);
  EXPECT_EQ(g_log[0], "scaled@127");
  EXPECT_EQ(g_log[1], "ring@127") << "DelayedCalls run after the routines of the frame";
  EXPECT_EQ(g_log[2], "Post heard ring");

  // The real-time wait runs on at time scale 0.
  rt.time().setTimeScale(0);
  frames(50);
  EXPECT_EQ(g_log.size(), 3u);
  frames(1);
  ASSERT_EQ(g_log.size(), 5u);
  EXPECT_EQ(g_log[3], "real@178") << "one real second after frame 127";
  EXPECT_EQ(g_log[4], "Post heard signal");
}

}  // namespace
}  // namespace engine
