#pragma once
// The runtime's navigation: owns the level's navigation mesh and walks every enabled
// NavAgent once per frame, after the updates and routines (scaled time, so nothing moves
// at time scale 0).
//
// The mesh comes from the level's geometry: by default the active scene's static solid
// colliders (level_geometry.h), collected whenever a scene goes live and on rebuild() (call
// it after switching the level on). A source set with setGeometrySource() replaces that;
// geometry handed to build() replaces both. The mesh is dropped when its scene unloads.
// Every build logs its time, or why it failed. With a cache folder set, a mesh built before
// from the same geometry and settings is loaded from there instead (nav_mesh_cache.h).

#include <filesystem>
#include <functional>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

class NavAgent;

struct NavBuildInput {
  NavGeometry geometry;
  NavMeshBuildSettings settings;
};

// Turns a live scene's static level geometry into build input.
using NavGeometrySource = std::function<NavBuildInput(Scene&)>;

class NavSystem : public System {
 public:
  // Builds from the scene's static colliders unless told otherwise.
  explicit NavSystem(Runtime& runtime);
  int order() const override { return 100; }
  void afterUpdate() override;
  void sceneUnloading(Scene& scene) override;
  void sceneLoaded(Scene& scene) override;

  NavBuildReport build(const NavBuildInput& input);
  // Builds again from the source (for the active scene), or else from the last input given
  // to build(). Fails with a reason when there is neither.
  NavBuildReport rebuild();
  void setGeometrySource(NavGeometrySource source) { source_ = std::move(source); }
  // Where baked meshes are kept; empty (the default) builds every time.
  void setCacheFolder(std::filesystem::path folder) { cacheFolder_ = std::move(folder); }
  const std::filesystem::path& cacheFolder() const { return cacheFolder_; }
  void clear();

  const NavMesh& mesh() const { return mesh_; }
  const NavBuildReport& lastReport() const { return lastReport_; }

  // NavAgents register themselves while enabled.
  void addAgent(NavAgent& agent);
  void removeAgent(NavAgent& agent);
  std::size_t agentCount() const { return agents_.size(); }

 private:
  NavBuildReport buildAndLog(const NavBuildInput& input);

  NavMesh mesh_;
  NavBuildReport lastReport_;
  NavBuildInput lastInput_;
  bool hasInput_ = false;
  NavGeometrySource source_;
  std::filesystem::path cacheFolder_;
  std::vector<Ref<NavAgent>> agents_;
};

// Registers the navigation component types, so scene files can name them.
void registerNavTypes();

}  // namespace engine
