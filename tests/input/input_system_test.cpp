/*
 * Runs the InputSystem inside a Runtime and checks how it takes on, replaces and records its input
 * source. A script file or a ready-made source is handed over, each step of the runtime then pulls
 * one frame from it, and components read the result through state() in their update. The last test
 * covers what the game asks of the devices: rumble, and a pointer capture that has to outlive a
 * change of source.
 */
#include "engine/input/input_system.h"
#include "engine/input/sdl_input.h"

#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>

#include "engine/core/component.h"
#include "engine/input/scripted_input.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Reads the input in its update, as game code does.
class KeyWatcher : public Component {
  KESTREL_COMPONENT(KeyWatcher)

 public:
  std::vector<std::int64_t> pressedInFrames;

 protected:
  void update() override {
    if (runtime().system<InputSystem>().state().keyDown(Key::Space)) {
      // The runtime's own frame number is kept, not the script's, so the test can see how far the
      // two are apart.
      pressedInFrames.push_back(time().frameCount());
    }
  }
};

std::filesystem::path writeScript(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() / name;
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the path is returned.
  std::ofstream(path) << text;
  return path;
}

TEST(InputSystem, PlaysAScriptFileCountingFramesFromWhenItStarts) {
  Runtime rt;
  KeyWatcher& w = rt.activeScene().createObject("w").addComponent<KeyWatcher>();
  InputSystem& input = rt.system<InputSystem>();
  for (int i = 0; i < 5; ++i) rt.step(kFrame);  // frames before the script do not count

  const auto path = writeScript("kestrel_input_system_test.input",
                                "frame 2 key tap Space\ntime 0.5 key tap Space\n");
  // The five steps before were runtime frames 1 to 5, so script frame 0 falls on runtime frame 6.
  // At 60 frames a second, 0.5 seconds is script frame 30.
  ASSERT_EQ(input.playScript(path.string()), "");
  // The file can go at once because playScript has read all of it; playback does not return to the
  // disk.
  std::filesystem::remove(path);
  for (int i = 0; i < 40; ++i) rt.step(kFrame);
  // Script frames 2 and 30 are runtime frames 8 and 36.
  EXPECT_EQ(w.pressedInFrames, (std::vector<std::int64_t>{8, 36}));
  EXPECT_TRUE(static_cast<ScriptedInputSource*>(input.source())->finished());
}

TEST(InputSystem, ARefusedScriptKeepsTheCurrentInput) {
  Runtime rt;
  InputSystem& input = rt.system<InputSystem>();
  const auto good = writeScript("kestrel_good.input", "frame 0 key down A\n");
  // The first line is good and the second is not, so this also shows that a script is refused as a
  // whole.
  const auto bad = writeScript("kestrel_bad.input", "frame 0 key down A\nframe x key up A\n");
  ASSERT_EQ(input.playScript(good.string()), "");
  InputSource* kept = input.source();
  const std::string error = input.playScript(bad.string());
  EXPECT_NE(error.find("kestrel_bad.input:2:"), std::string::npos) << error;
  // The same pointer means that the good script was neither replaced nor restarted by the refused
  // one.
  EXPECT_EQ(input.source(), kept);
  EXPECT_NE(input.playScript("/no/such/file.input"), "");
  rt.step(kFrame);
  EXPECT_TRUE(input.state().key(Key::A));
  std::filesystem::remove(good);
  std::filesystem::remove(bad);
}

TEST(InputSystem, RecordsWhatItPlays) {
  Runtime rt;
  InputSystem& input = rt.system<InputSystem>();
  InputScriptParse p = parseInputScript("frame 1 touch 3 down 10 20\nframe 2 touch 3 up", "t");
  ASSERT_TRUE(p.script);
  input.setSource(std::make_unique<ScriptedInputSource>(std::move(*p.script)));
  InputScriptRecorder recorder;
  input.setRecorder(&recorder);
  for (int i = 0; i < 4; ++i) rt.step(kFrame);
  // The system holds a plain pointer, and the recorder, declared after the runtime, is destroyed
  // before it, so it is detached here.
  input.setRecorder(nullptr);
  // The script's "up" gave no position; the recording writes the last known 10 20. The device line
  // is written once, as the device does not change after frame 1.
  EXPECT_EQ(recorder.text(),
            "# recorded input\nframe 1 device touch\nframe 1 touch 3 down 10 20\n"
            "frame 2 touch 3 up 10 20\n");
}

TEST(InputSystem, RumbleRequestsAreKeptInRangeAndCaptureFollowsTheSource) {
  Runtime rt;
  InputSystem& input = rt.system<InputSystem>();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The low motor's 5 is held to 1, the NaN reads as 0, and 60 seconds is cut to the longest time
  // allowed.
  input.rumble({5, nan, 60});
  EXPECT_EQ(input.rumbleCount(), 1);
  EXPECT_EQ(input.lastRumble().low, 1.0f);
  EXPECT_EQ(input.lastRumble().high, 0.0f);
  EXPECT_EQ(input.lastRumble().seconds, InputSystem::kMostRumbleSeconds);
  input.rumble({0.25f, 0.5f, -1});  // no pad here: asked for all the same
  EXPECT_EQ(input.rumbleCount(), 2);
  EXPECT_EQ(input.lastRumble().seconds, 0.0f);

  // A source taken on later holds the pointer the game asked for before.
  input.setPointerCaptured(true);
  auto live = std::make_unique<SdlInputSource>();
  // The system takes ownership in the next call, so this pointer is good for as long as the source
  // stays set.
  SdlInputSource* source = live.get();
  input.setSource(std::move(live));
  EXPECT_TRUE(input.pointerCaptured());
  EXPECT_TRUE(source->pointerHeld());
  input.setPointerCaptured(false);
  EXPECT_FALSE(source->pointerHeld());
}

}  // namespace
}  // namespace engine
