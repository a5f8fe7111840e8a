/*
 * Turns WAV files into float clips and clips back into 16-bit WAV files. On loading, SDL parses
 * the file, its samples are converted to native floats inside one work buffer, and the cleaned
 * result moves into an immutable shared clip; a stage that fails returns a null clip with the
 * error text. Writing puts out the RIFF header field by field, then the samples.
 */
#include "engine/audio/audio_clip.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace engine {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)),
      sampleRate_(std::max(1, sampleRate)),
      channels_(channels == 2 ? 2 : 1),
      samples_(std::move(samples)) {
  // Keeps the size a multiple of channels_, so frames() loses nothing: 7 stereo floats become 6,
  // which is 3 frames.
  samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

AudioClipLoad loadWavClip(const std::string& path) {
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &buffer, &bytes))
    return {nullptr, fmt::format("{}: {}", path, SDL_GetError())};

  const Uint8 channels = spec.channels >= 2 ? 2 : 1;
  SDL_AudioCVT cvt;
  int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, channels,
                                spec.freq);
  if (built < 0) {
    SDL_FreeWAV(buffer);
    return {nullptr, fmt::format("{}: unsupported sample format ({})", path, SDL_GetError())};
  }
  // SDL converts in place, so the buffer needs len_mult times the input to hold the largest stage.
  std::vector<Uint8> work(static_cast<size_t>(bytes) *
                          static_cast<size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(work.data(), buffer, bytes);
  SDL_FreeWAV(buffer);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(bytes);
  // built is 0 when the file already has the target format; the copied bytes are then final and
  // their count stays as loaded.
  if (built == 1 && SDL_ConvertAudio(&cvt) < 0)
    return {nullptr, fmt::format("{}: cannot convert the samples ({})", path, SDL_GetError())};
  size_t length = built == 1 ? static_cast<size_t>(cvt.len_cvt) : bytes;

  std::vector<float> samples(length / sizeof(float));
  std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
  // Float files can hold values beyond full scale, infinities or NaN; a non-finite sample becomes
  // silence.
  for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
  if (samples.empty()) return {nullptr, fmt::format("{}: the file holds no samples", path)};
  return {std::make_shared<const AudioClip>(std::filesystem::path(path).stem().string(), spec.freq,
                                            channels, std::move(samples)),
          {}};
}

bool writeWavFile(const AudioClip& clip, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // WAV fields are little-endian, so bytes go out low first whatever the host's order.
  auto u32 = [&](uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const uint32_t dataBytes = static_cast<uint32_t>(clip.samples().size() * 2);
  const uint16_t channels = static_cast<uint16_t>(clip.channels());
  const uint32_t rate = static_cast<uint32_t>(clip.sampleRate());
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the data
  // header make 36.
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(channels);
  u32(rate);
  u32(rate * channels * 2);
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  // Scaling by 32767 keeps both ends within int16: 1 gives 32767, -1 gives -32767, and 0.5 rounds
  // to 16384.
  for (float s : clip.samples())
    u16(static_cast<uint16_t>(
        static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
  return std::fclose(f) == 0;
}

}  // namespace engine
