#pragma once
// Reading a whole data or user file safely: only a regular file (never a
// device, a FIFO or a folder, which would block or never end), and never more
// than a stated size, so a hostile path cannot hang or exhaust the game.

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

// Scene and template files, input scripts and settings files are far below this.
inline constexpr std::size_t kMaxDataFileBytes = 16u << 20;

// The contents of `file`, or false with `error` saying why ("is a folder",
// "is not a regular file", "is larger than 16 MiB", the system's reason).
bool readRegularFile(const std::filesystem::path& file, std::string& out, std::string& error,
                     std::size_t maxBytes = kMaxDataFileBytes);

// Whether `file` lies inside `folder` once both are resolved (`..`, links).
bool isInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace engine
