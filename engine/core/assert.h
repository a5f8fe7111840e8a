#pragma once
// Checks for programmer errors at engine boundaries: a handle given to the wrong world, a routine
// run twice, an object used after it was destroyed. A debug build stops right there with the file,
// line and what went wrong, instead of carrying on into a corrupt state; builds with NDEBUG compile
// the checks out. Bad data (a scene file, a stored value) is never asserted on: it gets an error
// message and the game goes on.

namespace engine {

#ifdef NDEBUG
inline constexpr bool kAssertsEnabled = false;
#else
inline constexpr bool kAssertsEnabled = true;
#endif

namespace detail {
[[noreturn]] void assertFailed(const char* file, int line, const char* condition,
                               const char* message);
}

}  // namespace engine

#ifdef NDEBUG
// Unevaluated, so a variable only checked here still counts as used.
#define KESTREL_ASSERT(condition, message) static_cast<void>(sizeof(!(condition)))
#else
#define KESTREL_ASSERT(condition, message) \
  ((condition) ? static_cast<void>(0)      \
               : ::engine::detail::assertFailed(__FILE__, __LINE__, #condition, message))
#endif
