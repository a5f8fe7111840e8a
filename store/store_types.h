#pragma once

namespace kestrel {

// Registers this folder's component types for scene files.
void registerStoreTypes();

}  // namespace kestrel
