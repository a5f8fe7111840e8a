// The kestrel program: the game in a window, or headless for tests and bots.

#include <cstdio>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/options.h"
#include "engine/core/log.h"
#include "engine/platform/driver_pin.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const kestrel::ParseResult parsed = kestrel::parseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "kestrel: %s (see kestrel --help)\n",
                 engine::escapeForTerminal(parsed.error).c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(kestrel::usageText().c_str(), stdout);
    return 0;
  }
  engine::pinGraphicsDriverForLeakChecks();
  return kestrel::runGame(parsed.options);
}
