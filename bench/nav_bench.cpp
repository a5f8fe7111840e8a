// Navigation: building a level's mesh, path queries, and agents walking.
// The raw Detour figures use the same mesh and points, so the ratio is our own overhead.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/nav/internal/nav_mesh_internal.h"
#include "engine/nav/internal/recast_convert.h"
#include "engine/nav/nav_agent_state.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_cache.h"

#include "engine/core/random.h"

namespace {

using namespace engine;

// A 100 x 100 m floor with `boxes` crates and walls of 1-6 m, turned at random.
NavGeometry level(int boxes) {
  NavGeometry g;
  g.addBox({0, -0.1f, 0}, {100, 0.2f, 100});
  Random rng(7);  // the same level and queries on every run
  for (int i = 0; i < boxes; ++i) {
    const Vector3 size{rng.range(1.0f, 6.0f), rng.range(0.5f, 3.0f), rng.range(1.0f, 3.0f)};
    const NavTransform at{{rng.range(-48.0f, 48.0f), size.y / 2, rng.range(-48.0f, 48.0f)},
                          Quaternion::euler(0, rng.range(0.0f, 180.0f), 0),
                          Vector3::one()};
    g.addBox({0, 0, 0}, size, at);
  }
  return g;
}

const NavMesh& levelMesh() {
  static const NavMesh mesh = [] {
    NavMesh m;
    m.build(level(200));
    return m;
  }();
  return mesh;
}

struct Query {
  Vector3 from, to;
};

// Start and goal pairs on the mesh, across the whole level.
const std::vector<Query>& queries() {
  static const std::vector<Query> list = [] {
    std::vector<Query> out;
    Random rng(11);  // the same level and queries on every run
    const NavMesh& mesh = levelMesh();
    while (out.size() < 256) {
      const auto a = mesh.nearestPoint({rng.range(-48.0f, 48.0f), 0, rng.range(-48.0f, 48.0f)});
      const auto b = mesh.nearestPoint({rng.range(-48.0f, 48.0f), 0, rng.range(-48.0f, 48.0f)});
      if (a && b) out.push_back({*a, *b});
    }
    return out;
  }();
  return list;
}

// Arguments: boxes in the level, build threads (0: one per core, up to 8).
void BM_NavMeshBuild(benchmark::State& state) {
  const NavGeometry g = level(static_cast<int>(state.range(0)));
  NavMeshBuildSettings settings;
  settings.buildThreads = static_cast<int>(state.range(1));
  NavMesh mesh;
  NavBuildReport report;
  for (auto _ : state) {
    report = mesh.build(g, settings);
    benchmark::DoNotOptimize(report);
  }
  if (!report.ok) state.SkipWithError(report.error.c_str());
  state.counters["polygons"] = report.polygonCount;
  state.counters["triangles"] = report.triangleCount;
}
BENCHMARK(BM_NavMeshBuild)
    ->ArgNames({"boxes", "threads"})
    ->Args({0, 0})
    ->Args({200, 1})
    ->Args({200, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Loading the 200-box level's baked mesh from its cache file, against BM_NavMeshBuild/200/1
// (one thread, as on a small machine): the ratio is what baking saves at level load.
void BM_NavMeshLoadBaked(benchmark::State& state) {
  const NavGeometry g = level(200);
  const NavMeshBuildSettings settings;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestrel-nav-bench";
  NavMesh mesh;
  const NavMeshCache cache(folder);
  if (!cache.loadOrBuild(mesh, g, settings).report.ok) state.SkipWithError("the build failed");
  const std::uint64_t key = navInputKey(g, settings);
  const std::filesystem::path file = cache.fileFor(key);
  std::string error;
  for (auto _ : state) {
    // The key is part of a load: a level hashes its geometry to find its file.
    error = loadNavMesh(mesh, navInputKey(g, settings), settings, file);
    benchmark::DoNotOptimize(error);
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.counters["polygons"] = mesh.polygonCount();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_NavMeshLoadBaked)->UseRealTime()->Unit(benchmark::kMillisecond);

// NavMesh::findPath: snap both ends, search, and the corners.
void BM_NavFindPath(benchmark::State& state) {
  const NavMesh& mesh = levelMesh();
  const std::vector<Query>& qs = queries();
  std::size_t i = 0;
  float total = 0;
  for (auto _ : state) {
    const Query& q = qs[i++ % qs.size()];
    const NavPath path = mesh.findPath(q.from, q.to);
    total += path.length();
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NavFindPath);

// The same queries straight through Detour with the same buffers and filter.
void BM_NavFindPathRawDetour(benchmark::State& state) {
  const NavMesh& mesh = levelMesh();
  NavMeshAccess::Impl& impl = *NavMeshAccess::impl(mesh);
  const std::vector<Query>& qs = queries();
  const auto agentExtents = nav_detail::toRecast(mesh.agentExtents());
  const auto goalExtents = nav_detail::toRecast(mesh.destinationExtents());
  std::vector<dtPolyRef> polys(nav_detail::kMaxPathPolys);
  std::vector<float> corners((nav_detail::kMaxPathPolys + 2) * 3);
  std::size_t i = 0;
  int total = 0;
  for (auto _ : state) {
    const Query& q = qs[i++ % qs.size()];
    const auto from = nav_detail::toRecast(q.from);
    const auto to = nav_detail::toRecast(q.to);
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    impl.query->findNearestPoly(from.data(), agentExtents.data(), &impl.filter, &startRef, start);
    impl.query->findNearestPoly(to.data(), goalExtents.data(), &impl.filter, &endRef, end);
    int polyCount = 0, cornerCount = 0;
    impl.query->findPath(startRef, endRef, start, end, &impl.filter, polys.data(), &polyCount,
                         nav_detail::kMaxPathPolys);
    impl.query->findStraightPath(start, end, polys.data(), polyCount, corners.data(), nullptr,
                                 nullptr, &cornerCount, static_cast<int>(corners.size() / 3));
    total += cornerCount;
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NavFindPathRawDetour);

// One frame of 100 agents walking across the level; items are agent steps.
void BM_NavAgentStep(benchmark::State& state) {
  const NavMesh& mesh = levelMesh();
  const std::vector<Query>& qs = queries();
  std::vector<NavAgentState> agents(100);
  auto restart = [&] {
    for (std::size_t k = 0; k < agents.size(); ++k) {
      agents[k] = NavAgentState{};
      agents[k].position = qs[k].from;
      agents[k].setDestination(mesh, qs[k].to);
    }
  };
  restart();
  int frames = 0;
  for (auto _ : state) {
    for (NavAgentState& agent : agents) stepNavAgent(agent, mesh, 1.0f / 60.0f);
    // Every agent arrives within a minute of walking; start over well before that.
    if (++frames == 600) {
      state.PauseTiming();
      restart();
      frames = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * agents.size()));
}
BENCHMARK(BM_NavAgentStep)->Unit(benchmark::kMicrosecond);

}  // namespace
