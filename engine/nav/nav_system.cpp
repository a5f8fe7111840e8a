/*
 * Keeps one navigation mesh current and steps the registered agents over it. build() and rebuild()
 * settle which input to use, and both end in buildAndLog(), which fills mesh_ and lastReport_ from
 * the cache or from a fresh build. source_ decides the mode: while it is set, scene loads and
 * rebuild() collect geometry through it; once build() has nulled it, rebuild() uses lastInput_.
 */
#include "engine/nav/nav_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/nav/level_geometry.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_cache.h"

namespace engine {

void NavSystem::afterUpdate() {
  const float dt = runtime().time().deltaTime();
  // Agents do not enable or disable one another while walking, but a stale entry (an agent
  // destroyed without being disabled) is skipped rather than followed.
  for (const Ref<NavAgent>& ref : agents_) {
    if (NavAgent* agent = ref.get()) agent->step(mesh_, dt);
  }
  // Pruned after the loop, not inside it, because erasing shifts the vector's elements under the
  // iteration.
  std::erase_if(agents_, [](const Ref<NavAgent>& r) { return !r; });
}

NavSystem::NavSystem(Runtime& runtime) : System(runtime), source_(navInputFromStaticColliders) {}

void NavSystem::sceneUnloading(Scene& scene) {
  // Unloading a scene other than the active one leaves the mesh in place.
  if (&scene != &runtime().activeScene()) return;
  // The level goes with its scene.
  clear();
}

void NavSystem::sceneLoaded(Scene&) {
  if (source_) rebuild();
}

NavBuildReport NavSystem::build(const NavBuildInput& input) {
  // Geometry given by hand wins over the scene's colliders from now on.
  source_ = nullptr;
  lastInput_ = input;
  hasInput_ = true;
  return buildAndLog(lastInput_);
}

NavBuildReport NavSystem::rebuild() {
  if (source_) {
    NavBuildInput input = source_(runtime().activeScene());
    // A source that yields zero triangles drops to the error below; lastInput_ is not tried as a
    // substitute.
    if (input.geometry.triangleCount() > 0) return buildAndLog(input);
  } else if (hasInput_) {
    return buildAndLog(lastInput_);
  }
  NavBuildReport report;
  report.error = "there is no level geometry to build the navigation mesh from";
  logWarning("navigation mesh not built: {}", report.error);
  lastReport_ = report;
  return report;
}

// source_, cacheFolder_ and agents_ survive, so the next scene load can build again and enabled
// agents need not register anew.
void NavSystem::clear() {
  mesh_.clear();
  lastInput_ = {};
  hasInput_ = false;
  lastReport_ = {};
}

void NavSystem::addAgent(NavAgent& agent) {
  const Ref<NavAgent> ref(&agent);
  // The search keeps an agent that is added twice from being stepped twice per frame.
  if (std::find(agents_.begin(), agents_.end(), ref) == agents_.end()) agents_.push_back(ref);
}

void NavSystem::removeAgent(NavAgent& agent) {
  std::erase_if(agents_, [&](const Ref<NavAgent>& r) { return !r || r.get() == &agent; });
}

NavBuildReport NavSystem::buildAndLog(const NavBuildInput& input) {
  if (!cacheFolder_.empty()) {
    const NavCacheResult cached =
        NavMeshCache(cacheFolder_).loadOrBuild(mesh_, input.geometry, input.settings);
    // On a miss loadOrBuild() has already done the build, so control falls through to the same
    // logging as an uncached one.
    lastReport_ = cached.report;
    if (cached.loaded) {
      logInfo("navigation mesh loaded in {:.1f} ms from '{}': {} polygons",
              lastReport_.milliseconds, cached.file.string(), lastReport_.polygonCount);
      return lastReport_;
    }
  } else {
    lastReport_ = mesh_.build(input.geometry, input.settings);
  }
  if (lastReport_.ok) {
    logInfo("navigation mesh built in {:.1f} ms: {} polygons from {} triangles",
            lastReport_.milliseconds, lastReport_.polygonCount, lastReport_.triangleCount);
  } else {
    logWarning("navigation mesh build failed after {:.1f} ms: {}; agents will stay where they are",
               lastReport_.milliseconds, lastReport_.error);
  }
  return lastReport_;
}

void registerNavTypes() { TypeRegistry::global().ensure<NavAgent>(); }

}  // namespace engine
