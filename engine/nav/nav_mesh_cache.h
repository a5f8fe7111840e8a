#pragma once
// Baked navigation meshes: a level's mesh is built once and kept in a cache folder, keyed by a
// hash of its geometry and build settings, so loading the level again reads it back in a few
// milliseconds. A changed level has another key and builds anew.
//
// A cache file is never trusted blindly: its magic, format version, key and checksum are
// checked, and every tile is checked against its own header before Detour sees it. A file
// that fails is rebuilt and replaced, with a logged line naming it. Files are written whole
// under a temporary name and renamed into place, so runs sharing the folder never read half
// of one.

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/nav/nav_mesh.h"

namespace engine {

// Identifies what a mesh is built from: every vertex and index, every setting that shapes the
// mesh (not the thread count, which does not), and the cache format.
std::uint64_t navInputKey(const NavGeometry& geometry, const NavMeshBuildSettings& settings);

// Writes `mesh` (built for `key`) to `file`. Returns the error, empty on success.
std::string saveNavMesh(const NavMesh& mesh, std::uint64_t key, const std::filesystem::path& file);
// Replaces `mesh` with the one stored in `file` for `key` and `settings`. Returns why the file
// was refused (the mesh is then left empty), empty on success.
std::string loadNavMesh(NavMesh& mesh, std::uint64_t key, const NavMeshBuildSettings& settings,
                        const std::filesystem::path& file);

struct NavCacheResult {
  NavBuildReport report;  // of the load, or of the build when there was one
  bool loaded = false;    // true when the mesh came from the cache file
  std::filesystem::path file;
  std::string refused;  // why a cache file that was there was rebuilt; empty otherwise
};

class NavMeshCache {
 public:
  explicit NavMeshCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path fileFor(std::uint64_t key) const;

  // The mesh for this input from its cache file, or else built and stored there. A failed
  // build stores nothing; a cache that cannot be written is logged and the built mesh kept.
  NavCacheResult loadOrBuild(NavMesh& mesh, const NavGeometry& geometry,
                             const NavMeshBuildSettings& settings) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace engine
