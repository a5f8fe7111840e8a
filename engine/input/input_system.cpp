/*
 * Runs the input side of each frame: the source fills a cleared frame, the recorder sees it as
 * reported, and the state is built from it. The clock moves on only after that, so a new source is
 * first polled at frame 0, time 0.
 */
#include "engine/input/input_system.h"

#include "engine/core/math.h"
#include "engine/input/scripted_input.h"

namespace engine {

void InputSystem::beginFrame() {
  const float dt = runtime().time().unscaledDeltaTime();
  clock_.deltaTime = dt;
  frame_.clear();
  if (source_) source_->poll(clock_, frame_);
  if (recorder_) recorder_->record(clock_, frame_);
  state_.beginFrame(frame_, dt);
  ++clock_.frame;
  clock_.time += dt;
}

void InputSystem::setSource(std::unique_ptr<InputSource> source) {
  source_ = std::move(source);
  clock_ = {};
  // A new source hasn't heard earlier capture calls, and setPointerCaptured passes on changes
  // only, so the current wish is handed over here.
  if (source_) source_->setPointerCaptured(pointerCaptured_);
}

void InputSystem::rumble(Rumble request) {
  auto clamp = [](float v, float most) { return math::clamp(math::finiteOr(v, 0.0f), 0.0f, most); };
  request = {clamp(request.low, 1), clamp(request.high, 1),
             clamp(request.seconds, kMostRumbleSeconds)};
  lastRumble_ = request;
  ++rumbleCount_;
  if (source_) source_->rumble(request);
}

void InputSystem::setPointerCaptured(bool captured) {
  if (captured == pointerCaptured_) return;
  pointerCaptured_ = captured;
  if (source_) source_->setPointerCaptured(captured);
}

std::string InputSystem::playScript(const std::string& path) {
  InputScriptParse parsed = loadInputScript(path);
  if (!parsed.script) return parsed.error;
  setSource(std::make_unique<ScriptedInputSource>(std::move(*parsed.script)));
  return {};
}

}  // namespace engine
