// A recorded play replays to the same game: the recorder's file, read back through
// --input's path, gives the same final state as the play it was taken from.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game_types.h"
#include "app/input_recording.h"
#include "app/options.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "profile/profile.h"
#include "tests/app/state_hash.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

// The briefing's start button, then every device at once: a walk on the stick, keys,
// mouse motion and wheel, pad buttons and triggers, a gyro and a finger that looks.
constexpr const char* kPlay = R"(
time 4.6            touch 1 tap 640 200
time 5.0            axis "Joystick Move Y" 1
time 5.2            key down LeftShift
time 5.4 to 6.0     mouse motion 3 -1
time 5.5            mouse wheel 1
time 5.6            pad tap RightShoulder
time 5.7            axis "Pad Right Trigger" 0.8
time 5.8            gyro 0.1 -0.4 0
time 6.2            gyro none
time 6.5            axis "Joystick Move Y" 0
time 6.5            key up LeftShift
time 6.6 to 7.2     touch 2 drag 800 400 950 420
time 7.2            touch 2 up
time 7.4            touch 3 down 1145 255
time 8.4            touch 3 up
)";

struct Played {
  uint64_t hash = 0;
  std::string recording;
};

// Plays `script` in the Gameplay scene for `frames` frames, recording the input it saw.
Played play(const engine::InputScript& script, int frames) {
  Profile::reset();
  registerGameTypes();
  engine::Runtime rt(engine::RuntimeConfig{.seed = 7});
  rt.system<engine::UISystem>();
  auto& scenes = rt.system<engine::SceneManager>();
  scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
  EXPECT_EQ(scenes.loadSceneNow(1), "");
  auto& input = rt.system<engine::InputSystem>();
  input.setSource(std::make_unique<engine::ScriptedInputSource>(script));
  engine::InputScriptRecorder recorder;
  input.setRecorder(&recorder);
  for (int i = 0; i < frames; ++i) rt.step(1.0f / 60);
  input.setRecorder(nullptr);
  AppOptions options;
  options.seed = 7;
  options.scene = "Gameplay";
  return {testing::stateHashOf(rt), recordingText(options, frames, recorder)};
}

TEST(RecordAndReplay, ARecordedPlayReplaysToTheSameState) {
  engine::InputScriptParse original = engine::parseInputScript(kPlay, "play.input");
  ASSERT_TRUE(original.script) << original.error;
  const Played first = play(*original.script, 600);
  EXPECT_NE(first.recording.find("# replay: kestrel --headless --seed 7 --scene 'Gameplay' "
                                 "--frames 600 --input FILE\n"),
            std::string::npos)
      << first.recording.substr(0, 200);

  const test_support::TempDir dir;
  const std::string path = (dir / "play.input").string();
  ASSERT_EQ(writeRecording(path, first.recording), "");
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  engine::InputScriptParse replayed = engine::loadInputScript(path);
  ASSERT_TRUE(replayed.script) << replayed.error;
  const Played second = play(*replayed.script, 600);
  EXPECT_EQ(second.hash, first.hash) << "the replay ended in another state";
  EXPECT_EQ(second.recording, first.recording) << "the replay saw other input";
  // And the play itself moved something: a recording of nothing would prove nothing.
  const Played idle = play(engine::InputScript{}, 600);
  EXPECT_NE(idle.hash, first.hash);
}

TEST(RecordAndReplay, AFailedWriteLeavesTheOldFileAndNoPart) {
  const test_support::TempDir dir;
  const std::string path = (dir / "kept.input").string();
  { std::ofstream(path) << "frame 0 key tap A\n"; }
  std::filesystem::create_directories(path + ".part");  // nothing can be written there
  EXPECT_NE(writeRecording(path, "frame 1 key tap B\n"), "");
  std::ifstream in(path);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "frame 0 key tap A\n");
}

}  // namespace
}  // namespace kestrel
