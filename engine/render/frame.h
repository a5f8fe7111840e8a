#pragma once
// The frame description: everything the renderer draws, as plain data.
// Whoever builds a frame (the render system, a test, a tool) fills one of
// these each frame; the renderer keeps no scene state of its own between
// frames except GPU resources (meshes, textures, render targets).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/render/camera_math.h"
#include "engine/render/matrix4.h"

namespace engine {

// Unit primitives in their local space (metres, before the model matrix):
// box 1x1x1 centred; sphere of diameter 1; capsule and cylinder of radius 0.5
// and height 2 along y; plane 10x10 on y = 0 facing +y; ramp a wedge in the
// unit box, low edge at z = -0.5, high edge (y = +0.5) at z = +0.5.
enum class PrimitiveMesh : uint8_t { Box, Sphere, Capsule, Cylinder, Plane, Ramp };
inline constexpr int kPrimitiveMeshCount = 6;

// A texture the renderer owns: an uploaded image or a render target's colour.
// 0 is "no texture" (plain white).
struct TextureHandle {
  uint32_t id = 0;
  constexpr explicit operator bool() const { return id != 0; }
  constexpr bool operator==(const TextureHandle&) const = default;
};

// Procedural surface patterns, drawn in world space so they tile on any box
// without texture coordinates. Flat is a plain colour.
enum class SurfacePattern : uint8_t {
  Flat,
  Concrete,
  Brick,
  Plaster,
  CorrugatedMetal,
  PaintedSteel,
  WoodPlanks,
  Sand,
  Grass,
  Asphalt,
  Fabric,
  Camouflage,
  Skin
};
inline constexpr int kSurfacePatternCount = 13;

struct MeshDraw {
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  Matrix4 model;
  Color color;  // alpha below 1 draws it blended, after the opaque ones
  bool lit = true;
  SurfacePattern pattern = SurfacePattern::Flat;
  Color secondary = Color::white();  // the pattern's second colour (mortar, rust, spots)
  float patternScale = 1.0f;         // 2 makes the pattern's features twice as large
};

struct SunLight {
  Vector3 direction{-0.3f, -1.0f, 0.4f};  // the way the light travels
  Color color{1.0f, 0.96f, 0.88f};
  float intensity = 1.0f;
};

// Lights what lies within its range, fading to nothing at the edge. The
// renderer uses the few nearest the camera (kMaxPointLights).
struct PointLight {
  Vector3 position;
  Color color;
  float intensity = 1.0f;
  float range = 10.0f;  // metres
};
inline constexpr int kMaxPointLights = 4;

struct Fog {
  bool enabled = false;
  Color color{0.7f, 0.75f, 0.8f};
  float startDistance = 30.0f;  // metres; no fog nearer than this
  float endDistance = 300.0f;   // metres; full fog from here on
};

// A camera-facing square: one particle.
struct Billboard {
  Vector3 position;   // world, metres
  float size = 1.0f;  // edge length, metres
  Color color;
};

// A polyline drawn as a camera-facing ribbon (tracers, laser sights).
struct LineStrip {
  std::vector<Vector3> points;  // world, metres
  float startWidth = 0.05f;     // metres
  float endWidth = 0.05f;
  Color startColor;
  Color endColor;
  // Adds its light to what lies behind (a glowing streak) instead of covering it.
  bool additive = false;
};

// What one camera sees of the world. The renderer sets the camera's
// targetSize to the size of what it draws into.
struct ScenePass {
  CameraView camera;
  bool fog = true;  // off for views such as the minimap's, far above the level
  std::vector<MeshDraw> meshes;
  std::vector<Billboard> billboards;
  std::vector<LineStrip> lines;
};

// Horizontal fills grow from the left (origin 0) or the right (1); vertical
// ones from the bottom (0) or the top (1); radial ones sweep from the bottom
// (0), right (1), top (2) or left (3), clockwise unless `fillClockwise` is off.
enum class UiFill : uint8_t { None, Horizontal, Vertical, Radial360 };
enum class TextAlign : uint8_t { Left, Center, Right };
enum class TextVerticalAlign : uint8_t { Top, Middle, Bottom };

// One UI element in screen pixels (bottom-left origin, y up), drawn in list
// order. A quad with a texture is a sprite; with `text` set it is a text laid
// out inside the rectangle.
struct UiDrawCommand {
  Vector2 position;  // bottom-left corner of the rectangle before rotation
  Vector2 size;
  float rotation = 0.0f;      // degrees, counter-clockwise about the pivot
  Vector2 pivot{0.5f, 0.5f};  // 0..1 within the rectangle
  Color color;
  TextureHandle texture;  // empty: a solid quad
  Vector2 uvMin{0.0f, 0.0f};
  Vector2 uvMax{1.0f, 1.0f};
  UiFill fill = UiFill::None;
  float fillAmount = 1.0f;  // 0..1
  int fillOrigin = 0;       // see UiFill
  bool fillClockwise = true;
  std::string text;        // UTF-8; a non-empty text makes this a text item
  float fontSize = 24.0f;  // pixels
  TextAlign align = TextAlign::Left;
  TextVerticalAlign verticalAlign = TextVerticalAlign::Top;
  bool wrap = false;  // break lines between words at the rectangle's width
};

// A view drawn into a render target before the main pass (the minimap).
struct TexturePass {
  TextureHandle target;  // from Renderer::createRenderTarget
  Color clearColor{0, 0, 0, 1};
  ScenePass scene;  // its camera's targetSize is taken from the target
};

// What the world pass draws beyond flat lit colours. All off is the plain
// renderer, for slow machines and as the benchmark's baseline.
struct RenderFeatures {
  bool shadows = true;    // the sun's shadow map
  bool occlusion = true;  // ambient occlusion from the height of what stands around
  bool surfaces = true;   // surface patterns of materials
  bool skyDome = true;    // gradient sky with a sun and horizon haze; else a flat clear colour
  bool operator==(const RenderFeatures&) const = default;
};

struct FrameDescription {
  RenderFeatures features;
  Color skyColor{0.53f, 0.72f, 0.9f};       // the zenith of the sky dome
  std::optional<Color> skyHorizon;          // unset: the fog's colour, or a paler sky
  Color ambient{0.35f, 0.37f, 0.42f};       // from the sky, on faces that look up
  Color groundAmbient{0.22f, 0.2f, 0.17f};  // bounced off the ground, on faces that look down
  SunLight sun;
  std::vector<PointLight> pointLights;
  Fog fog;
  std::vector<TexturePass> texturePasses;
  ScenePass world;
  // Drawn over the world after clearing depth: the first-person weapon.
  bool hasOverlay = false;
  ScenePass overlay;
  // When set, the finished 3D image (before the UI) is copied into this
  // render target, blurred by `backdropBlurRadius` pixels; the UI can then
  // draw it as a frozen backdrop, in this frame and later ones.
  TextureHandle captureBackdrop;
  float backdropBlurRadius = 8.0f;
  std::vector<UiDrawCommand> ui;
};

}  // namespace engine
