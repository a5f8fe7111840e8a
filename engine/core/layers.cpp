/*
 * Looks up a layer index by scanning kLayerNames in order, comparing lengths first and then
 * lower-cased characters.
 */
#include "engine/core/layers.h"

#include <algorithm>
#include <cctype>

namespace engine {

int layerNamed(std::string_view name) {
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  // Unnamed layers hold empty strings, so an empty name would otherwise match layer 3.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (same(kLayerNames[static_cast<size_t>(i)], name)) return i;
  return -1;
}

}  // namespace engine
