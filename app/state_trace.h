#pragma once
// `--trace-state FILE`: a line for every frame with its clocks and the state hash, and under
// it a line for each object whose state changed in that frame. Two runs of one input that
// should agree are told apart by `diff`: its first line names the frame where they parted
// and the object that moved first.

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

#include "engine/core/runtime.h"

namespace kestrel {

class StateTrace final : public engine::System {
 public:
  explicit StateTrace(engine::Runtime& runtime) : System(runtime) {}
  // After every other system, scene loads included: the frame as the next one finds it.
  int order() const override { return 1'000'000; }
  void endFrame() override;

  // Starts writing to `path`. Returns what went wrong, empty on success.
  std::string open(const std::string& path);

 private:
  static uint64_t key(engine::Handle h) { return (uint64_t{h.generation} << 32) | h.index; }

  std::ofstream out_;
  struct Seen {
    uint64_t hash = 0;
    int64_t frame = 0;  // the last frame it was there
    std::string name;
  };
  std::map<uint64_t, Seen> seen_;  // by object handle, in a fixed order for the gone lines
};

}  // namespace kestrel
