#pragma once
// Backends that pull samples from the mixer, and so drive its audio clock.
// - HeadlessAudioOutput: the main loop pulls as much as the elapsed real time is worth. It
//   records every play request (what, where, when) and can keep the samples, for tests.
// - SdlAudioOutput: an SDL audio device whose thread pulls; falls back to SDL's dummy driver
//   on a machine with no sound card.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_mixer.h"

namespace engine {

class HeadlessAudioOutput {
 public:
  explicit HeadlessAudioOutput(AudioMixer& mixer);
  ~HeadlessAudioOutput();
  HeadlessAudioOutput(const HeadlessAudioOutput&) = delete;
  HeadlessAudioOutput& operator=(const HeadlessAudioOutput&) = delete;

  // Mixes what `seconds` of real time are worth; the fraction of a sample carries over.
  void advance(double seconds);
  void pull(int frames);

  // While on, every mixed frame is kept (interleaved stereo).
  void setCapture(bool on) { capture_ = on; }
  const std::vector<float>& captured() const { return captured_; }
  void clearCaptured() { captured_.clear(); }

  // The latest plays, oldest first. Bounded: a long run (a soak, an hour of play headless)
  // keeps the newest kMaxRecords / 2 to kMaxRecords of them.
  static constexpr std::size_t kMaxRecords = 8192;
  const std::vector<PlayRecord>& records() const { return records_; }
  void clearRecords() { records_.clear(); }
  // Called on each record before it is kept (the AudioSystem adds the frame and game time).
  void setStamp(std::function<void(PlayRecord&)> stamp) { stamp_ = std::move(stamp); }

  AudioMixer& mixer() { return mixer_; }

 private:
  AudioMixer& mixer_;
  double carry_ = 0;
  bool capture_ = false;
  std::vector<float> scratch_;
  std::vector<float> captured_;
  std::vector<PlayRecord> records_;
  std::function<void(PlayRecord&)> stamp_;
};

struct SdlAudioOptions {
  // An SDL audio driver name ("pulseaudio", "alsa", "disk", "dummy"); empty lets
  // SDL_AUDIODRIVER or SDL choose, with the dummy driver when that finds no device.
  std::string driver;
  int bufferFrames = 1024;
  std::function<void(std::string_view)> log;  // standard error when empty
};

class SdlAudioOutput {
 public:
  // nullptr, with `error` set, when not even the dummy driver opens.
  static std::unique_ptr<SdlAudioOutput> open(AudioMixer& mixer,
                                              const SdlAudioOptions& options = {},
                                              std::string* error = nullptr);
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  const std::string& driver() const { return driver_; }
  // A paused device pulls nothing, so the audio clock stalls.
  void setPaused(bool paused);

 private:
  explicit SdlAudioOutput(AudioMixer& mixer) : mixer_(mixer) {}
  static void callback(void* self, unsigned char* stream, int bytes);

  AudioMixer& mixer_;
  unsigned int device_ = 0;
  std::string driver_;
};

}  // namespace engine
