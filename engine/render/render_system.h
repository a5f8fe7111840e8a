#pragma once
// The runtime's rendering: collects the enabled cameras, mesh renderers,
// lights, particle systems and line renderers into a frame description each
// frame and, when a window is open, draws it. Headless runs build the same
// frames (tests read them) and draw nothing.
//
// Cameras are ordered by depth. The first screen camera draws the world;
// the next one, normally with DepthOnly clearing, draws over it (the
// first-person weapon). Cameras with a target texture draw into it first.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/render/frame.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace engine {

class BurstFlash;
class Camera;
class Light;
class LineRenderer;
class MeshRenderer;
class ParticleSystem;
class RenderSettings;
class StreakRenderer;

class RenderSystem : public System {
 public:
  explicit RenderSystem(Runtime& runtime);
  ~RenderSystem() override;

  // First in every hook: window events are pumped before input reads them,
  // and the frame is drawn as soon as the components' late updates are done.
  int order() const override { return -2000; }
  void beginFrame() override;
  void afterUpdate() override;
  void lateFrame() override;

  // Opens the window and the renderer; false and a message on failure (no
  // display: the message says how to run headless).
  bool openWindow(const WindowSettings& settings, std::string& error);
  void closeWindow();
  Window* window() const { return window_.get(); }
  Renderer* renderer() const { return renderer_.get(); }

  // Pixels the screen cameras draw into: the window's drawable, or the
  // headless size (1280x720 unless set).
  Vector2 screenSize() const;
  void setHeadlessScreenSize(Vector2 pixels) { headlessSize_ = pixels; }

  // A texture cameras can draw into. Headless runs get a handle that keeps
  // its size, so the same game code runs without a window.
  TextureHandle createRenderTarget(int width, int height);
  Vector2 textureSize(TextureHandle texture) const;
  void destroyTexture(TextureHandle texture);

  // Copies the next finished 3D frame (before the UI) into `target`,
  // blurred: a frozen backdrop for menus.
  void captureBackdrop(TextureHandle target, float blurRadius = 8.0f);
  // Writes the next drawn frame to a PNG; `done` hears the outcome (an
  // empty error on success). Headless runs report that nothing was drawn.
  void requestScreenshot(std::string path, std::function<void(const std::string& error)> done = {});

  // UI drawn over the world, in order; called while a frame is built. By
  // default the UI system's canvases are drawn.
  using UiSource = std::function<void(std::vector<UiDrawCommand>& out)>;
  void setUiSource(UiSource source) { uiSource_ = std::move(source); }

  // Shadows, occlusion, surface patterns and the sky dome; everything is on
  // unless turned off (slow machines).
  void setFeatures(const RenderFeatures& features) { features_ = features; }
  const RenderFeatures& features() const { return features_; }

  // The sky settings and the sun that count now (see render_components.h);
  // null when none is enabled.
  const RenderSettings* activeSettings() const;
  const Light* sun() const;

  // The frame as it would be drawn now.
  FrameDescription buildFrame();
  const FrameDescription& lastFrame() const { return lastFrame_; }

  // Components register themselves while enabled.
  void add(Camera& c) { add(cameras_, c); }
  void remove(Camera& c) { remove(cameras_, c); }
  void add(MeshRenderer& c) { add(meshes_, c); }
  void remove(MeshRenderer& c) { remove(meshes_, c); }
  void add(Light& c) { add(lights_, c); }
  void remove(Light& c) { remove(lights_, c); }
  void add(ParticleSystem& c) { add(particles_, c); }
  void remove(ParticleSystem& c) { remove(particles_, c); }
  void add(LineRenderer& c) { add(lines_, c); }
  void remove(LineRenderer& c) { remove(lines_, c); }
  void add(RenderSettings& c) { add(settings_, c); }
  void remove(RenderSettings& c) { remove(settings_, c); }
  void add(BurstFlash& c) { add(flashes_, c); }
  void remove(BurstFlash& c) { remove(flashes_, c); }
  void add(StreakRenderer& c) { add(streaks_, c); }
  void remove(StreakRenderer& c) { remove(streaks_, c); }
  const std::vector<Camera*>& cameras() const { return cameras_; }

 private:
  template <class T>
  static void add(std::vector<T*>& list, T& c) {
    if (std::find(list.begin(), list.end(), &c) == list.end()) list.push_back(&c);
  }
  template <class T>
  static void remove(std::vector<T*>& list, T& c) {
    std::erase(list, &c);
  }
  ScenePass collect(const Camera& camera) const;
  void addBlasts(FrameDescription& f) const;
  TextureHandle spriteTexture(std::string_view sprite);

  std::unique_ptr<Window> window_;
  std::unique_ptr<Renderer> renderer_;
  Vector2 headlessSize_{1280.0f, 720.0f};
  std::unordered_map<uint32_t, Vector2> headlessTextures_;
  uint32_t nextHeadlessTexture_ = 1u << 31;  // apart from the renderer's ids
  TextureHandle backdrop_;
  float backdropBlur_ = 8.0f;
  struct Screenshot {
    std::string path;
    std::function<void(const std::string&)> done;
  };
  std::vector<Screenshot> screenshots_;
  UiSource uiSource_;
  std::unordered_map<std::string, TextureHandle> spriteTextures_;
  bool warnedCameras_ = false;
  FrameDescription lastFrame_;
  std::vector<Camera*> cameras_;
  std::vector<MeshRenderer*> meshes_;
  std::vector<Light*> lights_;
  std::vector<ParticleSystem*> particles_;
  std::vector<LineRenderer*> lines_;
  std::vector<RenderSettings*> settings_;
  std::vector<BurstFlash*> flashes_;
  std::vector<StreakRenderer*> streaks_;
  RenderFeatures features_;
};

// Makes the render components known to scene files.
void registerRenderTypes();

}  // namespace engine
