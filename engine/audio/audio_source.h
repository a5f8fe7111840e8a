#pragma once
// Sound components: AudioSource plays clips from its object's place, AudioListener is the
// ear (normally on the main camera). Both follow their transforms once per frame, after the
// late updates (AudioSystem).
//
// An AudioSource's public fields are its settings; they reach the mixer whenever it plays and
// once per frame, so setting `pitch` then calling playOneShot() uses the new pitch. A new
// `clip` (or none) stops the clip the source was playing. Disabling the source, or
// deactivating its object, stops everything it plays; a disabled source refuses to play, with
// one log line.
//
// Scene files name clips by their file stem in data/audio: "clip": "gun_rifle".

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/component.h"

namespace engine {

// A clip by name (or null) in scene files.
template <>
struct FieldCodec<AudioClipPtr> {
  static bool read(AudioClipPtr& out, const Value& v, const FieldContext&, std::string& error);
};

// "logarithmic" or "linear".
template <>
struct FieldCodec<AudioRolloff> {
  static bool read(AudioRolloff& out, const Value& v, const FieldContext&, std::string& error);
};

class AudioSource : public Component {
  KESTREL_COMPONENT(AudioSource)

 public:
  AudioClipPtr clip;
  float volume = 1;  // 0..1
  float pitch = 1;   // 0..4; 0 holds the sound
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;  // plays the clip each time the source is enabled
  float spatialBlend = 0;   // 0 heard as is, 1 placed at the object
  float minDistance = 1;    // metres
  float maxDistance = 500;  // metres
  AudioRolloff rolloffMode = AudioRolloff::Logarithmic;

  static void reflect(TypeBuilder& t);

  void play();
  // On the sample of `dspTime` (seconds of the audio clock, AudioSystem::dspTime()).
  void playScheduled(double dspTime);
  void playOneShot(AudioClipPtr oneShot, float volumeScale = 1);
  void stop();
  void pause();
  void unPause();
  bool isPlaying() const;
  float time() const;  // seconds into the clip

  // Fields and position to the mixer; the AudioSystem calls it every frame.
  void sync();
  AudioSourceId id() const { return id_; }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  AudioMixer* mixer() const;
  bool usable(const char* what);
  AudioSourceSettings settings() const;

  AudioSourceId id_;
  AudioSourceSettings pushed_;
  uint64_t placed_ = 0;  // transform change stamp last sent
  bool warned_ = false;
};

class AudioListener : public Component {
  KESTREL_COMPONENT(AudioListener)

 public:
  static void reflect(TypeBuilder&) {}

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
