// What a framework character says and how it walks: the two sources it
// speaks and steps on, alerts and taunts in an attack, the replies to the
// player's orders and the joke after a run of quick use presses.

#include "enemies/framework/framework_ai.h"
#include "engine/core/runtime.h"

namespace kestrel {

namespace {

engine::AudioSource& addSource(engine::GameObject& owner, float volume) {
  auto& source = owner.addComponent<engine::AudioSource>();
  source.playOnAwake = false;
  source.volume = volume;
  source.spatialBlend = 1;
  source.pitch = 1;
  source.maxDistance = 10;
  source.rolloffMode = engine::AudioRolloff::Linear;
  return source;
}

const engine::AudioClipPtr& pick(engine::Random& r, const FrameworkAi::Clips& clips) {
  return clips[static_cast<size_t>(r.range(0, static_cast<int>(clips.size())))];
}

void speak(engine::AudioSource& voice, engine::Random& r, const engine::AudioClipPtr& clip,
           float volume, float spatialBlend = 1) {
  if (!clip) return;
  voice.pitch = r.range(0.94f, 1.0f);
  voice.spatialBlend = spatialBlend;
  voice.playOneShot(clip, volume);
}

}  // namespace

// Once for the character's life: an object enabled again keeps its sources.
void FrameworkAi::makeAudioSources() {
  if (!footstepsFx) footstepsFx = &addSource(gameObject(), footStepVol);
  if (!vocalFx) vocalFx = &addSource(gameObject(), vocalVol);
}

engine::TimedRoutine FrameworkAi::playFootSteps() {
  for (;;) {
    if (!footSteps.empty() && stepInterval > 0 && footstepsFx) {
      footstepsFx->pitch = 1;
      footstepsFx->volume = footStepVol;
      if (const engine::AudioClipPtr& step = pick(random(), footSteps))
        footstepsFx->playOneShot(step);
    }
    if (stepInterval > 0)
      co_await engine::waitSeconds(stepInterval);
    else
      co_await engine::waitFrame();
  }
}

void FrameworkAi::voiceAttack() {
  engine::AudioSource* voice = vocalFx.get();
  if (!voice) return;
  const float now = time().time();
  if (lastTauntTime + tauntDelay < now && random().value() < tauntChance &&
      (alertTaunt || alertSnds.empty()) && !tauntSnds.empty()) {
    speak(*voice, random(), pick(random(), tauntSnds), tauntVol);
    lastTauntTime = now;
  }
  if (!alertTaunt && !alertSnds.empty()) {
    speak(*voice, random(), pick(random(), alertSnds), alertVol);
    lastTauntTime = now;
    alertTaunt = true;
  }
}

bool FrameworkAi::jokeIsPlaying() const {
  return jokeFx && time().time() - jokePlaying <= jokeFx->length();
}

bool FrameworkAi::playReply(const engine::AudioClipPtr& first, const engine::AudioClipPtr& second,
                            float spatialBlend) {
  engine::AudioSource* voice = vocalFx.get();
  if ((!first && !second) || !voice || jokeIsPlaying()) return false;
  const engine::AudioClipPtr& clip = random().value() <= 0.5f ? second : first;
  // Half the draws name the missing clip of a half-filled pair: the other one answers.
  speak(*voice, random(), clip ? clip : (first ? first : second), 1, spatialBlend);
  return true;
}

void FrameworkAi::countJoke() {
  if (!jokeFx || factionNum != 1 || !followOnUse) return;
  const float now = time().time();
  if (jokeCount == 0) talkedTime = now;
  if (talkedTime + 0.5f <= now) {
    jokeCount = 0;
    return;
  }
  talkedTime = now;
  if (++jokeCount <= jokeActivate) return;
  if (engine::AudioSource* voice = vocalFx.get()) {
    const bool second = jokeFx2 && random().value() <= 0.5f;
    speak(*voice, random(), second ? jokeFx2 : jokeFx, 1);
  }
  jokePlaying = now;
  jokeCount = 0;
}

}  // namespace kestrel
