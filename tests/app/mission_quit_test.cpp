// A mission run in a window stops when the window is closed, instead of playing on to the
// mission's end with nobody to see it, and says that it ended unplayed.

#include <gtest/gtest.h>

#include "app/game_types.h"
#include "autoplay/autoplay_run.h"
#include "engine/core/data_path.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

// Asks the game to quit on its tenth frame, as a closed window does.
class ClosesTheWindow final : public engine::InputSource {
 public:
  explicit ClosesTheWindow(engine::Runtime& runtime) : runtime_(runtime) {}
  void poll(const engine::InputClock& clock, engine::InputFrame&) override {
    if (clock.frame == 10) runtime_.requestQuit();
  }

 private:
  engine::Runtime& runtime_;
};

TEST(MissionRun, AClosedWindowEndsTheRunUnplayed) {
  Profile::reset();
  registerGameTypes();
  engine::Runtime rt;
  rt.system<engine::UISystem>();
  ASSERT_TRUE(rt.system<engine::SceneManager>().loadBuildList(engine::dataPath("build.json")));
  const AutoplayResult result = playMission(rt, 1, 600, std::make_unique<ClosesTheWindow>(rt));
  EXPECT_EQ(result.error, "the run was closed before the mission ended");
  EXPECT_FALSE(result.won);
  EXPECT_LE(rt.time().frameCount(), 12);
}

}  // namespace
}  // namespace kestrel
