#pragma once
// The software mixer: sources that play clips, a listener, and an audio clock.
//
// - The mixer makes sound only when a backend pulls samples (the sound device's thread, or
//   the headless backend on the main loop). The audio clock is samples mixed / sample rate, so
//   it stands still when nothing pulls: that is how the game sees audio stall.
// - A source has one clip voice (play, scheduled play) and any number of one-shot voices,
//   which share its settings and position. Stop silences them all; pause holds them all.
// - A scheduled play starts on the exact sample of its audio-clock time; the sound the source
//   was already playing runs until that sample, so two sources taking turns never cut a shot.
// - Positioned sound (spatial blend 1) is attenuated by distance to the listener and panned by
//   its direction from the listener's right; blend 0 is heard as is; values between mix both.
// - Every call is safe from the main thread while a device thread mixes.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"

namespace engine {

enum class AudioRolloff { Logarithmic, Linear };

struct AudioSourceSettings {
  AudioClipPtr clip;
  float volume = 1;  // 0..1
  float pitch = 1;   // playback rate, 0..4; 0 holds the sound silent where it is
  bool loop = false;
  bool mute = false;        // keeps playing, unheard
  float spatialBlend = 0;   // 0 heard as is, 1 placed in the world
  float minDistance = 1;    // metres: full volume within
  float maxDistance = 500;  // metres: logarithmic stops falling here, linear reaches silence
  AudioRolloff rolloff = AudioRolloff::Logarithmic;
  bool operator==(const AudioSourceSettings&) const = default;
};

// Weak handle: index + generation. A destroyed source's id is simply ignored.
struct AudioSourceId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: no source
  bool isNull() const { return generation == 0; }
  bool operator==(const AudioSourceId&) const = default;
};

// A sound at a world point, played once from a temporary source that goes away at its end.
struct PointSoundDef {
  float volume = 1;
  float spatialBlend = 1;
  float pitch = 1;
  float minDistance = 1;
  float maxDistance = 500;
  AudioRolloff rolloff = AudioRolloff::Logarithmic;
};

// What was asked to sound, where and when; the headless backend keeps these for tests.
struct PlayRecord {
  enum class Kind { Play, Scheduled, OneShot, AtPoint };
  Kind kind = Kind::Play;
  AudioSourceId source;
  std::string clip;
  Vector3 position;  // the source's world position at the request
  float volume = 0;  // source volume x one-shot scale
  float pitch = 1;
  float spatialBlend = 0;
  double requestedAt = 0;  // audio clock, seconds
  double startsAt = 0;     // audio clock time of its first sample
  float gainLeft = 0;      // what the listener hears at the request: volume, global volume,
  float gainRight = 0;     // mute, distance and pan together
  int64_t frame = -1;      // the game's frame and scaled time, when a runtime stamps them
  double gameTime = 0;
};

class AudioMixer {
 public:
  static constexpr int kDefaultSampleRate = 48000;
  static constexpr int kChannels = 2;  // output is interleaved stereo

  explicit AudioMixer(int sampleRate = kDefaultSampleRate);

  AudioSourceId createSource(const AudioSourceSettings& settings = {});
  void destroySource(AudioSourceId id);
  bool exists(AudioSourceId id) const;
  size_t sourceCount() const;

  // Settings of a missing source read as defaults. A new clip stops the source's clip voice.
  AudioSourceSettings settings(AudioSourceId id) const;
  void setSettings(AudioSourceId id, const AudioSourceSettings& settings);
  void setPosition(AudioSourceId id, Vector3 position);
  Vector3 position(AudioSourceId id) const;

  // Restarts the clip from its beginning.
  void play(AudioSourceId id);
  // Starts the clip on the sample of `dspTime` (seconds of the audio clock); at once if that
  // time has passed.
  void playScheduled(AudioSourceId id, double dspTime);
  void playOneShot(AudioSourceId id, AudioClipPtr clip, float volumeScale = 1);
  void stop(AudioSourceId id);
  void pause(AudioSourceId id);
  void resume(AudioSourceId id);
  bool isPaused(AudioSourceId id) const;
  // The clip voice is playing or waiting for its scheduled start (and the source not paused).
  bool isPlaying(AudioSourceId id) const;
  // Seconds into the clip voice.
  float playbackTime(AudioSourceId id) const;

  AudioSourceId playAtPoint(AudioClipPtr clip, Vector3 position, const PointSoundDef& def = {});

  void setListener(Vector3 position, Quaternion rotation);
  Vector3 listenerPosition() const;
  void setGlobalVolume(float volume);  // 0..1
  float globalVolume() const;

  // Fills `frames` interleaved stereo frames and advances the audio clock by them.
  void mix(float* out, int frames);

  int sampleRate() const { return sampleRate_; }
  uint64_t samplesMixed() const;
  double dspTime() const;
  size_t voiceCount() const;

  // Called after each play request, outside the mixer's lock.
  void setPlayObserver(std::function<void(const PlayRecord&)> observer);

 private:
  struct Source {
    uint32_t generation = 1;
    bool alive = false;
    bool temporary = false;  // a point sound's: freed with its last voice
    bool paused = false;
    AudioSourceSettings settings;
    Vector3 position;
  };
  struct Voice {
    uint32_t source;
    AudioClipPtr clip;
    bool clipVoice;     // the source's own clip (loops with it) rather than a one-shot
    float scale;        // one-shot volume scale
    double cursor = 0;  // frames into the clip
    int64_t startSample;
    int64_t endSample = INT64_MAX;  // a scheduled play cuts the previous clip voice here
    float lastLeft = 0, lastRight = 0;
    bool fresh = true;
  };

  Source* find(AudioSourceId id);
  const Source* find(AudioSourceId id) const;
  AudioSourceId idOf(uint32_t index) const { return {index, sources_[index].generation}; }
  void gains(const Source& s, float scale, float& left, float& right) const;
  PlayRecord record(PlayRecord::Kind kind, uint32_t index, const AudioClip& clip, float scale,
                    int64_t startSample) const;
  void notify(const PlayRecord& r);
  void removeVoices(uint32_t source, bool clipVoicesOnly);
  void freeIfIdle(uint32_t source);
  bool renderVoice(Voice& v, float* out, int frames, int64_t blockStart);

  const int sampleRate_;
  mutable std::mutex mutex_;
  std::vector<Source> sources_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Voice> voices_;
  std::vector<uint32_t> ended_;  // scratch for mix(), kept to spare the device thread allocations
  Vector3 listenerPosition_;
  Quaternion listenerRotation_;
  float globalVolume_ = 1;
  int64_t clock_ = 0;  // samples mixed
  std::function<void(const PlayRecord&)> observer_;
};

}  // namespace engine
