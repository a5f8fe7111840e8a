#include "engine/input/input_system.h"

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
}

std::string InputSystem::playScript(const std::string& path) {
  InputScriptParse parsed = loadInputScript(path);
  if (!parsed.script) return parsed.error;
  setSource(std::make_unique<ScriptedInputSource>(std::move(*parsed.script)));
  return {};
}

}  // namespace engine
