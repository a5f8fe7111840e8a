/*
 * Connects the sound components to the mixer. Scene values are decoded into an AudioSource's
 * fields, the fields are pushed to the mixer when they differ from what was last sent, and play
 * requests go out under the id the mixer gave in awake(). That id must exist before the other
 * calls use it, so awake() comes first. Enabling registers a component with the AudioSystem, which
 * then syncs sources each frame, and disabling undoes that. Apart from awake() and the onEnable()
 * methods, the code looks the system up with findSystem() and does nothing, or reports silence,
 * when there is none.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"

namespace engine {

// Null is a valid value and clears the clip. A name goes through the shared library, so sources
// naming the same clip get the same AudioClip. On failure `out` keeps its old value and `error`
// says why.
bool FieldCodec<AudioClipPtr>::read(AudioClipPtr& out, const Value& v, const FieldContext&,
                                    std::string& error) {
  if (v.isNull()) return out = nullptr, true;
  if (!v.isString()) return error = std::string("expected a clip name, got ") + v.kindName(), false;
  const AudioClipLoad& load = sharedClipLibrary().get(v.asString());
  if (!load) return error = load.error, false;
  out = load.clip;
  return true;
}

bool FieldCodec<AudioRolloff>::read(AudioRolloff& out, const Value& v, const FieldContext&,
                                    std::string& error) {
  if (v.isString() && v.asString() == "logarithmic") return out = AudioRolloff::Logarithmic, true;
  if (v.isString() && v.asString() == "linear") return out = AudioRolloff::Linear, true;
  error = "expected \"logarithmic\" or \"linear\"";
  return false;
}

void AudioSource::reflect(TypeBuilder& t) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("mute", &AudioSource::mute)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .field("rolloffMode", &AudioSource::rolloffMode)
      .operation("play", &AudioSource::play)
      .operation("stop", &AudioSource::stop)
      .operation("pause", &AudioSource::pause)
      .operation("unPause", &AudioSource::unPause);
}

AudioMixer* AudioSource::mixer() const {
  auto* system = runtime().findSystem<AudioSystem>();
  return system ? &system->mixer() : nullptr;
}

// A snapshot of the fields, which sync() compares with the last one sent.
AudioSourceSettings AudioSource::settings() const {
  AudioSourceSettings s;
  s.clip = clip;
  s.volume = volume;
  s.pitch = pitch;
  s.loop = loop;
  s.mute = mute;
  s.spatialBlend = spatialBlend;
  s.minDistance = minDistance;
  s.maxDistance = maxDistance;
  s.rolloff = rolloffMode;
  return s;
}

// The source is created with the very settings kept in pushed_, so sync() sends settings again
// only after a field has changed.
void AudioSource::awake() {
  pushed_ = settings();
  id_ = runtime().system<AudioSystem>().mixer().createSource(pushed_);
}

// Clearing warned_ allows one new log line per enabling. The sync() here also serves a source that
// doesn't play at once, as play() does its own.
void AudioSource::onEnable() {
  warned_ = false;
  runtime().system<AudioSystem>().add(*this);
  sync();
  if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
  auto* system = runtime().findSystem<AudioSystem>();
  if (!system) return;
  system->mixer().stop(id_);
  system->remove(*this);
}

void AudioSource::onDestroy() {
  if (AudioMixer* m = mixer()) m->destroySource(id_);
}

// Guards the play calls. It logs only the first refusal after each enabling, so a script that
// tries to play every frame doesn't flood the log.
bool AudioSource::usable(const char* what) {
  if (isActiveAndEnabled() && mixer()) return true;
  if (!warned_) {
    logWarning("audio source on '{}' cannot {}: it is disabled or its object is inactive", name(),
               what);
    warned_ = true;
  }
  return false;
}

void AudioSource::sync() {
  AudioMixer* m = mixer();
  if (!m) return;
  AudioSourceSettings now = settings();
  // Comparing the whole snapshot spares the mixer a call for each idle source every frame.
  if (!(now == pushed_)) {
    m->setSettings(id_, now);
    pushed_ = std::move(now);
  }
  // The transform's change stamp stands for its position: an equal stamp means there is nothing
  // new to send.
  if (transform().changeStamp() != placed_) {
    m->setPosition(id_, transform().position());
    placed_ = transform().changeStamp();
  }
}

void AudioSource::play() {
  if (!usable("play")) return;
  sync();
  mixer()->play(id_);
}

void AudioSource::playScheduled(double dspTime) {
  if (!usable("play")) return;
  sync();
  mixer()->playScheduled(id_, dspTime);
}

void AudioSource::playOneShot(AudioClipPtr oneShot, float volumeScale) {
  if (!usable("play")) return;
  sync();
  mixer()->playOneShot(id_, std::move(oneShot), volumeScale);
}

// stop(), pause() and unPause() skip usable(), so calling them on a disabled source is no reason
// for a warning.
void AudioSource::stop() {
  if (AudioMixer* m = mixer()) m->stop(id_);
}

void AudioSource::pause() {
  if (AudioMixer* m = mixer()) m->pause(id_);
}

void AudioSource::unPause() {
  if (AudioMixer* m = mixer()) m->resume(id_);
}

bool AudioSource::isPlaying() const {
  AudioMixer* m = mixer();
  return m && m->isPlaying(id_);
}

float AudioSource::time() const {
  AudioMixer* m = mixer();
  return m ? m->playbackTime(id_) : 0.0f;
}

void AudioListener::onEnable() { runtime().system<AudioSystem>().add(*this); }

void AudioListener::onDisable() {
  if (auto* system = runtime().findSystem<AudioSystem>()) system->remove(*this);
}

}  // namespace engine
