/*
 * Owns the mixer and decides who pulls samples from it: the main loop through headless_, or a
 * device thread through device_. The constructor picks one by the runtime's configuration, and
 * openDevice() and closeDevice() switch later. Components add and remove themselves in the two
 * lists, which lateFrame() walks to push the listener and source state before the headless output
 * mixes the frame.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/audio/clip_library.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// Adding twice is harmless, so a component is synced once per frame however often it registers.
template <class T>
void addOnce(std::vector<Ref<T>>& list, T& item) {
  Ref<T> ref(&item);
  if (std::find(list.begin(), list.end(), ref) == list.end()) list.push_back(ref);
}

// Also drops references whose component is gone, so the list is tidied on the way.
template <class T>
void removeFrom(std::vector<Ref<T>>& list, T& item) {
  std::erase_if(list, [&](const Ref<T>& r) { return r.get() == &item || !r; });
}

}  // namespace

AudioSystem::AudioSystem(Runtime& runtime) : System(runtime) {
  if (runtime.config().headless) {
    useHeadless();
    return;
  }
  SdlAudioOptions options;
  options.log = [](std::string_view line) { logWarning("{}", line); };
  std::string error;
  if (!openDevice(options, error)) {
    logError("{}; sound is mixed without a device", error);
    useHeadless();
  }
}

AudioSystem::~AudioSystem() {
  device_.reset();  // the device thread stops before the mixer goes
  headless_.reset();
}

void AudioSystem::useHeadless() {
  headless_ = std::make_unique<HeadlessAudioOutput>(mixer_);
  // The stamp reads the runtime's time when the record is made, so a play carries the frame it was
  // asked for in. Capturing `this` works because the system owns the output that holds the
  // callback.
  headless_->setStamp([this](PlayRecord& r) {
    r.frame = this->runtime().time().frameCount();
    r.gameTime = this->runtime().time().frameTime();
  });
}

// The headless output is dropped only once the device has opened, so a failure leaves the present
// output working.
bool AudioSystem::openDevice(const SdlAudioOptions& options, std::string& error) {
  auto device = SdlAudioOutput::open(mixer_, options, &error);
  if (!device) return false;
  headless_.reset();
  device_ = std::move(device);
  return true;
}

void AudioSystem::closeDevice() {
  if (!device_) return;
  device_.reset();
  useHeadless();
}

// The shared empty list gives the returned reference something to refer to while a device plays.
const std::vector<PlayRecord>& AudioSystem::records() const {
  static const std::vector<PlayRecord> none;
  return headless_ ? headless_->records() : none;
}

void AudioSystem::clearRecords() {
  if (headless_) headless_->clearRecords();
}

AudioSourceId AudioSystem::playClipAtPoint(AudioClipPtr clip, Vector3 position, float volume) {
  PointSoundDef def;
  def.volume = volume;
  return mixer_.playAtPoint(std::move(clip), position, def);
}

AudioClipPtr AudioSystem::clip(std::string_view name) {
  const AudioClipLoad& load = sharedClipLibrary().get(name);
  // emplace() reports true only for a name not yet in asked_, which limits the log to one line per
  // failing name.
  if (!load && asked_.emplace(name).second) logError("{}", load.error);
  return load.clip;
}

void AudioSystem::add(AudioSource& source) { addOnce(sources_, source); }
void AudioSystem::remove(AudioSource& source) { removeFrom(sources_, source); }
void AudioSystem::add(AudioListener& listener) { addOnce(listeners_, listener); }
void AudioSystem::remove(AudioListener& listener) { removeFrom(listeners_, listener); }

// Positions go to the mixer before advance(), so in headless mode this frame's samples are mixed
// with this frame's places. With no enabled listener the mixer keeps the last one it was given.
void AudioSystem::lateFrame() {
  AudioListener* ear = nullptr;
  int live = 0;
  for (const Ref<AudioListener>& ref : listeners_)
    if (AudioListener* l = ref.get(); l && l->isActiveAndEnabled()) {
      if (!ear) ear = l;
      ++live;
    }
  if (live > 1 && !warnedListeners_) {
    logWarning("{} audio listeners are enabled; the one on '{}' hears", live, ear->name());
    warnedListeners_ = true;
  }
  if (ear) mixer_.setListener(ear->transform().position(), ear->transform().rotation());

  for (const Ref<AudioSource>& ref : sources_)
    if (AudioSource* s = ref.get()) s->sync();
  // Dead references are erased after the loop, since erasing inside it would invalidate the
  // iteration.
  std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r; });

  if (headless_) headless_->advance(runtime().time().unscaledDeltaTime());
}

void registerAudioTypes() {
  TypeRegistry::global().ensure<AudioSource>();
  TypeRegistry::global().ensure<AudioListener>();
}

}  // namespace engine
