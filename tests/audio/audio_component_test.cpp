/*
 * Runs audio sources and listeners in a headless runtime and reads the outcome from the mixer, the
 * play records and the audio clock, since there is no device to hear. Tests set plain fields and
 * transforms on the components, and Runtime::step carries them to the mixer, so a step stands
 * between such a change and the check on it. Starting, pausing and disabling a source show at once
 * in isPlaying. Each sound that starts leaves a record with the gains, place and time it had at
 * that moment.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"
#include "tests/audio/audio_test_util.h"

namespace engine {
namespace {

using testing::constantClip;
constexpr float kDt = 1.0f / 60.0f;

class AudioComponents : public ::testing::Test {
 protected:
  void SetUp() override { registerAudioTypes(); }

  AudioSystem& audio() { return rt.system<AudioSystem>(); }
  // playOnAwake is turned off before the clip is set, so making a source starts no sound and the
  // records hold only what the test itself plays.
  AudioSource& source(const char* name, Vector3 at, AudioClipPtr clip = constantClip(0.5f, 4800)) {
    GameObject& o = rt.activeScene().createObject(name);
    o.transform().setPosition(at);
    AudioSource& s = o.addComponent<AudioSource>();
    s.playOnAwake = false;
    s.clip = std::move(clip);
    return s;
  }
  // With a yaw of 0 the ear looks along +z, so a source at a larger x is heard on the right.
  GameObject& ear(Vector3 at, float yaw) {
    GameObject& camera = rt.activeScene().createObject("Main Camera");
    camera.transform().setPositionAndRotation(at, Quaternion::euler(0, yaw, 0));
    camera.addComponent<AudioListener>();
    return camera;
  }

  Runtime rt;  // headless
};

TEST_F(AudioComponents, HeadlessClockRunsWithRealTimeEvenWhenTheGameIsPaused) {
  EXPECT_FALSE(audio().hasDevice());
  for (int i = 0; i < 60; ++i) rt.step(kDt);
  EXPECT_DOUBLE_EQ(audio().dspTime(), 1.0);
  // With the game's time stopped, thirty more steps still add 30/60 = 0.5 s, because the audio
  // clock takes the unscaled length of the step.
  rt.time().setTimeScale(0);
  for (int i = 0; i < 30; ++i) rt.step(kDt);
  EXPECT_DOUBLE_EQ(audio().dspTime(), 1.5);
}

TEST_F(AudioComponents, ListenerAndSourcesFollowTheirTransforms) {
  GameObject& camera = ear({0, 1.7f, 0}, 0);
  AudioSource& gun = source("Gun", {4, 1.7f, 0});
  gun.spatialBlend = 1;
  rt.step(kDt);
  // Played after the step, so the mixer already knows where the ear and the gun are when the gains
  // are worked out.
  gun.play();
  // Turned round, the same source is on the left; moved beside it, it is close.
  camera.transform().setRotation(Quaternion::euler(0, 180, 0));
  rt.step(kDt);
  gun.play();
  camera.transform().setPosition({3, 1.7f, 0});
  rt.step(kDt);
  gun.playOneShot(constantClip(0.5f, 100, 48000, "dry_fire"), 0.5f);
  gun.transform().setPosition({-2, 0, 7});
  rt.step(kDt);
  EXPECT_EQ(audio().mixer().position(gun.id()), Vector3(-2, 0, 7));
  EXPECT_EQ(audio().mixer().listenerPosition(), Vector3(3, 1.7f, 0));

  const auto& r = audio().records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].position, Vector3(4, 1.7f, 0));
  EXPECT_GT(r[0].gainRight, 0.2f);
  EXPECT_LT(r[0].gainLeft, 0.01f);
  EXPECT_GT(r[1].gainLeft, 0.2f);
  EXPECT_LT(r[1].gainRight, 0.01f);
  // The camera is still turned round, so the gun at x = 4 lies to the left of the ear at x = 3 and
  // the left channel gets the whole 0.5.
  EXPECT_NEAR(r[2].gainLeft, 0.5f, 1e-5f);  // 1 m off, within min distance: volume x scale
  EXPECT_EQ(r[2].clip, "dry_fire");
  EXPECT_EQ(r[0].frame, 1);  // stamped with the game's frame and time
  // Three steps had run when the one-shot began. The fourth step and the gun's later move leave
  // its record as it was.
  EXPECT_EQ(r[2].frame, 3);
  EXPECT_NEAR(r[2].gameTime, 3 * kDt, 1e-6);
}

TEST_F(AudioComponents, FieldsReachTheMixerAndANewClipStopsTheOld) {
  AudioSource& music = source("Music", {});
  music.loop = true;
  music.play();
  rt.step(kDt);
  // Changed while the loop is playing: the new values must arrive without stopping it.
  music.pitch = 0.5f;
  music.volume = 0.25f;
  rt.step(kDt);
  AudioSourceSettings s = audio().mixer().settings(music.id());
  EXPECT_EQ(s.pitch, 0.5f);
  EXPECT_EQ(s.volume, 0.25f);
  EXPECT_TRUE(s.loop);
  EXPECT_TRUE(music.isPlaying());
  music.clip = nullptr;
  rt.step(kDt);
  EXPECT_FALSE(music.isPlaying());
}

TEST_F(AudioComponents, PlayOnAwakeDisableStopsAndADisabledSourceRefuses) {
  LogCapture log;
  GameObject& o = rt.activeScene().createObject("Radio");
  // Set up while inactive, because a source added to an active object would be enabled before it
  // had its clip.
  o.setActive(false);
  AudioSource& radio = o.addComponent<AudioSource>();
  radio.clip = constantClip(0.5f, 48000);
  o.setActive(true);  // plays on enable
  EXPECT_TRUE(radio.isPlaying());
  EXPECT_TRUE(radio.invoke("pause"));
  EXPECT_FALSE(radio.isPlaying());
  EXPECT_TRUE(radio.invoke("unPause"));
  EXPECT_TRUE(radio.isPlaying());

  radio.setEnabled(false);
  EXPECT_FALSE(radio.isPlaying());
  // Both calls are refused while the source is disabled, yet the log holds one line for the two.
  radio.play();
  radio.playOneShot(radio.clip);
  EXPECT_FALSE(radio.isPlaying());
  EXPECT_EQ(log.count("audio source on 'Radio' cannot play"), 1u);
  // Without this, enabling the source would start it again, as activating the object did above.
  radio.playOnAwake = false;
  radio.setEnabled(true);
  EXPECT_FALSE(radio.isPlaying());
  // A sound that waits for its time already counts as playing. No step runs in between, so the
  // clock read here and the one in the check are the same.
  radio.playScheduled(audio().dspTime() + 0.5);
  EXPECT_TRUE(radio.isPlaying());
  EXPECT_DOUBLE_EQ(audio().records().back().startsAt, audio().dspTime() + 0.5);
}

TEST_F(AudioComponents, DestroyingTheObjectFreesItsSourceAndPointSoundsFreeThemselves) {
  AudioSource& s = source("Crate", {});
  AudioSourceId id = s.id();
  EXPECT_TRUE(audio().mixer().exists(id));
  destroy(&s.gameObject());
  // The destroyed object gives up its mixer source during this step.
  rt.step(kDt);
  EXPECT_FALSE(audio().mixer().exists(id));

  AudioSourceId boom =
      audio().playClipAtPoint(constantClip(0.5f, 1000, 48000, "explosion"), {10, 0, 0}, 0.8f);
  EXPECT_EQ(audio().records().back().kind, PlayRecord::Kind::AtPoint);
  EXPECT_FLOAT_EQ(audio().records().back().volume, 0.8f);
  // The clip has 1000 samples: 200 are left after this step, and the next one uses them up and
  // frees the source.
  rt.step(kDt);  // 800 samples
  EXPECT_TRUE(audio().mixer().exists(boom));
  rt.step(kDt);
  EXPECT_FALSE(audio().mixer().exists(boom));
  audio().setGlobalVolume(0.3f);
  EXPECT_EQ(audio().globalVolume(), 0.3f);
}

TEST_F(AudioComponents, SceneFilesNameClipsAndRolloff) {
  auto scene = rt.makeScene("Range", 0);
  BuildResult ok = buildSceneFromText(*scene, R"({"objects": [{"name": "Gun", "components": [
      {"type": "AudioSource", "fields": {"clip": "gun_rifle", "volume": 0.7, "pitch": 0.97,
        "loop": false, "playOnAwake": false, "spatialBlend": 1, "minDistance": 3,
        "maxDistance": 100, "rolloffMode": "linear", "mute": true}}]},
      {"name": "Camera", "components": [{"type": "AudioListener"}]}]})",
                                      "range.json");
  ASSERT_TRUE(ok.ok) << ok.error;
  rt.replaceActiveScene(std::move(scene));
  const AudioSource& gun = *rt.find("Gun")->getComponent<AudioSource>();
  ASSERT_TRUE(gun.clip);
  EXPECT_EQ(gun.clip->name(), "gun_rifle");
  EXPECT_EQ(gun.clip, audio().clip("gun_rifle"));  // one clip for every user
  EXPECT_EQ(gun.rolloffMode, AudioRolloff::Linear);
  EXPECT_FLOAT_EQ(gun.maxDistance, 100);
  EXPECT_TRUE(gun.mute);

  struct Bad {
    const char* fields;
    const char* mentions;
  };
  // Each row breaks one field, and the message must name both the file and the culprit. The
  // misspelt 'volum' shows that an unknown field is refused and not ignored.
  for (const Bad& b : {Bad{R"({"clip": "gun_ray"})", "sound 'gun_ray'"},
                       Bad{R"({"clip": 3})", "expected a clip name"},
                       Bad{R"({"rolloffMode": "cubic"})", "\"logarithmic\" or \"linear\""},
                       Bad{R"({"volum": 1})", "volum"}}) {
    auto bad = rt.makeScene("Bad", 0);
    BuildResult refused = buildSceneFromText(
        *bad,
        std::string(R"({"objects": [{"name": "Gun", "components": [{"type": "AudioSource",
          "fields": )") +
            b.fields + "}]}]}",
        "bad.json");
    EXPECT_FALSE(refused.ok) << b.fields;
    EXPECT_NE(refused.error.find("bad.json"), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find(b.mentions), std::string::npos) << refused.error;
  }

  LogCapture log;
  EXPECT_EQ(audio().clip("no_such_sound"), nullptr);
  // The second request also gives null, but adds nothing to the log.
  EXPECT_EQ(audio().clip("no_such_sound"), nullptr);
  EXPECT_EQ(log.count("no_such_sound"), 1u);
}

TEST_F(AudioComponents, OneListenerHearsAndASecondIsReportedOnce) {
  LogCapture log;
  ear({0, 0, 0}, 0);
  GameObject& second = ear({50, 0, 0}, 0);
  // ear() names every camera alike, so the second is renamed to let the message show which one
  // hears. The first one made wins: the listener is at x = 0 and not at 50.
  second.setName("Spare Camera");
  rt.step(kDt);
  rt.step(kDt);
  EXPECT_EQ(log.count("2 audio listeners are enabled; the one on 'Main Camera' hears"), 1u);
  EXPECT_EQ(audio().mixer().listenerPosition(), Vector3(0, 0, 0));
}

}  // namespace
}  // namespace engine
