/*
 * Keeps lists of the enabled render components and turns them into a FrameDescription each frame.
 * beginFrame handles window events and gives the UI its screen size, afterUpdate moves the
 * particles, and lateFrame builds the frame, draws it, serves screenshots and swaps. buildFrame
 * sets sky and lights first, then collects a scene per camera in depth order, then adds blasts,
 * the backdrop request and the UI. The lists hold raw pointers, so a component must be removed
 * before it is destroyed. Without a window the frame is still built and kept, and render targets
 * are just sizes in a table.
 */
#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/burst_flash.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"
#include "engine/render/streaks.h"
#include "engine/render/ui_draw.h"
#include "engine/ui/ui_system.h"

namespace engine {

RenderSystem::RenderSystem(Runtime& runtime) : System(runtime) {}

RenderSystem::~RenderSystem() { closeWindow(); }

bool RenderSystem::openWindow(const WindowSettings& settings, std::string& error) {
  closeWindow();
  window_ = Window::open(settings, error);
  if (!window_) return false;
  renderer_ = Renderer::create(*window_, error);
  if (!renderer_) {
    // Window and renderer exist together or not at all; lateFrame tests the renderer alone before
    // it swaps the window's buffers.
    window_.reset();
    return false;
  }
  return true;
}

void RenderSystem::closeWindow() {
  // These handles are ids of the renderer about to go; a new renderer numbers its textures afresh,
  // so a kept entry could name another image.
  spriteTextures_.clear();
  renderer_.reset();  // GL objects go while the context is still there
  window_.reset();
}

Vector2 RenderSystem::screenSize() const {
  if (!window_) return headlessSize_;
  const WindowSize s = window_->drawableSize();
  return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

TextureHandle RenderSystem::createRenderTarget(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  if (renderer_) return renderer_->createRenderTarget(width, height);
  const uint32_t id = nextHeadlessTexture_++;
  headlessTextures_[id] = {static_cast<float>(width), static_cast<float>(height)};
  return TextureHandle{id};
}

Vector2 RenderSystem::textureSize(TextureHandle texture) const {
  // Headless handles are tried first, so one made before a window was opened keeps its size
  // afterwards. Their ids start at 2147483648, far above the renderer's.
  if (const auto it = headlessTextures_.find(texture.id); it != headlessTextures_.end()) {
    return it->second;
  }
  if (!renderer_) return {};
  const WindowSize s = renderer_->textureSize(texture);
  return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

void RenderSystem::destroyTexture(TextureHandle texture) {
  // erase returns 0 when the id is not a headless one, and then the renderer is asked.
  if (headlessTextures_.erase(texture.id) == 0 && renderer_) renderer_->destroyTexture(texture);
  // A capture still waiting for this texture is dropped with it.
  if (backdrop_ == texture) backdrop_ = {};
}

void RenderSystem::captureBackdrop(TextureHandle target, float blurRadius) {
  backdrop_ = target;
  backdropBlur_ = blurRadius;
}

void RenderSystem::requestScreenshot(std::string path,
                                     std::function<void(const std::string&)> done) {
  screenshots_.push_back({std::move(path), std::move(done)});
}

void RenderSystem::beginFrame() {
  if (window_) {
    const WindowEvents events = window_->pumpEvents();
    if (events.closeRequested) runtime().requestQuit();
    // A game in the background stands still until it is back in front.
    if (events.focusLost) runtime().setSuspended(true);
    if (events.focusGained) runtime().setSuspended(false);
  }
  // The UI lays itself out (right after this) on the screen we draw.
  if (UISystem* ui = runtime().findSystem<UISystem>()) ui->setScreenSize(screenSize());
}

TextureHandle RenderSystem::spriteTexture(std::string_view sprite) {
  if (!renderer_) return {};
  const std::string key(sprite);
  if (const auto it = spriteTextures_.find(key); it != spriteTextures_.end()) return it->second;
  constexpr int kSpriteTexels = 128;
  const std::vector<uint8_t> texels = spriteTexels(sprite, kSpriteTexels, kSpriteTexels);
  TextureHandle t;
  if (texels.empty())
    logWarning("render: no built-in sprite named '{}'", key);
  else
    t = renderer_->createTexture(kSpriteTexels, kSpriteTexels, texels);
  spriteTextures_[key] = t;  // unknown names are looked up (and logged) once
  return t;
}

void RenderSystem::afterUpdate() {
  const float dt = runtime().time().deltaTime();
  // A copy: a particle system's object may be deactivated by what it touches.
  const std::vector<ParticleSystem*> systems = particles_;
  for (ParticleSystem* p : systems) {
    // Checked again for each system, because an earlier simulate may have taken this one off the
    // list. Systems enabled during the loop are not in the copy and start next frame.
    if (std::find(particles_.begin(), particles_.end(), p) != particles_.end()) p->simulate(dt);
  }
}

namespace {

bool onLayer(uint32_t mask, const GameObject& object) {
  // The mask has one bit per layer: 0b101 shows layers 0 and 2 and hides layer 1. The & 31 keeps
  // the shift within 32 bits, so layer 33 tests bit 1.
  return (mask >> static_cast<uint32_t>(object.layer() & 31)) & 1u;
}

// The lists keep the order of enabling, so the last of the highest wins a tie.
template <class T, class Eligible>
const T* highestPriority(const std::vector<T*>& list, Eligible eligible) {
  const T* best = nullptr;
  for (const T* c : list) {
    // With >= a later equal replaces an earlier one: priorities 0, 5, 5 pick the third. An empty
    // list, or one with nothing eligible, gives null.
    if (eligible(*c) && (!best || c->priority >= best->priority)) best = c;
  }
  return best;
}

}  // namespace

ScenePass RenderSystem::collect(const Camera& camera) const {
  ScenePass pass;
  pass.camera = camera.view();
  const uint32_t mask = camera.cullingMask;
  for (const MeshRenderer* m : meshes_) {
    if (!onLayer(mask, m->gameObject())) continue;
    pass.meshes.push_back(m->draw());
  }
  for (const ParticleSystem* p : particles_) {
    if (onLayer(mask, p->gameObject())) p->appendBillboards(pass.billboards);
  }
  for (const LineRenderer* l : lines_) {
    // A line needs two points to have a segment.
    if (onLayer(mask, l->gameObject()) && l->positionCount() >= 2) pass.lines.push_back(l->strip());
  }
  for (const StreakRenderer* s : streaks_) {
    // Streaks depend on where the camera stands, so they are built per pass, and they join the
    // same list as the line renderers' strips.
    if (onLayer(mask, s->gameObject())) s->appendStrips(pass.lines, pass.camera.position);
  }
  return pass;
}

const RenderSettings* RenderSystem::activeSettings() const {
  return highestPriority(settings_, [](const RenderSettings&) { return true; });
}

const Light* RenderSystem::sun() const {
  return highestPriority(lights_, [](const Light& l) { return l.type == LightType::Directional; });
}

FrameDescription RenderSystem::buildFrame() {
  // Where no settings are enabled, the description's own default sky, ambient and fog stand.
  FrameDescription f;
  f.features = features_;
  if (const RenderSettings* s = activeSettings()) {
    f.skyColor = s->skyColor;
    f.ambient = s->ambientLight;
    f.groundAmbient = s->groundLight;
    f.fog = {s->fog, s->horizon ? s->horizonColor : s->fogColor, s->fogStartDistance,
             s->fogEndDistance};
    if (s->horizon) f.skyHorizon = s->horizonColor;
  }
  if (const Light* sun = this->sun()) {
    f.sun = {sun->transform().forward(), sun->color, sun->intensity};
  } else {
    f.sun.intensity = 0.0f;  // a scene without a sun gets ambient light only
  }
  for (const Light* l : lights_) {
    if (l->type == LightType::Point)
      f.pointLights.push_back({l->transform().position(), l->color, l->intensity, l->range});
  }

  std::vector<const Camera*> ordered(cameras_.begin(), cameras_.end());
  // Sorts a copy, so the registration order survives; being stable, it leaves cameras of equal
  // depth in the order they were enabled.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  int screenPasses = 0;
  for (const Camera* c : ordered) {
    if (c->targetTexture) {
      TexturePass t;
      t.target = c->targetTexture;
      t.clearColor = c->clearFlags == CameraClear::SolidColor ? c->backgroundColor : f.skyColor;
      t.scene = collect(*c);
      // Images drawn into textures stay free of fog even when the scene has it.
      t.scene.fog = false;
      f.texturePasses.push_back(std::move(t));
    } else if (screenPasses == 0) {
      f.world = collect(*c);
      if (c->clearFlags == CameraClear::SolidColor) {
        f.skyColor = c->backgroundColor;
        f.features.skyDome = false;  // the camera asked for a plain colour behind the world
      }
      ++screenPasses;
    } else if (screenPasses == 1) {
      f.overlay = collect(*c);
      f.hasOverlay = true;
      ++screenPasses;
    } else {
      if (!warnedCameras_)
        logWarning("render: more than two screen cameras; '{}' is not drawn", c->name());
      warnedCameras_ = true;
    }
  }
  // Has to follow the camera loop, since the shake is measured from the world camera's position.
  addBlasts(f);
  if (backdrop_) {
    f.captureBackdrop = backdrop_;
    f.backdropBlurRadius = backdropBlur_;
  }
  if (uiSource_) {
    // A custom source replaces the UI system's canvases; the two are not drawn together.
    uiSource_(f.ui);
  } else if (const UISystem* ui = runtime().findSystem<UISystem>()) {
    appendUiDrawCommands(
        ui->drawList(), [this](std::string_view s) { return spriteTexture(s); }, f.ui);
  }
  return f;
}

// Blast flashes light the world and jolt the world camera's view; the
// first-person weapon stays steady in the hands.
void RenderSystem::addBlasts(FrameDescription& f) const {
  const float now = runtime().time().time();
  float jolt = 0.0f;
  for (const BurstFlash* b : flashes_) {
    PointLight light;
    if (b->light(now, light)) f.pointLights.push_back(light);
    // Jolts are summed before the camera moves, so each flash is measured from the unshaken
    // position and their order does not matter.
    jolt += b->shakeAt(now, f.world.camera.position);
  }
  f.world.camera.position += shakeOffset(jolt, now);
}

void RenderSystem::lateFrame() {
  // Kept before the headless return below, so lastFrame is current with or without a window.
  lastFrame_ = buildFrame();
  backdrop_ = {};  // captured once per request
  // Taken off the member first: a callback may request another screenshot, which then waits for
  // the next frame instead of growing the list being walked.
  std::vector<Screenshot> shots = std::move(screenshots_);
  screenshots_.clear();
  if (!renderer_) {
    for (Screenshot& s : shots) {
      if (s.done) s.done("no window: nothing was drawn to take '" + s.path + "' from");
    }
    return;
  }
  renderer_->render(lastFrame_);
  // Read between drawing and swapping, because the back buffer's contents are undefined once it
  // has been swapped.
  for (Screenshot& s : shots) {
    std::string error;
    renderer_->saveScreenshot(s.path, error);
    if (s.done) s.done(error);
  }
  window_->swapBuffers();
}

void registerRenderTypes() {
  // Each component type the system keeps a list of is named here; a new one needs its line as well
  // as its add and remove.
  TypeRegistry& r = TypeRegistry::global();
  r.ensure<Camera>();
  r.ensure<MeshRenderer>();
  r.ensure<Light>();
  r.ensure<ParticleSystem>();
  r.ensure<LineRenderer>();
  r.ensure<RenderSettings>();
  r.ensure<BurstFlash>();
  r.ensure<StreakRenderer>();
}

}  // namespace engine
