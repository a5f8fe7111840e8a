/*
 * Drives the mixer without a sound device: a test sets up sources, pulls a number of frames and
 * checks the samples that come back. Time on the mixer's clock passes only by pulling, so a result
 * can be tied to an exact sample. Output is interleaved stereo, which puts frame k's left sample
 * at out[2 * k] and its right one just after it. Value tables cover panning, distance loss and
 * pitch, and single tests cover schedules, source controls, stale handles and clock. The recorder
 * tests build HeadlessAudioOutput on the mixer before the plays they expect to find in its
 * records.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_output.h"
#include "tests/audio/audio_test_util.h"

namespace engine {
namespace {

using testing::constantClip;
using testing::levels;
using testing::pull;
using testing::rampClip;
// Start times below are written as samples / kRate, which relies on a default-built mixer running
// at this rate.
constexpr int kRate = AudioMixer::kDefaultSampleRate;

// --- where a sound is heard ---

enum class Louder { Left, Right, Neither };

// The listener stands at {0, 1, 0}, so a point with y = 1 is level with it and only x and z decide
// the side.
struct PanCase {
  const char* name;
  Vector3 point;
  // Positive yaw turns to the right: at -90 the listener faces -x, which puts a point on +z at its
  // right.
  float listenerYaw;  // degrees
  // 0 plays the sound flat and 1 places it fully in space.
  float blend;
  Louder louder;
};

class MixerPanning : public ::testing::TestWithParam<PanCase> {};

TEST_P(MixerPanning, PointSoundFavoursItsSide) {
  const PanCase& c = GetParam();
  AudioMixer mixer;
  mixer.setListener({0, 1, 0}, Quaternion::euler(0, c.listenerYaw, 0));
  PointSoundDef def;
  def.spatialBlend = c.blend;
  def.minDistance = 10;  // inside it: panning without distance loss
  mixer.playAtPoint(constantClip(0.5f, 4800), c.point, def);
  auto l = levels(pull(mixer, 4800));
  // Silence would satisfy the Neither cases, since both sides would be equal, so make sure
  // something was heard first.
  ASSERT_GT(l.left + l.right, 0.1);
  switch (c.louder) {
    case Louder::Right:
      // The added 0.01 demands an audible level on the loud side even when the other side is
      // completely silent.
      EXPECT_GT(l.right, l.left * 3 + 0.01);
      break;
    case Louder::Left:
      EXPECT_GT(l.left, l.right * 3 + 0.01);
      break;
    case Louder::Neither:
      EXPECT_NEAR(l.left, l.right, 1e-6);
      break;
  }
}

// The generator turns each name into part of the test's name, so names must be unique and free of
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, MixerPanning,
    ::testing::Values(PanCase{"Right", {5, 1, 0}, 0, 1, Louder::Right},
                      PanCase{"Left", {-5, 1, 0}, 0, 1, Louder::Left},
                      PanCase{"Ahead", {0, 1, 5}, 0, 1, Louder::Neither},
                      PanCase{"Behind", {0, 1, -5}, 0, 1, Louder::Neither},
                      PanCase{"Above", {0, 6, 0}, 0, 1, Louder::Neither},
                      PanCase{"OnTheListener", {0, 1, 0}, 0, 1, Louder::Neither},
                      PanCase{"RightWhileFacingBack", {5, 1, 0}, 180, 1, Louder::Left},
                      PanCase{"AheadWhenTurnedLeft", {0, 1, 5}, -90, 1, Louder::Right},
                      PanCase{"FlatSoundIgnoresSide", {5, 1, 0}, 0, 0, Louder::Neither}),
    [](const auto& tc) { return std::string(tc.param.name); });

// `gain` is the factor expected on the clip's constant 0.5, on both channels.
struct DistanceCase {
  const char* name;
  AudioRolloff rolloff;
  float minDistance, maxDistance, distance, blend;
  float gain;
};

class MixerDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(MixerDistance, AttenuatesByRolloff) {
  const DistanceCase& c = GetParam();
  AudioMixer mixer;
  AudioSourceSettings s;
  s.clip = constantClip(0.5f, 1024);
  s.spatialBlend = c.blend;
  s.minDistance = c.minDistance;
  s.maxDistance = c.maxDistance;
  s.rolloff = c.rolloff;
  AudioSourceId id = mixer.createSource(s);
  // No listener is set here, so the distances count on the default one standing at the origin and
  // facing +z.
  mixer.setPosition(id, {0, 0, c.distance});  // straight ahead: no pan
  mixer.play(id);
  auto out = pull(mixer, 512);
  // Indices 200 and 201 are the two channels of frame 100, well inside the 1024-frame clip. A
  // centred sound gets the full gain on both sides.
  EXPECT_NEAR(out[200], 0.5f * c.gain, 1e-5f);
  EXPECT_NEAR(out[201], 0.5f * c.gain, 1e-5f);
}

// Logarithmic gain is min / distance, with the distance held between min and max: 3 / 30 = 0.1,
// and 1000 held at 10 gives 1 / 10. Linear gain falls from 1 at min to 0 at max: (11 - 6) / (11 -
// 1) = 0.5. Blend mixes that with a flat gain of 1, so half blend beyond max gives 0.5. A max
// below min counts as min: with 4 and 2, distance 8 is held at 4 and loses nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, MixerDistance,
    ::testing::Values(
        DistanceCase{"LogInsideMin", AudioRolloff::Logarithmic, 1, 500, 0.5f, 1, 1.0f},
        DistanceCase{"LogTwiceMin", AudioRolloff::Logarithmic, 1, 500, 2, 1, 0.5f},
        DistanceCase{"LogTenTimesMin", AudioRolloff::Logarithmic, 3, 500, 30, 1, 0.1f},
        DistanceCase{"LogStopsFallingAtMax", AudioRolloff::Logarithmic, 1, 10, 1000, 1, 0.1f},
        DistanceCase{"LinearInsideMin", AudioRolloff::Linear, 1, 11, 1, 1, 1.0f},
        DistanceCase{"LinearHalfway", AudioRolloff::Linear, 1, 11, 6, 1, 0.5f},
        DistanceCase{"LinearSilentAtMax", AudioRolloff::Linear, 1, 11, 11, 1, 0.0f},
        DistanceCase{"LinearSilentBeyond", AudioRolloff::Linear, 1, 11, 50, 1, 0.0f},
        DistanceCase{"HalfBlendHalfLoss", AudioRolloff::Linear, 1, 11, 50, 0.5f, 0.5f},
        DistanceCase{"FlatIgnoresDistance", AudioRolloff::Logarithmic, 1, 500, 400, 0, 1.0f},
        DistanceCase{"MaxBelowMinIsMin", AudioRolloff::Logarithmic, 4, 2, 8, 1, 1.0f}),
    [](const auto& tc) { return std::string(tc.param.name); });

// --- timing on the audio clock ---

TEST(MixerSchedule, ScheduledPlayStartsOnItsSampleWhateverTheBlocks) {
  // Sample 1000 is a block boundary for sizes 1, 100 and 1000, but falls inside a block for 256
  // (232 frames into the fourth) and for 4096, which is longer than the whole pull.
  for (int block : {1, 100, 256, 1000, 4096}) {
    AudioMixer mixer;
    AudioSourceId id = mixer.createSource({constantClip(0.5f, 2000)});
    mixer.playScheduled(id, 1000.0 / kRate);
    EXPECT_TRUE(mixer.isPlaying(id));  // waiting counts as playing
    auto out = pull(mixer, 3000, block);
    // The clip covers samples 1000 to 2999: silence just before, sound on the first frame and
    // still sound on the last.
    EXPECT_EQ(out[2 * 999], 0.0f) << "block " << block;
    EXPECT_EQ(out[2 * 1000], 0.5f) << "block " << block;
    EXPECT_EQ(out[2 * 2999], 0.5f) << "block " << block;
  }
}

// The ramp's value at frame n is n / 4800, so a single output sample tells which clip frame is
// being played.
TEST(MixerSchedule, NewScheduleLetsTheSoundingVoiceRunToItsStart) {
  AudioMixer mixer;
  AudioSourceSettings s;
  s.clip = rampClip(4800);
  AudioSourceId id = mixer.createSource(s);
  mixer.play(id);
  pull(mixer, 1000);
  // Had this start survived the next call, the clip would have restarted at sample 1500, and
  // sample 1999 would read 499 / 4800 instead of 1999 / 4800.
  mixer.playScheduled(id, 1500.0 / kRate);
  mixer.playScheduled(id, 2000.0 / kRate);  // replaces the pending start
  auto out = pull(mixer, 1500);
  // Output frame k is mixer sample 1000 + k; the first voice is at clip frame 1000 + k.
  EXPECT_NEAR(out[2 * 999], 1999.0f / 4800, 1e-6f);  // sample 1999: still the first voice
  EXPECT_EQ(out[2 * 1000], 0.0f);                    // sample 2000: restarted at frame 0
  EXPECT_NEAR(out[2 * 1010], 10.0f / 4800, 1e-6f);
}

TEST(MixerSchedule, TimeInThePastStartsAtOnce) {
  AudioMixer mixer;
  pull(mixer, 480);
  AudioSourceId id = mixer.createSource({constantClip(0.5f, 100)});
  // 0.001 s is sample 48, already behind the clock at 480.
  mixer.playScheduled(id, 0.001);
  auto out = pull(mixer, 10);
  EXPECT_EQ(out[0], 0.5f);
}

// Expected length is clipFrames / pitch * kRate / clipRate. A clip at half the rate lasts twice as
// many output frames (2400 to 4800), and pitch 9 is held to 4, giving 4800 / 4 = 1200.
struct PitchCase {
  float pitch;
  int clipRate;
  int clipFrames;
  int heardFrames;
};

class MixerPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(MixerPitch, PitchAndClipRateSetHowLongItSounds) {
  const PitchCase& c = GetParam();
  AudioMixer mixer;
  AudioSourceSettings s;
  s.clip = constantClip(0.5f, c.clipFrames, c.clipRate);
  s.pitch = c.pitch;
  AudioSourceId id = mixer.createSource(s);
  mixer.play(id);
  // Longer than the longest case, 9600 frames, so each voice has ended by the isPlaying check.
  auto out = pull(mixer, 20000);
  int heard = 0;
  // The clip is never zero, so the count of non-zero left samples is the time it sounded.
  for (size_t i = 0; i < out.size(); i += 2) heard += out[i] != 0.0f;
  EXPECT_EQ(heard, c.heardFrames);
  EXPECT_FALSE(mixer.isPlaying(id));
}

INSTANTIATE_TEST_SUITE_P(Table, MixerPitch,
                         ::testing::Values(PitchCase{1, kRate, 4800, 4800},
                                           PitchCase{2, kRate, 4800, 2400},
                                           PitchCase{0.5f, kRate, 4800, 9600},
                                           PitchCase{3, kRate, 4800, 1600},
                                           PitchCase{1, kRate / 2, 2400, 4800},
                                           PitchCase{9, kRate, 4800, 1200}));  // pitch tops at 4

TEST(MixerClock, StandsStillUntilSamplesArePulled) {
  AudioMixer mixer;
  AudioSourceId id = mixer.createSource({constantClip(0.5f, 480)});
  mixer.play(id);
  EXPECT_EQ(mixer.dspTime(), 0.0);
  EXPECT_TRUE(mixer.isPlaying(id));  // nothing pulled: the sound does not move either
  EXPECT_EQ(mixer.playbackTime(id), 0.0f);

  HeadlessAudioOutput output(mixer);
  for (int i = 0; i < 60; ++i) output.advance(1.0 / 60.0);  // 800 samples a frame
  EXPECT_EQ(mixer.samplesMixed(), 48000u);
  // A seventh of a second is 6857.14 samples. Dropping the fraction each time would end at 7 *
  // 6857 = 47999, one sample short.
  for (int i = 0; i < 7; ++i) output.advance(1.0 / 7.0);  // fractions carry over
  EXPECT_EQ(mixer.samplesMixed(), 96000u);
  EXPECT_DOUBLE_EQ(mixer.dspTime(), 2.0);
  // Negative and NaN steps must leave the clock where it is.
  output.advance(-1);
  output.advance(std::nan(""));
  EXPECT_EQ(mixer.samplesMixed(), 96000u);
  EXPECT_FALSE(mixer.isPlaying(id));
}

// --- source controls ---

TEST(MixerSource, LoopPauseResumeStopMuteAndVolumes) {
  AudioMixer mixer;
  AudioSourceSettings s;
  s.clip = constantClip(0.5f, 480);
  s.loop = true;
  s.volume = 0.8f;
  AudioSourceId id = mixer.createSource(s);
  mixer.play(id);
  // 2000 frames are four passes of the 480-frame clip plus 80 frames, so the last one read is in
  // the fifth pass.
  auto out = pull(mixer, 2000);
  EXPECT_FLOAT_EQ(out[2 * 1999], 0.4f);  // looped past its end, at its volume
  EXPECT_TRUE(mixer.isPlaying(id));

  mixer.pause(id);
  float heldAt = mixer.playbackTime(id);
  EXPECT_FALSE(mixer.isPlaying(id));
  EXPECT_TRUE(mixer.isPaused(id));
  out = pull(mixer, 500);
  EXPECT_EQ(levels(out).left, 0.0);
  EXPECT_EQ(mixer.playbackTime(id), heldAt);
  mixer.resume(id);
  pull(mixer, 100);
  // The voice was held at clip frame 80, so 100 more frames do not reach the loop point and the
  // times can be compared directly.
  EXPECT_NEAR(mixer.playbackTime(id), heldAt + 100.0f / kRate, 1e-6f);

  s.mute = true;
  // The clip is unchanged, so new settings act on the running voice without stopping it; muting
  // silences it but it still counts as playing.
  mixer.setSettings(id, s);
  out = pull(mixer, 512);
  EXPECT_GT(levels(out, 0, 256).right, 0.0);  // fades out over one block: no click
  EXPECT_EQ(levels(out, 256).right, 0.0);
  EXPECT_TRUE(mixer.isPlaying(id));
  s.mute = false;
  mixer.setSettings(id, s);

  mixer.setGlobalVolume(0.5f);
  // 300 frames reach past the 256-frame block in which the gain moves, so the last frame has
  // settled: 0.5 * 0.8 * 0.5 = 0.2.
  out = pull(mixer, 300);
  EXPECT_FLOAT_EQ(out[2 * 299], 0.2f);  // ramps only between blocks' gains
  // Values above 1 are held at 1.
  mixer.setGlobalVolume(7);
  EXPECT_EQ(mixer.globalVolume(), 1.0f);

  // The one-shot sounds on top of the loop and is scaled by the source's volume and its own: 0.4 +
  // 0.8 * 0.25 * 0.5 = 0.5. Reading the last of 256 frames lets the ramp back to full global
  // volume finish.
  mixer.playOneShot(id, constantClip(0.25f, 1000), 0.5f);
  out = pull(mixer, 256);
  EXPECT_FLOAT_EQ(out[2 * 255], 0.4f + 0.8f * 0.25f * 0.5f);

  mixer.stop(id);  // the one-shot too
  EXPECT_FALSE(mixer.isPlaying(id));
  EXPECT_EQ(mixer.voiceCount(), 0u);
  EXPECT_EQ(levels(pull(mixer, 100)).left, 0.0);
}

TEST(MixerSource, NewClipStopsTheOldAndPitchZeroHoldsSilently) {
  AudioMixer mixer;
  AudioSourceSettings s;
  s.clip = constantClip(0.5f, 4800);
  AudioSourceId id = mixer.createSource(s);
  mixer.play(id);
  pull(mixer, 100);
  s.clip = nullptr;  // clearing the clip abandons what it was playing
  mixer.setSettings(id, s);
  EXPECT_FALSE(mixer.isPlaying(id));
  mixer.play(id);  // nothing to play
  EXPECT_FALSE(mixer.isPlaying(id));

  s.clip = constantClip(0.5f, 4800);
  s.pitch = 0;
  mixer.setSettings(id, s);
  // At pitch 0 the voice exists and counts as playing but stays on frame 0, adding nothing to the
  // output.
  mixer.play(id);
  auto out = pull(mixer, 1000);
  EXPECT_EQ(levels(out).left, 0.0);
  EXPECT_TRUE(mixer.isPlaying(id));
  EXPECT_EQ(mixer.playbackTime(id), 0.0f);
  s.pitch = 1;
  mixer.setSettings(id, s);
  // Raising the pitch sets the waiting voice going without another play call.
  out = pull(mixer, 10);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST(MixerSource, HandlesOfDestroyedSourcesAreIgnored) {
  AudioMixer mixer;
  AudioSourceId a = mixer.createSource({constantClip(0.5f, 100)});
  mixer.destroySource(a);
  AudioSourceId b = mixer.createSource({constantClip(0.5f, 100)});
  EXPECT_EQ(a.index, b.index);  // the slot is reused under a new generation
  EXPECT_FALSE(a == b);
  // Handle `a` names the same slot as `b`, so these calls would start or destroy `b` if only the
  // index were compared.
  mixer.play(a);
  mixer.destroySource(a);
  EXPECT_FALSE(mixer.exists(a));
  EXPECT_TRUE(mixer.exists(b));
  EXPECT_FALSE(mixer.isPlaying(b));
  // Settings asked for through a stale handle come back with no clip.
  EXPECT_EQ(mixer.settings(a).clip, nullptr);
  EXPECT_FALSE(mixer.exists(AudioSourceId{}));
}

TEST(MixerSource, PointSoundGoesAwayAtItsEnd) {
  AudioMixer mixer;
  AudioSourceId id = mixer.playAtPoint(constantClip(0.5f, 300), {1, 2, 3});
  EXPECT_TRUE(mixer.exists(id));
  EXPECT_EQ(mixer.position(id), Vector3(1, 2, 3));
  EXPECT_EQ(mixer.sourceCount(), 1u);
  // One of the 300 frames is still unplayed, so the source must remain; the next pull runs past
  // the end and the mixer removes it by itself.
  pull(mixer, 299);
  EXPECT_TRUE(mixer.exists(id));
  pull(mixer, 2);
  EXPECT_FALSE(mixer.exists(id));
  EXPECT_EQ(mixer.sourceCount(), 0u);
  // With no clip there is nothing to play, so no source is made and the handle is null.
  EXPECT_TRUE(mixer.playAtPoint(nullptr, {}).isNull());
}

// --- the headless recorder ---

// An hour of headless play records every shot; the record keeps the newest and stays bounded
// (it grew by a megabyte every ten missions of a soak).
TEST(HeadlessRecorder, KeepsTheNewestPlaysWithinItsBound) {
  AudioMixer mixer;
  HeadlessAudioOutput output(mixer);
  const auto clip = constantClip(0.5f, 10, kRate, "shot");
  // The count passes the bound several times over and ends off a multiple of it.
  const std::size_t plays = HeadlessAudioOutput::kMaxRecords * 5 + 3;
  for (std::size_t i = 0; i < plays; ++i) {
    PointSoundDef point;
    // The volume serves as a serial number: it rises with each play and stays below 1, so the
    // records can be checked for order and for the newest.
    point.volume = static_cast<float>(i) / static_cast<float>(plays);
    mixer.playAtPoint(clip, {0, 0, 0}, point);
    ASSERT_LE(output.records().size(), HeadlessAudioOutput::kMaxRecords);
  }
  const auto& r = output.records();
  // Old records may be dropped in batches, but at least half the bound must be left.
  EXPECT_GE(r.size(), HeadlessAudioOutput::kMaxRecords / 2);
  EXPECT_FLOAT_EQ(r.back().volume, static_cast<float>(plays - 1) / static_cast<float>(plays))
      << "the last play is kept";
  for (std::size_t i = 1; i < r.size(); ++i) ASSERT_LT(r[i - 1].volume, r[i].volume) << "in order";
}

TEST(HeadlessRecorder, RecordsWhatWhereAndWhen) {
  AudioMixer mixer;
  HeadlessAudioOutput output(mixer);
  mixer.setListener({0, 0, 0}, Quaternion::identity());
  // Moves the clock off zero, so the request times below can be told from an unset 0.
  output.pull(480);  // 0.01 s

  AudioSourceSettings s;
  s.clip = constantClip(0.5f, 4800, kRate, "gun_rifle");
  s.volume = 0.5f;
  s.pitch = 0.9f;
  AudioSourceId gun = mixer.createSource(s);
  mixer.setPosition(gun, {0, 1.5f, 0});
  mixer.play(gun);
  // A record is made when the call is made, not when the sound starts, so all four are there with
  // no pull in between.
  mixer.playScheduled(gun, 0.5);
  mixer.playOneShot(gun, constantClip(0.5f, 10, kRate, "dry_fire"), 0.5f);
  PointSoundDef point;
  point.volume = 0.7f;
  mixer.playAtPoint(constantClip(0.5f, 10, kRate, "explosion"), {20, 0, 0}, point);

  const auto& r = output.records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].kind, PlayRecord::Kind::Play);
  EXPECT_EQ(r[0].clip, "gun_rifle");
  EXPECT_EQ(r[0].source, gun);
  EXPECT_EQ(r[0].position, Vector3(0, 1.5f, 0));
  EXPECT_FLOAT_EQ(r[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(r[0].pitch, 0.9f);
  EXPECT_DOUBLE_EQ(r[0].requestedAt, 0.01);
  EXPECT_DOUBLE_EQ(r[0].startsAt, 0.01);
  EXPECT_FLOAT_EQ(r[0].gainLeft, 0.5f);
  EXPECT_EQ(r[1].kind, PlayRecord::Kind::Scheduled);
  EXPECT_DOUBLE_EQ(r[1].startsAt, 0.5);
  EXPECT_EQ(r[2].kind, PlayRecord::Kind::OneShot);
  EXPECT_EQ(r[2].clip, "dry_fire");
  // The recorded volume is the source's times the one-shot's: 0.5 * 0.5.
  EXPECT_FLOAT_EQ(r[2].volume, 0.25f);
  EXPECT_EQ(r[3].kind, PlayRecord::Kind::AtPoint);
  EXPECT_EQ(r[3].clip, "explosion");
  EXPECT_EQ(r[3].position, Vector3(20, 0, 0));
  EXPECT_FLOAT_EQ(r[3].spatialBlend, 1.0f);
  // Distance loss is 1 / 20 of the 0.7 volume, 0.035, and all of it goes to the right channel.
  EXPECT_NEAR(r[3].gainRight, 0.7f / 20, 1e-6f);  // heard from the right, 20 m off
  EXPECT_EQ(r[3].gainLeft, 0.0f);

  // Capture keeps only what is pulled from here on: 100 frames of two samples, without the 480
  // pulled earlier.
  output.setCapture(true);
  output.pull(100);
  EXPECT_EQ(output.captured().size(), 200u);
}

}  // namespace
}  // namespace engine
