#pragma once
// One number for what the game is at a moment: every object's name, whether it is active,
// its place and turn, and the figures the rules keep (hit points, rounds, kills). Two runs
// that end on the same hash ended in the same game; a replay is checked against it.

#include <cstdint>
#include <string>

#include "engine/core/runtime.h"

namespace kestrel {

// Folds values into a 64-bit FNV-1a hash, byte by byte, so it is the same on every build.
class StateHash {
 public:
  void add(uint64_t v);
  void add(float v);
  void add(bool v) { add(static_cast<uint64_t>(v)); }
  void add(int v) { add(static_cast<uint64_t>(static_cast<int64_t>(v))); }
  void add(engine::Vector3 v);
  void add(engine::Quaternion q);
  void add(const std::string& s);
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// One object's part of the hash: the scene's hash folds these in scene order.
void addObjectState(StateHash& hash, engine::GameObject& object);
// The hash of the runtime's active scene.
uint64_t stateHashOf(engine::Runtime& runtime);

}  // namespace kestrel
