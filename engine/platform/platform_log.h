#pragma once
// Log lines of the platform services: one line per message on stderr.
// Private to engine/platform.

#include <fmt/format.h>

#include <cstdio>
#include <utility>

namespace engine::platform_log {

template <class... A>
void warning(fmt::format_string<A...> f, A&&... args) {
  std::fputs(fmt::format(f, std::forward<A>(args)...).append("\n").c_str(), stderr);
}

}  // namespace engine::platform_log
