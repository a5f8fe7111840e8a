#pragma once

namespace kestrel {

// Registers every component type, engine and game, so scene files can name
// them. Safe to call more than once.
void registerGameTypes();

}  // namespace kestrel
