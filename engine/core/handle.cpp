/*
 * Keeps the one process-wide table that turns handles into object pointers: constructing an Object
 * claims a slot, destroying it empties the slot, and resolve accepts a handle whose generation
 * still matches.
 */
#include "engine/core/handle.h"

#include <vector>

namespace engine {

namespace {
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty
  std::vector<uint32_t> freeSlots;
};
Table& table() {
  static Table t;
  return t;
}
}  // namespace

Object::Object() {
  Table& t = table();
  uint32_t index;
  if (!t.freeSlots.empty()) {
    index = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  t.slots[index].object = this;
  handle_ = {index, t.slots[index].generation};
}

Object::~Object() {
  Table& t = table();
  Slot& s = t.slots[handle_.index];
  s.object = nullptr;
  // Bumped before the slot can be reused, so handles to the old object stop matching; a wrap from
  // 0xFFFFFFFF skips 0, the null generation.
  if (++s.generation == 0) s.generation = 1;
  t.freeSlots.push_back(handle_.index);
}

namespace detail {
Object* resolve(Handle h) {
  if (h.isNull()) return nullptr;
  const Table& t = table();
  if (h.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[h.index];
  return s.generation == h.generation ? s.object : nullptr;
}
}  // namespace detail

}  // namespace engine
