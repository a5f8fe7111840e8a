// Frame cost on the software rasteriser (llvmpipe, offscreen). Two figures
// count: the ratio of the renderer's frame to the same primitives drawn the
// plain way (one GL draw call each, same meshes, lighting and fog), and
// BM_MissionView: the heaviest mission view drawn with every feature on, with
// shadows and occlusion off (the renderShadows setting) and flat (the renderer
// as it was before materials, shadows and the sky), timed in turn in one run:
//   ratio of interest: full_over_flat, and fps_full at 1280x720.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/scene_manager.h"
#include "profile/game_configuration.h"
#include "app/game_types.h"
#include "profile/profile.h"
#include "combat/weapon_effects.h"

#include "engine/render/internal/gl_shaders.h"
#include "engine/render/internal/renderer_gl.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace engine {
namespace {

// Both the renderer's large run and the raw GL loop use this count, so their times can be divided;
// changing one side alone would make the ratio meaningless.
constexpr int kPrimitives = 1000;

// Members are destroyed in reverse order, so the renderer goes before the window it was created
// from. Keep the window declared first.
struct Gpu {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::string error;
};

// The static is built on the first call and shared by the benchmarks in this process. A failed
// start is kept too: later calls return the same error and do not try again.
Gpu& gpu() {
  static Gpu g = [] {
    Gpu r;
    WindowSettings s;
    s.vsync = false;
    // The offscreen driver is only a default; a value already in the environment wins.
    if (!std::getenv("SDL_VIDEODRIVER")) s.videoDriver = "offscreen";
    r.window = Window::open(s, r.error);
    if (r.window) r.renderer = Renderer::create(*r.window, r.error);
    return r;
  }();
  return g;
}

// A yard: 1,000 lit primitives of every kind on a 40 x 25 grid, with fog.
FrameDescription yard(int count) {
  // Deterministic: the same count gives the same frame, with no random input. The fog takes the
  // sky's colour, so distant meshes fade into the background.
  FrameDescription f;
  f.features = {false, false, false, false};  // the plain look, as the raw loop draws it
  f.fog = {true, f.skyColor, 20.0f, 120.0f};
  f.world.camera.position = {0, 6, -12};
  f.world.camera.rotation = Quaternion::euler(15, 0, 0);
  // The ground is one mesh on top of the count, so yard(1000) holds 1,001 meshes.
  f.world.meshes.push_back(
      {PrimitiveMesh::Plane, Matrix4::trs({0, 0, 20}, {}, {10, 1, 10}), {0.3f, 0.5f, 0.3f}, true});
  const PrimitiveMesh kinds[] = {PrimitiveMesh::Box, PrimitiveMesh::Sphere, PrimitiveMesh::Capsule,
                                 PrimitiveMesh::Cylinder, PrimitiveMesh::Ramp};
  for (int i = 0; i < count; ++i) {
    // The remainder picks the column and the integer division picks the row. For example, i = 41
    // is column 1 of row 1, at x = -28.5 and z = 1.5; i = 999 ends the grid at x = 28.5 and z =
    // 36.
    const Vector3 p{static_cast<float>(i % 40) * 1.5f - 30.0f, 0.5f,
                    static_cast<float>(i / 40) * 1.5f};
    // Red repeats every 7 primitives and blue every 5. The mesh kind also repeats every 5, so each
    // kind keeps one shade of blue while its red varies.
    const Color c{0.3f + 0.5f * static_cast<float>(i % 7) / 7.0f, 0.4f,
                  0.8f - 0.5f * static_cast<float>(i % 5) / 5.0f};
    f.world.meshes.push_back(
        {kinds[i % 5],
         Matrix4::trs(p, Quaternion::euler(0, static_cast<float>(i * 13), 0), {0.8f, 0.5f, 0.8f}),
         c, true});
  }
  return f;
}

// SkipWithError() only marks the run as failed and does not leave the benchmark, so the caller
// must return when this gives false. Testing the renderer covers a failed window as well, since no
// renderer is made without one.
bool ready(benchmark::State& state) {
  if (gpu().renderer) return true;
  state.SkipWithError(("no GL context: " + gpu().error).c_str());
  return false;
}

// Call this after the timing loop, when the iteration count is final. kIsRate divides it by the
// elapsed time, which is wall time here because the benchmarks ask for UseRealTime().
void reportFps(benchmark::State& state) {
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Gives the fixed cost of a frame without meshes, to set against the frames that draw some.
void BM_RenderEmptyFrame(benchmark::State& state) {
  if (!ready(state)) return;
  FrameDescription f;
  f.features = {false, false, false, false};
  for (auto _ : state) {
    gpu().renderer->render(f);
    gpu().renderer->finish();
    gpu().window->swapBuffers();
  }
  reportFps(state);
}
BENCHMARK(BM_RenderEmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderPrimitiveFrame(benchmark::State& state) {
  if (!ready(state)) return;
  // Built before the loop, so filling the mesh list is not part of the frame time.
  const FrameDescription f = yard(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    gpu().renderer->render(f);
    gpu().renderer->finish();
    gpu().window->swapBuffers();
  }
  state.counters["draw_calls"] = gpu().renderer->stats().drawCalls;
  reportFps(state);
}
// The run with 1 shows the cost of a nearly empty yard, and the run with kPrimitives is the one to
// compare with BM_RawGlOneDrawEach.
BENCHMARK(BM_RenderPrimitiveFrame)
    ->Arg(1)
    ->Arg(kPrimitives)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The plain way: the meshes in GL buffers, the model matrix a uniform, one
// draw call per primitive; lighting and fog as the renderer's.
constexpr const char* kRawVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform vec4 uColor;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out float vLit;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(uModel) * aNormal;  // good enough for the yard's scales
  vColor = uColor;
  vLit = 1.0;
  gl_Position = uViewProjection * world;
}
)";

void BM_RawGlOneDrawEach(benchmark::State& state) {
  if (!ready(state)) return;
  const FrameDescription f = yard(kPrimitives);
  std::string error;
  // The fragment stage is assembled from the renderer's own fog and mesh sources, so shading a
  // pixel follows the same code and the difference lies in how the draws are submitted.
  const GLuint program =
      buildProgram({kRawVertex}, {gl_shaders::kFog, gl_shaders::kMeshFragment}, error);
  if (!program) {
    state.SkipWithError(error.c_str());
    return;
  }
  struct RawMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  // Indexed by the numeric value of PrimitiveMesh: the loop below casts the index to the enum, and
  // the draw loop casts it back. The enum's values must therefore run from 0 without gaps.
  RawMesh meshes[kPrimitiveMeshCount];
  for (int i = 0; i < kPrimitiveMeshCount; ++i) {
    const MeshData d = buildPrimitiveMesh(static_cast<PrimitiveMesh>(i));
    RawMesh& m = meshes[i];
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(MeshVertex)),
                 d.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The two attribute pointers rely on MeshVertex starting with the position and having the
    // normal directly after it. The attribute numbers 0 and 1 match the layout locations in
    // kRawVertex.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(sizeof(Vector3)));
    glGenBuffers(1, &m.ibo);
    // The vertex array object records the index buffer binding, so this must happen while m.vao is
    // bound. That is why the draw loop binds only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                 GL_STATIC_DRAW);
    m.count = static_cast<GLsizei>(d.indices.size());
  }
  // A copy, because the frame is const and the view needs the real drawable size before its
  // projection is computed.
  CameraView cam = f.world.camera;
  const WindowSize screen = gpu().window->drawableSize();
  cam.targetSize = {static_cast<float>(screen.width), static_cast<float>(screen.height)};
  const Matrix4 vp = viewProjectionMatrix(cam);
  const Vector3 sun = f.sun.direction.normalized();
  for (auto _ : state) {
    // The state is set again in each frame so that it counts towards the cost, and because the
    // renderer shares this context and may have left other state behind.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.width, screen.height);
    glClearColor(f.skyColor.r, f.skyColor.g, f.skyColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // GL treats counter-clockwise triangles as front faces by default. With culling on, leaving
    // that default would discard the sides of these meshes that should be seen.
    glFrontFace(GL_CW);
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, vp.data());
    glUniform3f(glGetUniformLocation(program, "uSunDirection"), sun.x, sun.y, sun.z);
    glUniform3f(glGetUniformLocation(program, "uSunColor"), f.sun.color.r, f.sun.color.g,
                f.sun.color.b);
    glUniform3f(glGetUniformLocation(program, "uAmbient"), f.ambient.r, f.ambient.g, f.ambient.b);
    glUniform3f(glGetUniformLocation(program, "uCameraPosition"), cam.position.x, cam.position.y,
                cam.position.z);
    glUniform3f(glGetUniformLocation(program, "uFogColor"), f.fog.color.r, f.fog.color.g,
                f.fog.color.b);
    glUniform3f(glGetUniformLocation(program, "uFogRange"), f.fog.startDistance, f.fog.endDistance,
                1.0f);
    // These two change per primitive, so their locations are looked up once per frame, outside the
    // draw loop.
    const GLint model = glGetUniformLocation(program, "uModel");
    const GLint color = glGetUniformLocation(program, "uColor");
    for (const MeshDraw& d : f.world.meshes) {
      const RawMesh& m = meshes[static_cast<int>(d.mesh)];
      glBindVertexArray(m.vao);
      glUniformMatrix4fv(model, 1, GL_FALSE, d.model.data());
      glUniform4f(color, d.color.r, d.color.g, d.color.b, d.color.a);
      // With an index buffer bound, the last argument is a byte offset, so nullptr means its
      // start. The yard makes 1,001 of these calls per frame.
      glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
    }
    // GL may queue commands and return early. Waiting here makes the loop time the drawing itself
    // and not just its submission.
    glFinish();
    gpu().window->swapBuffers();
  }
  // The context outlives this function, and the benchmark library may call it several times while
  // it settles on an iteration count, so the objects must be released on each pass.
  for (RawMesh& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  // The program is still current here; GL defers the actual deletion until it no longer is.
  glDeleteProgram(program);
  glBindVertexArray(0);
  reportFps(state);
}
BENCHMARK(BM_RawGlOneDrawEach)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Gameplay scene's first level from the player's eyes, with its HUD and
// the gun in hand, twelve characters in front (terrorists, framework
// characters, hostages), an explosion near its peak and a tracer: the frame
// as the render system builds it, headless.
FrameDescription missionView(std::string& error) {
  kestrel::registerGameTypes();
  kestrel::Profile::reset();
  kestrel::GameConfiguration::setIntegerGameKeyValue("SelectedLevel", 0);
  Runtime rt;
  auto& scenes = rt.system<SceneManager>();
  scenes.setBuildList({"scenes/gameplay.json"});
  // The comma expression stores the message and then returns an empty frame. The caller must test
  // the error string, since the frame itself does not show the failure.
  if (std::string e = scenes.loadSceneNow(0); !e.empty()) return error = e, FrameDescription{};
  constexpr float kFrame = 1.0f / 60.0f;
  // 120 steps of 1/60 s run two seconds of frames before the view is taken.
  for (int i = 0; i < 120; ++i) rt.step(kFrame);
  rt.time().setTimeScale(1.0f);  // past the briefing, whatever it paused
  const Camera* eye = Camera::main(rt);
  if (!eye) return error = "no main camera in the Gameplay scene", FrameDescription{};
  const Vector3 at = eye->transform().position();
  // The height is dropped before normalizing, so a camera looking up or down does not change how
  // far away the characters stand.
  const Vector3 ahead =
      Vector3{eye->transform().forward().x, 0, eye->transform().forward().z}.normalized();
  const Vector3 side = Vector3::cross(Vector3::up(), ahead);
  const char* kinds[] = {"templates/characters/terrorist_body.json",
                         "templates/characters/framework_character_body.json",
                         "templates/characters/hostage_body.json"};
  for (int i = 0; i < 12; ++i) {
    // Two rows of six, 6 m and 10 m away. For example, i = 7 gives across = -1.5, which is 2.4 m
    // to one side, and a depth of 10 m.
    const float across = static_cast<float>(i % 6) - 2.5f,
                depth = 6.0f + 4.0f * static_cast<float>(i / 6);
    const Vector3 p = Vector3{at.x, 0, at.z} + ahead * depth + side * (across * 1.6f);
    // The kinds take turns, four of each, and looking along -ahead turns them to face the camera.
    // A failed template ends the build, so a lighter view is never timed in its place.
    const BuildResult b =
        instantiateTemplate(rt.activeScene(), kinds[i % 3], p, Quaternion::lookRotation(-ahead));
    if (!b.ok) return error = b.error, FrameDescription{};
  }
  GameObject* world = rt.find("World Effects");
  auto* effects = world ? world->getComponent<kestrel::WeaponEffects>() : nullptr;
  if (!effects) return error = "no weapon effects in the Gameplay scene", FrameDescription{};
  effects->explosionEffect(Vector3{at.x, 0.5f, at.z} + ahead * 12.0f + side * 3.0f);
  effects->bulletTracers(eye->transform().forward(), at, 2.0f, 0.0f, true);
  for (int i = 0; i < 8; ++i) rt.step(kFrame);
  // The runtime ends with this function and only the frame is handed on, so the benchmark redraws
  // a fixed picture without paying for game logic.
  return rt.system<RenderSystem>().buildFrame();
}

// The clock stops after finish() and before the buffer swap, so presenting the image is left out
// of the seconds returned.
double timeFrame(const FrameDescription& f) {
  const auto start = std::chrono::steady_clock::now();
  gpu().renderer->render(f);
  gpu().renderer->finish();
  const auto end = std::chrono::steady_clock::now();
  gpu().window->swapBuffers();
  return std::chrono::duration<double>(end - start).count();
}

void BM_MissionView(benchmark::State& state) {
  if (!ready(state)) return;
  std::string error;
  FrameDescription full = missionView(error);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  gpu().window->setSize(1280, 720);
  // All three are the same frame and differ only in their feature switches, so the ratios measure
  // the features and not the content.
  FrameDescription noShadows = full, flat = full;
  noShadows.features.shadows = noShadows.features.occlusion = false;
  flat.features = {false, false, false, false};
  double fullSeconds = 0, noShadowSeconds = 0, flatSeconds = 0;
  for (FrameDescription* f : {&full, &noShadows, &flat}) timeFrame(*f);  // warm caches and shaders
  for (auto _ : state) {
    // In turn, so the machine's load weighs on all three alike.
    fullSeconds += timeFrame(full);
    noShadowSeconds += timeFrame(noShadows);
    flatSeconds += timeFrame(flat);
  }
  const double n = static_cast<double>(state.iterations());
  // The ratios come from summed seconds. For example, 60 iterations taking 3 s full and 1.5 s flat
  // give full_over_flat = 2, fps_full = 20 and fps_flat = 40.
  state.counters["full_over_flat"] = fullSeconds / flatSeconds;
  state.counters["noshadows_over_flat"] = noShadowSeconds / flatSeconds;
  state.counters["fps_full"] = n / fullSeconds;
  state.counters["fps_noshadows"] = n / noShadowSeconds;
  state.counters["fps_flat"] = n / flatSeconds;
  state.counters["meshes"] = static_cast<double>(full.world.meshes.size());
  state.counters["billboards"] = static_cast<double>(full.world.billboards.size());
}
// One iteration draws three frames, so the time the library prints covers all three and their
// swaps; read the counters for a single variant.
BENCHMARK(BM_MissionView)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
}  // namespace engine
