#pragma once
// Where the game's data files live: $KESTREL_DATA_DIR, else the data/ folder
// of the source tree the program was built from.

#include <filesystem>
#include <string_view>

namespace engine {

std::filesystem::path dataDirectory();
// A path relative to the data folder; absolute paths are kept as they are.
std::filesystem::path dataPath(std::string_view relative);

}  // namespace engine
