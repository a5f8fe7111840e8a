#pragma once
// Sound clips: float samples in -1..1, mono or stereo, at their own sample rate. Made by the
// synthesiser from a recipe or read from a WAV file; immutable and shared once made.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // `samples` is interleaved when channels is 2. Rates below 1 become 1, channels outside
  // 1..2 become 1, and a trailing partial frame is dropped.
  AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  int64_t frames() const { return static_cast<int64_t>(samples_.size()) / channels_; }
  // Seconds at pitch 1.
  float length() const { return static_cast<float>(static_cast<double>(frames()) / sampleRate_); }
  const std::vector<float>& samples() const { return samples_; }
  float sample(int64_t frame, int channel) const {
    return samples_[static_cast<size_t>(frame * channels_ + (channels_ == 2 ? channel : 0))];
  }

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<float> samples_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Either a clip or an error naming the file and what is wrong with it.
struct AudioClipLoad {
  AudioClipPtr clip;
  std::string error;
  explicit operator bool() const { return clip != nullptr; }
};

// Any WAV that SDL reads (PCM 8/16/32-bit, float, ADPCM); more than two channels are mixed
// down to stereo. The clip is named after the file's stem.
AudioClipLoad loadWavClip(const std::string& path);

// 16-bit PCM, for listening to what a recipe makes. False when the file cannot be written.
bool writeWavFile(const AudioClip& clip, const std::string& path);

}  // namespace engine
