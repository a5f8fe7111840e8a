#pragma once

namespace kestrel {

// Registers the mission folder's component types for scene files.
void registerMissionTypes();

}  // namespace kestrel
