/*
 * Mixes the voices of the sources into stereo blocks and advances a sample clock by each block. A
 * play request appends a voice that names its source by slot index; mix() renders voices with
 * their source's current settings, removes finished ones and frees temporary sources left without
 * a voice. Public calls that touch shared state take mutex_, which is not recursive, so the
 * private helpers expect the caller to hold it; notify() is the exception and locks for itself.
 * Play records are filled under the lock and reach the observer after its release.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace engine {

namespace {

// std::clamp passes NaN through, so non-finite values are replaced before clamping.
float finiteClamp(float v, float lo, float hi, float fallback) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// Settings pass through here before they are stored, so the mixing code can rely on finite values,
// a minDistance above zero and maxDistance >= minDistance.
AudioSourceSettings sanitized(AudioSourceSettings s) {
  s.volume = finiteClamp(s.volume, 0, 1, 1);
  s.pitch = finiteClamp(s.pitch, 0, 4, 1);
  s.spatialBlend = finiteClamp(s.spatialBlend, 0, 1, 0);
  s.minDistance = finiteClamp(s.minDistance, 0.001f, 1e6f, 1);
  s.maxDistance = std::max(s.minDistance, finiteClamp(s.maxDistance, 0.001f, 1e7f, 500));
  return s;
}

// Gain for a distance. With min 1 and max 5, a distance of 3 gives (5 - 3) / (5 - 1) = 0.5 when
// linear and 1 / 3 when logarithmic. Beyond max, linear is silent while logarithmic stays at min /
// max, here 0.2.
float attenuation(const AudioSourceSettings& s, float distance) {
  if (s.rolloff == AudioRolloff::Linear) {
    // These two returns also cover min equal to max, which would otherwise divide by zero below.
    if (distance <= s.minDistance) return 1;
    if (distance >= s.maxDistance) return 0;
    return (s.maxDistance - distance) / (s.maxDistance - s.minDistance);
  }
  return s.minDistance / std::clamp(distance, s.minDistance, s.maxDistance);
}

}  // namespace

AudioMixer::AudioMixer(int sampleRate) : sampleRate_(std::max(8000, sampleRate)) {}

// Resolves a handle to its slot, or null when the slot was freed or reused since. The pointer is
// good only while the lock is held, as createSource can grow sources_ and move its elements.
AudioMixer::Source* AudioMixer::find(AudioSourceId id) {
  if (id.isNull() || id.index >= sources_.size()) return nullptr;
  Source& s = sources_[id.index];
  return s.alive && s.generation == id.generation ? &s : nullptr;
}

const AudioMixer::Source* AudioMixer::find(AudioSourceId id) const {
  return const_cast<AudioMixer*>(this)->find(id);
}

AudioSourceId AudioMixer::createSource(const AudioSourceSettings& settings) {
  std::lock_guard lock(mutex_);
  uint32_t index;
  // A reused slot keeps the generation it was given when freed, so older handles to it no longer
  // match.
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(sources_.size());
    sources_.emplace_back();
  }
  Source& s = sources_[index];
  s.alive = true;
  s.temporary = false;
  s.paused = false;
  s.settings = sanitized(settings);
  s.position = {};
  return idOf(index);
}

void AudioMixer::destroySource(AudioSourceId id) {
  std::lock_guard lock(mutex_);
  Source* s = find(id);
  if (!s) return;
  // Voices refer to their source by index alone; any left behind would sound through the slot's
  // next owner.
  removeVoices(id.index, false);
  s->alive = false;
  s->settings = {};
  // Generation 0 means a null id, so the counter skips it when it wraps.
  if (++s->generation == 0) s->generation = 1;
  freeSlots_.push_back(id.index);
}

bool AudioMixer::exists(AudioSourceId id) const {
  std::lock_guard lock(mutex_);
  return find(id) != nullptr;
}

size_t AudioMixer::sourceCount() const {
  std::lock_guard lock(mutex_);
  // A slot is either alive or listed in freeSlots_, so the difference is the number of live
  // sources.
  return sources_.size() - freeSlots_.size();
}

AudioSourceSettings AudioMixer::settings(AudioSourceId id) const {
  std::lock_guard lock(mutex_);
  const Source* s = find(id);
  return s ? s->settings : AudioSourceSettings{};
}

void AudioMixer::setSettings(AudioSourceId id, const AudioSourceSettings& settings) {
  std::lock_guard lock(mutex_);
  Source* s = find(id);
  if (!s) return;
  // Drops pending scheduled starts of the old clip too; one-shots carry their own clip and play
  // on.
  if (s->settings.clip != settings.clip) removeVoices(id.index, true);
  s->settings = sanitized(settings);
}

void AudioMixer::setPosition(AudioSourceId id, Vector3 position) {
  std::lock_guard lock(mutex_);
  if (Source* s = find(id); s && position.isFinite()) s->position = position;
}

Vector3 AudioMixer::position(AudioSourceId id) const {
  std::lock_guard lock(mutex_);
  const Source* s = find(id);
  return s ? s->position : Vector3{};
}

void AudioMixer::removeVoices(uint32_t source, bool clipVoicesOnly) {
  std::erase_if(voices_, [&](const Voice& v) {
    return v.source == source && (v.clipVoice || !clipVoicesOnly);
  });
}

// Replaces the clip voice, sounding or scheduled, with a new one at the current clock and leaves
// one-shots alone. Without a clip it still stops the old voice and clears the pause, but makes no
// record.
void AudioMixer::play(AudioSourceId id) {
  PlayRecord r;
  {
    std::lock_guard lock(mutex_);
    Source* s = find(id);
    if (!s) return;
    removeVoices(id.index, true);
    s->paused = false;
    if (!s->settings.clip) return;
    voices_.push_back({id.index, s->settings.clip, true, 1.0f, 0, clock_});
    r = record(PlayRecord::Kind::Play, id.index, *s->settings.clip, 1, clock_);
  }
  notify(r);
}

void AudioMixer::playScheduled(AudioSourceId id, double dspTime) {
  PlayRecord r;
  {
    std::lock_guard lock(mutex_);
    Source* s = find(id);
    if (!s) return;
    // Seconds become a sample index: 0.5 s at 48000 Hz is sample 24000. Past and non-finite times
    // fall back to the current clock.
    int64_t start =
        std::isfinite(dspTime)
            ? std::max(clock_, static_cast<int64_t>(std::llround(dspTime * sampleRate_)))
            : clock_;
    // A pending start is replaced; the voice already sounding runs up to the new start.
    std::erase_if(voices_, [&](const Voice& v) {
      // With an immediate start the sounding voice has no time left to run, so it goes as well.
      return v.source == id.index && v.clipVoice && (v.startSample > clock_ || start == clock_);
    });
    // Only voices that have already started remain here. Setting their end to the new start makes
    // the handover meet on one sample, with neither gap nor overlap.
    for (Voice& v : voices_)
      if (v.source == id.index && v.clipVoice) v.endSample = start;
    s->paused = false;
    if (!s->settings.clip) return;
    voices_.push_back({id.index, s->settings.clip, true, 1.0f, 0, start});
    r = record(PlayRecord::Kind::Scheduled, id.index, *s->settings.clip, 1, start);
  }
  notify(r);
}

void AudioMixer::playOneShot(AudioSourceId id, AudioClipPtr clip, float volumeScale) {
  PlayRecord r;
  {
    std::lock_guard lock(mutex_);
    Source* s = find(id);
    if (!s || !clip) return;
    float scale = finiteClamp(volumeScale, 0, 1e6f, 1);
    // The record needs the clip's name, so it is taken before the clip is moved into the voice.
    r = record(PlayRecord::Kind::OneShot, id.index, *clip, scale, clock_);
    voices_.push_back({id.index, std::move(clip), false, scale, 0, clock_});
  }
  notify(r);
}

void AudioMixer::stop(AudioSourceId id) {
  std::lock_guard lock(mutex_);
  if (!find(id)) return;
  removeVoices(id.index, false);
  freeIfIdle(id.index);
}

void AudioMixer::pause(AudioSourceId id) {
  std::lock_guard lock(mutex_);
  if (Source* s = find(id)) s->paused = true;
}

void AudioMixer::resume(AudioSourceId id) {
  std::lock_guard lock(mutex_);
  if (Source* s = find(id)) s->paused = false;
}

bool AudioMixer::isPaused(AudioSourceId id) const {
  std::lock_guard lock(mutex_);
  const Source* s = find(id);
  return s && s->paused;
}

bool AudioMixer::isPlaying(AudioSourceId id) const {
  std::lock_guard lock(mutex_);
  const Source* s = find(id);
  if (!s || s->paused) return false;
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.source == id.index && v.clipVoice; });
}

float AudioMixer::playbackTime(AudioSourceId id) const {
  std::lock_guard lock(mutex_);
  if (!find(id)) return 0;
  // A scheduled voice that has not reached its start is skipped, so the time is that of the voice
  // sounding now, or 0. The cursor counts clip frames, hence the division by the clip's own rate
  // rather than the mixer's.
  for (const Voice& v : voices_)
    if (v.source == id.index && v.clipVoice && v.startSample <= clock_)
      return static_cast<float>(v.cursor / v.clip->sampleRate());
  return 0;
}

AudioSourceId AudioMixer::playAtPoint(AudioClipPtr clip, Vector3 position,
                                      const PointSoundDef& def) {
  if (!clip) return {};
  AudioSourceSettings settings;
  settings.clip = clip;
  settings.volume = def.volume;
  settings.pitch = def.pitch;
  settings.spatialBlend = def.spatialBlend;
  settings.minDistance = def.minDistance;
  settings.maxDistance = def.maxDistance;
  settings.rolloff = def.rolloff;
  // createSource takes the lock itself, so it has to be called before the block below. The source
  // is marked temporary together with getting its voice, so it cannot be freed as idle in between.
  AudioSourceId id = createSource(settings);
  PlayRecord r;
  {
    std::lock_guard lock(mutex_);
    Source& s = sources_[id.index];
    s.temporary = true;
    s.position = position.isFinite() ? position : Vector3{};
    voices_.push_back({id.index, clip, true, 1.0f, 0, clock_});
    r = record(PlayRecord::Kind::AtPoint, id.index, *clip, 1, clock_);
  }
  notify(r);
  return id;
}

void AudioMixer::setListener(Vector3 position, Quaternion rotation) {
  std::lock_guard lock(mutex_);
  if (position.isFinite()) listenerPosition_ = position;
  // Normalized because gains() turns a unit axis by it and reads the dot product as a pan in
  // -1..1.
  if (rotation.isFinite()) listenerRotation_ = rotation.normalized();
}

Vector3 AudioMixer::listenerPosition() const {
  std::lock_guard lock(mutex_);
  return listenerPosition_;
}

void AudioMixer::setGlobalVolume(float volume) {
  std::lock_guard lock(mutex_);
  globalVolume_ = finiteClamp(volume, 0, 1, globalVolume_);
}

float AudioMixer::globalVolume() const {
  std::lock_guard lock(mutex_);
  return globalVolume_;
}

uint64_t AudioMixer::samplesMixed() const {
  std::lock_guard lock(mutex_);
  return static_cast<uint64_t>(clock_);
}

double AudioMixer::dspTime() const {
  std::lock_guard lock(mutex_);
  return static_cast<double>(clock_) / sampleRate_;
}

size_t AudioMixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void AudioMixer::setPlayObserver(std::function<void(const PlayRecord&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

// Copies the observer under the lock and calls it outside, so the observer may call back into the
// mixer without deadlock.
void AudioMixer::notify(const PlayRecord& r) {
  std::function<void(const PlayRecord&)> observer;
  {
    std::lock_guard lock(mutex_);
    observer = observer_;
  }
  if (observer) observer(r);
}

void AudioMixer::gains(const Source& s, float scale, float& left, float& right) const {
  const AudioSourceSettings& set = s.settings;
  float base = set.mute ? 0.0f : set.volume * scale * globalVolume_;
  float blend = set.spatialBlend;
  float level = 1, pan = 0;
  if (blend > 0) {
    Vector3 offset = s.position - listenerPosition_;
    float distance = offset.magnitude();
    // Blend moves the level from 1 towards the attenuated value: attenuation 0.25 at blend 0.5
    // gives 1 - 0.75 * 0.5 = 0.625.
    level = 1 + (attenuation(set, distance) - 1) * blend;
    // A source on top of the listener has no usable direction, so it stays centred and the
    // division is avoided.
    if (distance > 1e-4f) {
      Vector3 ear = listenerRotation_ * Vector3::right();
      pan = std::clamp(Vector3::dot(offset / distance, ear), -1.0f, 1.0f) * blend;
    }
  }
  // The near side stays whole and the far side fades, so a sound never gets louder by moving.
  auto farSide = [](float p) { return std::max(0.0f, std::cos(p * math::kPi * 0.5f)); };
  // A pan of 0.5 leaves the right at full level and the left at cos(45 degrees), about 0.71; at 1
  // the left is silent.
  left = base * level * (pan > 0 ? farSide(pan) : 1.0f);
  right = base * level * (pan < 0 ? farSide(-pan) : 1.0f);
}

// Captures the request as of now: the gains use the listener and settings at this moment, even
// when startSample lies in the future.
PlayRecord AudioMixer::record(PlayRecord::Kind kind, uint32_t index, const AudioClip& clip,
                              float scale, int64_t startSample) const {
  const Source& s = sources_[index];
  PlayRecord r;
  r.kind = kind;
  r.source = idOf(index);
  r.clip = clip.name();
  r.position = s.position;
  r.volume = s.settings.volume * scale;
  r.pitch = s.settings.pitch;
  r.spatialBlend = s.settings.spatialBlend;
  r.requestedAt = static_cast<double>(clock_) / sampleRate_;
  r.startsAt = static_cast<double>(startSample) / sampleRate_;
  gains(s, scale, r.gainLeft, r.gainRight);
  return r;
}

// Adds one voice into the block; true when the voice has finished.
bool AudioMixer::renderVoice(Voice& v, float* out, int frames, int64_t blockStart) {
  const int64_t blockEnd = blockStart + frames;
  if (v.startSample >= blockEnd) return false;
  const Source& s = sources_[v.source];
  // A start inside the block leaves the frames before it untouched: start 1300 in a block from
  // 1024 begins at frame 276. A start that passed while the source was paused begins at 0.
  const int begin = static_cast<int>(std::max<int64_t>(0, v.startSample - blockStart));
  const bool cut = v.endSample <= blockEnd;
  const int end =
      cut ? static_cast<int>(std::max<int64_t>(begin, v.endSample - blockStart)) : frames;

  float left, right;
  gains(s, v.scale, left, right);
  // A new voice starts at its target gain; later blocks ramp from the previous block's gains, so a
  // change of volume or position does not click.
  if (v.fresh) v.lastLeft = left, v.lastRight = right, v.fresh = false;

  const AudioClip& clip = *v.clip;
  const int64_t clipFrames = clip.frames();
  const float pitch = s.settings.pitch;
  // Must come before the sample loop, which reads at least one frame.
  if (clipFrames == 0) return true;
  if (pitch <= 0) {  // held: silent, and it does not move
    v.lastLeft = left, v.lastRight = right;
    return cut;
  }
  // Clip frames per output frame, which also resamples: a 44100 Hz clip at pitch 1 in a 48000 Hz
  // mixer moves 0.91875 frames each time.
  const double step = static_cast<double>(pitch) * clip.sampleRate() / sampleRate_;
  const bool loop = v.clipVoice && s.settings.loop;
  const bool stereo = clip.channels() == 2;
  const float blend = s.settings.spatialBlend;
  const int count = end - begin;
  bool finished = false;

  const float* data = clip.samples().data();
  const double endFrame = static_cast<double>(clipFrames);
  const float stepLeft = (left - v.lastLeft) / static_cast<float>(count);
  const float stepRight = (right - v.lastRight) / static_cast<float>(count);
  float* o = out + 2 * begin;
  // One loop per channel layout, and an inner stretch that cannot reach the clip's last
  // frame, keep the per-sample work to a lerp and two adds.
  auto run = [&](auto stereoTag) {
    constexpr bool kStereo = decltype(stereoTag)::value;
    double cursor = v.cursor;
    // Adds output frame k, interpolated between clip frames i0 and i1. An i1 of -1 stands for
    // silence after the clip's end.
    auto put = [&](int k, int64_t i0, int64_t i1, float frac) {
      const float gl = v.lastLeft + stepLeft * static_cast<float>(k + 1);
      const float gr = v.lastRight + stepRight * static_cast<float>(k + 1);
      if constexpr (kStereo) {
        float l = data[2 * i0], r = data[2 * i0 + 1];
        l += ((i1 >= 0 ? data[2 * i1] : 0.0f) - l) * frac;
        r += ((i1 >= 0 ? data[2 * i1 + 1] : 0.0f) - r) * frac;
        if (blend > 0) {  // placed sound comes from one point
          const float mono = 0.5f * (l + r);
          l += (mono - l) * blend;
          r += (mono - r) * blend;
        }
        o[2 * k] += gl * l;
        o[2 * k + 1] += gr * r;
      } else {
        float m = data[i0];
        m += ((i1 >= 0 ? data[i1] : 0.0f) - m) * frac;
        o[2 * k] += gl * m;
        o[2 * k + 1] += gr * m;
      }
    };
    int k = 0;
    while (k < count) {
      // Samples j < safe have cursor + j * step < last frame, so frame i0 + 1 exists.
      const double room = (endFrame - 1.0 - cursor) / step;
      // For a 10-frame clip at cursor 0 and step 1, room is 9, so frames 0 to 8 run here and frame
      // 9 takes the careful path below. The minimum is taken as a double because a tiny step can
      // make room too large for an int.
      const int safe =
          room > 1 ? static_cast<int>(std::min<double>(count - k, std::floor(room))) : 0;
      for (const int stop = k + safe; k < stop; ++k) {
        const int64_t i0 = static_cast<int64_t>(cursor);
        put(k, i0, i0 + 1, static_cast<float>(cursor - static_cast<double>(i0)));
        cursor += step;
      }
      if (k == count) break;
      const int64_t i0 = static_cast<int64_t>(cursor);
      // The last frame blends into the first when looping, which keeps the seam smooth, and into
      // silence otherwise.
      const int64_t i1 = i0 + 1 < clipFrames ? i0 + 1 : (loop ? 0 : -1);
      put(k, i0, i1, static_cast<float>(cursor - static_cast<double>(i0)));
      ++k;
      cursor += step;
      if (cursor >= endFrame) {
        if (!loop) {
          finished = true;
          break;
        }
        // One step can pass a short clip's end by more than its length, so a single subtraction
        // would not do: 12.5 in a 5-frame clip wraps to 2.5.
        cursor = std::fmod(cursor, endFrame);
      }
    }
    v.cursor = cursor;
  };
  if (stereo)
    run(std::true_type{});
  else
    run(std::false_type{});
  v.lastLeft = left, v.lastRight = right;
  return finished || cut;
}

void AudioMixer::mix(float* out, int frames) {
  if (frames <= 0) return;
  std::lock_guard lock(mutex_);
  std::fill(out, out + static_cast<size_t>(frames) * kChannels, 0.0f);
  std::vector<uint32_t>& ended = ended_;
  ended.clear();
  for (Voice& v : voices_) {
    // A paused voice keeps its cursor while the clock runs on, so it resumes where it stopped.
    if (sources_[v.source].paused) continue;
    if (renderVoice(v, out, frames, clock_)) {
      // Voices are erased after the loop, since erasing here would invalidate the iteration.
      v.clip = nullptr;  // marks it for removal
      ended.push_back(v.source);
    }
  }
  std::erase_if(voices_, [](const Voice& v) { return v.clip == nullptr; });
  // A source may be listed twice when two of its voices end in one block; the second call finds it
  // dead and returns.
  for (uint32_t source : ended) freeIfIdle(source);
  // Clamped once after summing, so loud voices can still cancel each other out.
  for (size_t i = 0; i < static_cast<size_t>(frames) * kChannels; ++i)
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
  // Moves only after rendering, so every voice in the block is placed against the same start.
  clock_ += frames;
}

// Frees a temporary source once no voice names it, with the same steps as destroySource; other
// sources stay until destroyed.
void AudioMixer::freeIfIdle(uint32_t index) {
  Source& s = sources_[index];
  if (!s.alive || !s.temporary) return;
  if (std::any_of(voices_.begin(), voices_.end(),
                  [&](const Voice& v) { return v.source == index; }))
    return;
  s.alive = false;
  s.settings = {};
  if (++s.generation == 0) s.generation = 1;
  freeSlots_.push_back(index);
}

}  // namespace engine
