// The SDL device backend, run on SDL's disk driver: it writes what the device plays to a file,
// so what reached the "speakers" can be checked sample by sample.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_output.h"
#include "tests/audio/audio_test_util.h"

namespace engine {
namespace {

using testing::constantClip;
using testing::levels;

// Waits for the device thread to have mixed `samples`; false if it never gets there.
bool waitForClock(const AudioMixer& mixer, uint64_t samples) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (mixer.samplesMixed() < samples) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::vector<float> readFloats(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// The device may play silence before its first pull, so positions in the file are taken from
// the first sound in it.
size_t firstSound(const std::vector<float>& out) {
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] != 0.0f) return i / 2;
  return out.size();
}

class DiskDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::filesystem::temp_directory_path() /
            ("kestrel_disk_audio_" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);  // ms between buffers: faster than real time
  }
  void TearDown() override { std::filesystem::remove(file_); }

  // Plays what `setUp` started until the clock passes `frames`, closes the device and
  // returns the frames it wrote.
  std::vector<float> record(AudioMixer& mixer, uint64_t frames,
                            const std::function<void()>& setUp) {
    SdlAudioOptions options;
    options.driver = "disk";
    options.bufferFrames = 512;
    std::string error;
    setUp();
    auto device = SdlAudioOutput::open(mixer, options, &error);
    EXPECT_TRUE(device) << error;
    if (!device) return {};
    EXPECT_EQ(device->driver(), "disk");
    EXPECT_TRUE(waitForClock(mixer, frames));
    device.reset();
    return readFloats(file_);
  }

  std::filesystem::path file_;
};

TEST_F(DiskDevice, OneShotOnTheRightIsLouderOnTheRight) {
  AudioMixer mixer;
  mixer.setListener({0, 1.7f, 0}, Quaternion::euler(0, 30, 0));
  Vector3 right = Quaternion::euler(0, 30, 0) * Vector3::right();
  auto out = record(mixer, 9600, [&] {
    AudioSourceSettings positioned;
    positioned.spatialBlend = 1;
    AudioSourceId source = mixer.createSource(positioned);
    mixer.setPosition(source, Vector3{0, 1.7f, 0} + right * 3.0f);
    mixer.playOneShot(source, constantClip(0.5f, 4800));
  });
  const size_t at = firstSound(out);
  ASSERT_GE(out.size(), (at + 9600) * 2);
  auto l = levels(out, at, at + 4800);
  EXPECT_GT(l.right, 0.1);
  EXPECT_GT(l.right, l.left * 4);
  EXPECT_EQ(levels(out, at + 4800, at + 9600).right, 0.0);  // over at its end
}

TEST_F(DiskDevice, ScheduledPlayStartsOnItsSample) {
  AudioMixer mixer;
  const int start = 12345;
  auto out = record(mixer, start + 4800 + 8192, [&] {
    // A one-sample tick on the clock's first sample marks where sample 0 landed in the file.
    AudioSourceId tick = mixer.createSource();
    mixer.playOneShot(tick, constantClip(0.25f, 1));
    AudioSourceId source = mixer.createSource({constantClip(0.5f, 4800)});
    mixer.playScheduled(source, static_cast<double>(start) / mixer.sampleRate());
  });
  const size_t zero = firstSound(out);
  ASSERT_GE(out.size(), (zero + start + 4801) * 2);
  EXPECT_EQ(out[2 * zero], 0.25f);
  EXPECT_EQ(levels(out, zero + 1, zero + start).left, 0.0);
  EXPECT_EQ(out[2 * (zero + start)], 0.5f);
  EXPECT_EQ(out[2 * (zero + start) + 1], 0.5f);
  EXPECT_EQ(out[2 * (zero + start + 4799)], 0.5f);
  EXPECT_EQ(out[2 * (zero + start + 4800)], 0.0f);
}

TEST(SdlDevice, DummyDriverRunsTheClockAndAPausedDeviceStallsIt) {
  AudioMixer mixer;
  SdlAudioOptions options;
  options.driver = "dummy";
  std::string error;
  auto device = SdlAudioOutput::open(mixer, options, &error);
  ASSERT_TRUE(device) << error;
  EXPECT_EQ(device->driver(), "dummy");
  ASSERT_TRUE(waitForClock(mixer, 2048));

  device->setPaused(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let a running callback end
  uint64_t stalled = mixer.samplesMixed();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(mixer.samplesMixed(), stalled);

  device->setPaused(false);
  EXPECT_TRUE(waitForClock(mixer, stalled + 2048));
}

TEST(SdlDevice, UnknownDriverFallsBackToDummy) {
  AudioMixer mixer;
  std::vector<std::string> lines;
  SdlAudioOptions options;
  options.driver = "no-such-driver";
  options.log = [&](std::string_view line) { lines.emplace_back(line); };
  auto device = SdlAudioOutput::open(mixer, options);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->driver(), "dummy");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("dummy"), std::string::npos);
}

}  // namespace
}  // namespace engine
