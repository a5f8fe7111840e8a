/*
 * Writes a line for the frame, then one for each new or changed object, found by comparing its
 * state hash with the one kept in seen_. open has to succeed first; until then endFrame returns at
 * once. Each pass stamps the objects it meets with the frame number, and entries left with an
 * older stamp are written as gone and dropped.
 */
#include "app/state_trace.h"

#include <fmt/format.h>

#include "autoplay/state_hash.h"
#include "engine/audio/audio_system.h"
#include "engine/ui/ui_system.h"

namespace kestrel {

std::string StateTrace::open(const std::string& path) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) return "cannot write " + path;
  return {};
}

void StateTrace::endFrame() {
  if (!out_.is_open()) return;
  engine::Runtime& rt = runtime();
  const engine::Time& t = rt.time();
  const int64_t frame = t.frameCount();
  // What a window could change under the game: the audio clock the weapons fire by, and
  // the screen the touches and the HUD are laid out on.
  const auto* audio = rt.findSystem<engine::AudioSystem>();
  const auto* ui = rt.findSystem<engine::UISystem>();
  const engine::Vector2 screen = ui ? ui->screenSize() : engine::Vector2{};
  out_ << fmt::format(
      "frame {} time {:.9g} dt {:.9g} real {:.9g} scale {} suspended {} audio {:.9g} screen "
      "{}x{} hash {:016x}\n",
      frame, t.frameTime(), t.deltaTime(), t.unscaledDeltaTime(), t.timeScale(),
      t.suspended() ? 1 : 0, audio ? audio->dspTime() : -1.0, screen.x, screen.y, stateHashOf(rt));
  for (engine::GameObject* o : rt.activeScene().allObjects()) {
    StateHash h;
    addObjectState(h, *o);
    // A known entry is left as it is and fresh is false. The key includes the handle's generation,
    // so the same index under a new generation is a new object.
    auto [entry, fresh] = seen_.try_emplace(key(o->handle()));
    Seen& seen = entry->second;
    // Stamped before the unchanged objects are skipped, or each of them would be reported gone
    // below.
    seen.frame = frame;
    if (!fresh && seen.hash == h.value()) continue;
    seen.hash = h.value();
    // Kept here because the object itself can no longer be asked when its gone line is written.
    if (fresh) seen.name = o->name();
    const engine::Vector3 p = o->transform().position();
    const engine::Quaternion q = o->transform().rotation();
    out_ << fmt::format(
        "  {} active {} at {:.9g} {:.9g} {:.9g} turn {:.9g} {:.9g} {:.9g} {:.9g} state "
        "{:016x}\n",
        o->name(), o->activeSelf() ? 1 : 0, p.x, p.y, p.z, q.x, q.y, q.z, q.w, h.value());
  }
  std::erase_if(seen_, [&](const auto& entry) {
    if (entry.second.frame == frame) return false;
    out_ << "  gone " << entry.second.name << "\n";
    return true;
  });
}

}  // namespace kestrel
