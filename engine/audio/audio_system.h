#pragma once
// The runtime's sound: the mixer, its output and the sound components.
//
// A headless runtime mixes on the main loop, as much each frame as the frame's real time is
// worth, so the audio clock runs with the real clock and every play is recorded (records()).
// A runtime with a window plays through an SDL audio device (SDL's dummy driver when there is
// no sound card); then the device's thread drives the clock, and it stalls if the device
// stops pulling.
//
// Once per frame, after the late updates, the listener follows the first enabled
// AudioListener and every enabled AudioSource follows its object.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_output.h"
#include "engine/core/runtime.h"

namespace engine {

class AudioListener;
class AudioSource;

class AudioSystem : public System {
 public:
  explicit AudioSystem(Runtime& runtime);
  ~AudioSystem() override;
  // After rendering (-2000) in lateFrame: the camera has moved by then.
  int order() const override { return 900; }
  void lateFrame() override;

  AudioMixer& mixer() { return mixer_; }
  // Seconds of sound produced: the audio clock scheduled plays use.
  double dspTime() const { return mixer_.dspTime(); }
  void setGlobalVolume(float volume) { mixer_.setGlobalVolume(volume); }
  float globalVolume() const { return mixer_.globalVolume(); }

  // A clip played once at a world point from a temporary source.
  AudioSourceId playClipAtPoint(AudioClipPtr clip, Vector3 position, float volume = 1);
  // A clip from data/audio by name, or nullptr (logged once per name).
  AudioClipPtr clip(std::string_view name);

  // Plays through an SDL device from now on; false, with the reason, when none opens.
  bool openDevice(const SdlAudioOptions& options, std::string& error);
  // Back to mixing on the main loop.
  void closeDevice();
  bool hasDevice() const { return device_ != nullptr; }
  // Headless only: every play request so far, stamped with the frame and game time.
  const std::vector<PlayRecord>& records() const;
  void clearRecords();
  // The main-loop output, or nullptr while a device plays.
  HeadlessAudioOutput* headlessOutput() { return headless_.get(); }

  // Components register themselves while enabled.
  void add(AudioSource& source);
  void remove(AudioSource& source);
  void add(AudioListener& listener);
  void remove(AudioListener& listener);

 private:
  void useHeadless();

  AudioMixer mixer_;
  std::unique_ptr<HeadlessAudioOutput> headless_;
  std::unique_ptr<SdlAudioOutput> device_;
  std::vector<Ref<AudioSource>> sources_;
  std::vector<Ref<AudioListener>> listeners_;
  std::unordered_set<std::string> asked_;
  bool warnedListeners_ = false;
};

// Registers the sound component types, so scene files can name them.
void registerAudioTypes();

}  // namespace engine
