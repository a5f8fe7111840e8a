#pragma once
// What the world shows: primitive mesh renderers, lights, line renderers
// (tracers) and the scene's sky, ambient light and fog.
//
// Which sky and sun count: of the enabled RenderSettings, and of the enabled
// directional lights, the highest `priority`; among equals the latest enabled.

#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/render/frame.h"
#include "engine/render/surface_material.h"

namespace engine {

// A renderer's look, copied whole from one renderer to another.
struct Material {
  Color color = Color::white();  // alpha below 1 draws see-through
  bool lit = true;
  MaterialName surface;
  bool operator==(const Material&) const = default;
};

// Draws a primitive at the object's transform. Disabling it hides the mesh.
class MeshRenderer : public Component {
  KESTREL_COMPONENT(MeshRenderer)

 public:
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  // With a named material, a tint over the material's colours.
  Color color = Color::white();
  bool lit = true;
  MaterialName material;          // from data/materials.json; empty draws `color` flat
  Vector3 center;                 // metres, in the object's space
  Vector3 size = Vector3::one();  // the unit primitive's scale before the object's

  Material look() const { return {color, lit, material}; }
  void setLook(const Material& m) {
    color = m.color;
    lit = m.lit;
    material = m.surface;
  }
  // Local-to-world of the mesh, object transform included.
  Matrix4 modelMatrix() const;
  // What the renderer draws this frame.
  MeshDraw draw() const;

  static void reflect(TypeBuilder& t);

 protected:
  void onEnable() override;
  void onDisable() override;
};

enum class LightType : uint8_t { Directional, Point };

// A directional light is a sun (it shines along the object's forward), one
// counting at a time as above; point lights light what is within their range.
class Light : public Component {
  KESTREL_COMPONENT(Light)

 public:
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1.0f;
  float range = 10.0f;  // metres, point lights
  int priority = 0;     // directional lights: a level's sun outranks the scene's

  static void reflect(TypeBuilder& t);

 protected:
  void onEnable() override;
  void onDisable() override;
};

// A polyline drawn as a camera-facing ribbon.
class LineRenderer : public Component {
  KESTREL_COMPONENT(LineRenderer)

 public:
  std::vector<Vector3> positions;
  bool useWorldSpace = true;  // otherwise positions are in the object's space
  float startWidth = 0.05f;   // metres
  float endWidth = 0.05f;
  Color startColor = Color::white();
  Color endColor = Color::white();

  int positionCount() const { return static_cast<int>(positions.size()); }
  void setPositionCount(int count);
  // Ignored outside 0..positionCount()-1.
  void setPosition(int index, Vector3 position);
  LineStrip strip() const;

  static void reflect(TypeBuilder& t);

 protected:
  void onEnable() override;
  void onDisable() override;
};

// The scene's sky, ambient light and fog; one counts at a time, as above.
class RenderSettings : public Component {
  KESTREL_COMPONENT(RenderSettings)

 public:
  int priority = 0;  // a level's settings outrank the scene's while the level is on
  Color skyColor{0.53f, 0.72f, 0.9f};  // the zenith
  // Without a horizon colour the dome's horizon is the fog's colour, or a
  // paler sky; with one, the fog takes it too, so far walls melt into it.
  bool horizon = false;
  Color horizonColor{0.85f, 0.6f, 0.4f};
  Color ambientLight{0.35f, 0.37f, 0.42f};
  bool fog = false;
  Color fogColor{0.7f, 0.75f, 0.8f};
  float fogStartDistance = 30.0f;  // metres
  float fogEndDistance = 300.0f;
  Color groundLight{0.22f, 0.2f, 0.17f};  // ambient bounced off the ground

  static void reflect(TypeBuilder& t);

 protected:
  void onEnable() override;
  void onDisable() override;
};

// Scene files name these by their enumerator names ("Capsule", "Point").
template <>
struct FieldCodec<PrimitiveMesh> {
  static bool read(PrimitiveMesh& out, const Value& v, const FieldContext&, std::string& error);
};
template <>
struct FieldCodec<LightType> {
  static bool read(LightType& out, const Value& v, const FieldContext&, std::string& error);
};

}  // namespace engine
