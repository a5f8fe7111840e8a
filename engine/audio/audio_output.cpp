/*
 * Two ways to pull samples from the mixer and so move its clock. The headless output is driven by
 * advance(), which turns elapsed seconds into whole frames, mixes them in blocks and keeps records
 * of play requests. The SDL output opens a device whose callback thread calls mix() directly, and
 * falls back to the dummy driver when no real one opens.
 */
#include "engine/audio/audio_output.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

HeadlessAudioOutput::HeadlessAudioOutput(AudioMixer& mixer) : mixer_(mixer) {
  mixer_.setPlayObserver([this](const PlayRecord& r) {
    // Dropping the older half at once makes the costly shift of the vector rare, instead of one
    // for each new record.
    if (records_.size() >= kMaxRecords)
      records_.erase(records_.begin(), records_.begin() + kMaxRecords / 2);
    records_.push_back(r);
    if (stamp_) stamp_(records_.back());
  });
}

// The observer captures this, so it must be unhooked before the object goes away.
HeadlessAudioOutput::~HeadlessAudioOutput() { mixer_.setPlayObserver(nullptr); }

void HeadlessAudioOutput::advance(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  // The fraction of a frame left over is carried to the next call: 1 ms at 44100 Hz is 44.1
  // frames, so 44 are mixed and 0.1 waits. The carry can be slightly negative after the rounding
  // below.
  double wanted = seconds * mixer_.sampleRate() + carry_;
  double whole = std::floor(wanted + 1e-6);  // 1/60 s sixty times is exactly one second
  carry_ = wanted - whole;
  // A frame of minutes (a debugger pause) is not worth minutes of mixing.
  pull(static_cast<int>(std::min(whole, 10.0 * mixer_.sampleRate())));
}

// Mixes in blocks of at most 1024 frames, so 3000 frames become 1024, 1024 and 952. Gains ramp per
// block, so the block size also sets how fast they change.
void HeadlessAudioOutput::pull(int frames) {
  constexpr int kBlock = 1024;
  scratch_.resize(kBlock * AudioMixer::kChannels);
  while (frames > 0) {
    int n = std::min(frames, kBlock);
    mixer_.mix(scratch_.data(), n);
    if (capture_)
      captured_.insert(captured_.end(), scratch_.begin(),
                       scratch_.begin() + n * AudioMixer::kChannels);
    frames -= n;
  }
}

namespace {

void logLine(const SdlAudioOptions& options, const std::string& line) {
  if (options.log)
    options.log(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

void SdlAudioOutput::callback(void* self, unsigned char* stream, int bytes) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  // SDL gives the size in bytes; a stereo float frame takes 8, so 8192 bytes are 1024 frames.
  output->mixer_.mix(reinterpret_cast<float*>(stream),
                     bytes / static_cast<int>(sizeof(float) * AudioMixer::kChannels));
}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::open(AudioMixer& mixer,
                                                     const SdlAudioOptions& options,
                                                     std::string* error) {
  std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(mixer));
  SDL_AudioSpec want{};
  want.freq = mixer.sampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = AudioMixer::kChannels;
  want.samples = static_cast<Uint16>(std::clamp(options.bufferFrames, 64, 8192));
  want.callback = &SdlAudioOutput::callback;
  // SDL keeps this raw pointer for the callback, so the object must outlive the open device.
  want.userdata = output.get();

  // Returns an empty string on success, else the reason. A failed open undoes its own subsystem
  // init, so the next attempt can choose another driver.
  auto tryDriver = [&](const char* driver) -> std::string {
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    int initialised = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // later opens choose afresh
    if (initialised != 0) return SDL_GetError();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device wants.
    output->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (output->device_ == 0) {
      // Copied before quitting the subsystem, as later SDL calls may replace the error text.
      std::string why = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return why;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    output->driver_ = name ? name : "";
    return {};
  };

  std::string why = tryDriver(options.driver.empty() ? nullptr : options.driver.c_str());
  // A failed request for the dummy driver itself is not repeated.
  if (!why.empty() && options.driver != "dummy") {
    logLine(options, fmt::format("audio: no sound device ({}); using the dummy driver", why));
    why = tryDriver("dummy");
  }
  if (!why.empty()) {
    if (error) *error = fmt::format("audio: cannot open a device: {}", why);
    return nullptr;
  }
  // SDL opens devices paused, so the callback begins only here, once setup is complete.
  SDL_PauseAudioDevice(output->device_, 0);
  return output;
}

SdlAudioOutput::~SdlAudioOutput() {
  // Without a device there is no init to balance, as tryDriver already undid it.
  if (device_ == 0) return;
  // Closing comes first: after it returns, the callback no longer runs and the members can be
  // destroyed.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::setPaused(bool paused) {
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace engine
