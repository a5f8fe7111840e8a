/*
 * Turns a string value into an enumerator by its place in a list of names, so the enum must count
 * up from 0 in the list's order.
 */
#pragma once
// Reading enumerations by name from scene files. Private to engine/render.

#include <array>
#include <string>

#include "engine/core/value.h"

namespace engine {

template <class E, size_t N>
bool readEnumName(E& out, const Value& v, const std::array<const char*, N>& names,
                  std::string& error) {
  if (v.isString()) {
    for (size_t i = 0; i < N; ++i) {
      if (v.asString() == names[i]) {
        out = static_cast<E>(i);
        return true;
      }
    }
  }
  // Also reached when v is not a string; out stays as it was.
  error = "expected one of";
  for (size_t i = 0; i < N; ++i) error += std::string(i ? ", " : " ") + "\"" + names[i] + "\"";
  error += std::string(", got ") + (v.isString() ? "\"" + v.asString() + "\"" : v.kindName());
  return false;
}

}  // namespace engine
