#pragma once
// Weak references between objects. Every GameObject and Component holds a
// slot in one table; a handle is (slot index, generation). Destroying the
// object bumps the generation, so old handles read as empty instead of
// dangling: a reference to a destroyed object, or to an object of an
// unloaded scene, is simply null.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/core/assert.h"

namespace engine {

struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live object
  constexpr bool operator==(const Handle&) const = default;
  constexpr bool isNull() const { return generation == 0; }
};

// Base of everything a handle can name.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Handle handle() const { return handle_; }

 private:
  Handle handle_;
};

namespace detail {
Object* resolve(Handle h);
}

template <class T>
class Ref {
 public:
  constexpr Ref() = default;
  constexpr Ref(std::nullptr_t) {}  // NOLINT: null converts implicitly, as for pointers
  Ref(T* object) : handle_(object ? object->handle() : Handle{}) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}  // NOLINT

  T* get() const { return static_cast<T*>(detail::resolve(handle_)); }
  // Only for a reference known to be live; test it (or use get()) when it may be empty.
  T* operator->() const { return live(); }
  T& operator*() const { return *live(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { handle_ = {}; }
  Handle handle() const { return handle_; }

 private:
  T* live() const {
    T* object = get();
    KESTREL_ASSERT(object != nullptr, "an empty Ref used as live: its object is destroyed or none");
    return object;
  }
  Handle handle_;
};

}  // namespace engine
