#pragma once

namespace engine {

// Under the leak checker only: keeps Mesa's software GL driver loaded for the
// whole run. SDL unloads it when the last window closes, and memory the
// driver still holds then shows up as leaks with no module to blame; pinned,
// tests/lsan.supp can name it and real leaks stay visible. Does nothing in
// other builds.
void pinGraphicsDriverForLeakChecks();

}  // namespace engine
